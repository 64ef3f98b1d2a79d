#include "app/window_app.h"

#include "app/autoplay.h"
#include "engine/core/frame_times.h"
#include "engine/core/registry.h"
#include "engine/log/log.h"
#include "engine/platform/platform_services.h"
#include "engine/platform/window_app.h"
#include "engine/platform/window_state.h"
#include "engine/render/render_module.h"
#include "engine/scene/scene_loader.h"
#include "engine/settings/settings.h"
#include "game/play/catalogue.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace ws {

namespace {

namespace fs = std::filesystem;

// The window's size and fullscreen state between runs: window.json in the data folder. Settings
// that differ from their defaults (a user file, WHISTLESTOP_WINDOW_*, --set) win over it.
constexpr const char* kWindowStateFile = "window.json";

void applyRemembered(WindowOptions& w) {
    const fs::path file = DataFolder::path() / kWindowStateFile;
    std::error_code ec;
    if (!fs::exists(file, ec)) return;
    RememberedWindow r;
    std::string why;
    if (!readRememberedWindow(file, r, why)) {
        logInfo("window: {} ignored ({}); it is written again on close", file.string(), why);
        return;
    }
    Settings defaults;
    defaults.load(Assets::path("settings.toml"), fs::path(), {}, false);
    const Settings& s = Settings::get();
    auto chosenInt = [&](const char* key) {
        return s.has(key) && defaults.has(key) && s.getInt(key) != defaults.getInt(key);
    };
    auto chosenBool = [&](const char* key) {
        return s.has(key) && defaults.has(key) && s.getBool(key) != defaults.getBool(key);
    };
    if (!chosenInt("window.width") && !chosenInt("window.height")) {
        w.width = std::clamp(r.width, 160, 7680);
        w.height = std::clamp(r.height, 120, 4320);
    }
    if (!chosenBool("window.fullscreen")) w.fullscreen = r.fullscreen;
}

void rememberWindow(const Window& window) {
    RememberedWindow r;
    window.windowedSize(r.width, r.height);
    r.fullscreen = window.fullscreen();
    if (r.width <= 0 || r.height <= 0) return;
    std::string why;
    if (!writeRememberedWindow(DataFolder::path() / kWindowStateFile, r, why))
        logError("window: cannot keep the window's size: {}", why);
}

WindowRunOptions windowOptions(const AppOptions& opts) {
    const Settings& s = Settings::get();
    WindowRunOptions w;
    // The window's size and first scene are settings, so `--set window.width=1920` or
    // WHISTLESTOP_WINDOW_WIDTH changes them without a new command-line option.
    if (s.has("window.width")) w.window.width = std::clamp(s.getInt("window.width"), 160, 7680);
    if (s.has("window.height")) w.window.height = std::clamp(s.getInt("window.height"), 120, 4320);
    if (s.has("window.fullscreen")) w.window.fullscreen = s.getBool("window.fullscreen");
    if (s.has("window.vsync")) w.window.vsync = s.getBool("window.vsync");
    w.scene = s.has("window.first_scene") ? s.getString("window.first_scene") : "";
    if (w.scene.empty()) w.scene = scenes::Loading; // where a player starts
    if (opts.fixedDt) w.fixedDt = opts.dt;
    w.screenshot = opts.screenshot;
    // A picture is taken at the size asked for; a player's window opens as it was left.
    if (w.screenshot.empty()) {
        applyRemembered(w.window);
        w.onClose = rememberWindow;
    }
    return w;
}

// The frame log (setting debug.frame_log, a file name): a line per displayed frame with its time
// and what the renderer did in it, to find out which frames are the slow ones.
class FrameLog {
public:
    explicit FrameLog(Engine& engine) : engine_(engine) {
        const Settings& s = Settings::get();
        const std::string path = s.has("debug.frame_log") ? s.getString("debug.frame_log") : "";
        if (path.empty()) return;
        file_ = std::fopen(path.c_str(), "w");
        if (!file_) {
            logError("frame log: cannot write {}", path);
            return;
        }
        logInfo("frame log: writing {}", path);
        std::fprintf(file_, "frame,ms,submit_ms,place_ms,shadow_ms,cameras_ms,ui_ms,scene,cameras,draw_calls,"
                            "batches,coarse_batches,triangles,back_faces,"
                            "instances,batch_rebuilds,static_shadow_redraws,shadow_casters,ui_quads,x,y,z\n");
    }
    ~FrameLog() {
        if (file_) std::fclose(file_);
    }
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;
    bool on() const { return file_ != nullptr; }
    void add(const FrameInfo& f) {
        if (!file_) return;
        const RenderModule* r = engine_.module<RenderModule>();
        const RenderModule::Stats st = r ? r->stats() : RenderModule::Stats{};
        std::fprintf(file_,
                     "%d,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%s,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%.1f,%.1f,%.1f\n",
                     f.frame, f.milliseconds, st.submitMs, st.placeMs, st.shadowMs, st.camerasMs, st.uiMs,
                     engine_.activeSceneName().c_str(), st.cameras, st.drawCalls, st.batches, st.coarseBatches,
                     st.triangles, st.backFaces, st.instances, st.batchRebuilds, st.staticShadowRedraws,
                     st.shadowCasters, st.uiQuads, st.eye.x, st.eye.y, st.eye.z);
    }

private:
    Engine& engine_;
    std::FILE* file_ = nullptr;
};

// --frame-stats: every displayed frame's update, render and swap (not the pacing sleep); and the
// frame log when it is on.
void keepFrameTimes(WindowRunOptions& w, FrameTimes* times, FrameLog& log) {
    if (!times && !log.on()) return;
    w.onFrame = [times, &log](const FrameInfo& f) {
        if (times) times->add(f.milliseconds);
        log.add(f);
    };
}

void printFrameTimes(const FrameTimes& times) {
    std::printf("%s\n", times.summary().c_str());
    std::fflush(stdout);
}

} // namespace

int runWindowed(Engine& engine, const AppOptions& opts) {
    WindowRunOptions w = windowOptions(opts);
    w.frames = opts.frames;
    if (!w.screenshot.empty() && w.frames <= 0) w.frames = 60; // a capture needs an end
    FrameTimes times;
    FrameLog log(engine);
    keepFrameTimes(w, opts.frameStats ? &times : nullptr, log);
    int rc = 1;
    try {
        rc = runWindowed(engine, w);
    } catch (...) {
        // The window is closed and the renderer released by now; the player's data is saved on
        // the way out as after any other end.
        logError("window: the game stopped on an error: {}", currentErrorText());
    }
    if (opts.frameStats) printFrameTimes(times);
    return rc;
}

int runWindowedAutoplay(Engine& engine, const AppOptions& opts) {
    if (!SceneLoader::sceneExists(scenes::Loading)) {
        Log::error("autoplay: no boot scene \"Loading\" in assets/scenes");
        return 1;
    }
    WindowRunOptions w = windowOptions(opts);
    w.scene = scenes::Loading; // the demo starts where a player starts, whatever the first-scene setting
    // A picture in fixed steps has nobody watching it in real time: no need to wait for the clock.
    if (!w.screenshot.empty() && w.fixedDt > 0) w.paceFps = 0;

    Autoplay player(engine, opts);
    if (int rc = player.begin()) return rc;
    bool ended = false;
    w.drive = [&](int, float) {
        switch (player.step()) {
        case Autoplay::Step::Continue: return FrameStep::Continue;
        case Autoplay::Step::Ended: ended = true; return FrameStep::SaveAndStop;
        case Autoplay::Step::Failed: break;
        }
        ended = true;
        return FrameStep::Stop;
    };
    FrameTimes times;
    FrameLog log(engine);
    keepFrameTimes(w, opts.frameStats ? &times : nullptr, log);
    int windowRc = 1;
    try {
        windowRc = runWindowed(engine, w);
    } catch (...) {
        const std::string why = currentErrorText();
        logError("autoplay: the game stopped on an error: {}", why);
        player.interrupted("an error: " + why);
        ended = true;
    }
    if (!ended)
        player.interrupted(windowRc != 0 ? "the window or the boot scene did not open"
                                         : "the window was closed");
    const int rc = player.finish();
    if (opts.frameStats) printFrameTimes(times);
    return windowRc != 0 ? windowRc : rc;
}

} // namespace ws
