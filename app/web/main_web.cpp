// whistlestop in the browser: the same game as the desktop window, its frame loop driven by the
// page (emscripten_set_main_loop), player data kept in the browser's IndexedDB (IDBFS on /data).
// The page turns its URL query into the command line (cmake/web/pre.js): ?device=android,
// ?autoplay=1&level=1, ?set=key=value, ...
#include "app/app_options.h"
#include "app/autoplay.h"
#include "engine/core/engine.h"
#include "engine/core/layers.h"
#include "engine/core/registry.h"
#include "engine/engine_types.h"
#include "engine/log/log.h"
#include "engine/platform/platform_services.h"
#include "engine/platform/screen.h"
#include "engine/platform/web/web_page.h"
#include "engine/platform/window.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/render_module.h"
#include "engine/settings/settings.h"
#include "game/game_types.h"
#include "game/play/catalogue.h"

#include <CLI/CLI.hpp>
#include <emscripten.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

namespace fs = std::filesystem;

namespace ws {
namespace {

const fs::path kDataDir = "/data";

struct WebGame {
    AppOptions opts;
    std::string loop = "raf"; // "timer": frames from timers (headless browsers with virtual time)
    bool started = false;
    bool ended = false;
    PreferenceStore store;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<Autoplay> player;
    Window window;
    RenderModule* render = nullptr;
    std::chrono::steady_clock::time_point last;
    DataFolderWatch data{kDataDir};
    int frame = 0;
    // What the page costs: when the first menu frame was drawn, and the game's own frame time
    // (update and draw calls; the browser's compositing comes on top).
    struct Stats {
        bool firstSeen = false, menuSeen = false;
        int gameplayFrames = 0;
        double gameplayMs = 0, gameplayWorst = 0;
        // The data folder's look for changes after every frame: on the frames with nothing to
        // write back, and the start of a write-back on the others.
        int quietChecks = 0, writeBackFrames = 0;
        double quietMs = 0, writeBackMs = 0;
        void frame(const std::string& scene, double ms) {
            if (!firstSeen) {
                firstSeen = true;
                std::printf("web: first frame (boot screen) %.0f ms after the page started loading\n",
                            EM_ASM_DOUBLE({ return performance.now(); }));
            }
            // The boot screen stays 3 s of game time before the menu comes.
            if (!menuSeen && scene == scenes::MainMenu) {
                menuSeen = true;
                std::printf("web: first menu frame %.0f ms after the page started loading\n",
                            EM_ASM_DOUBLE({ return performance.now(); }));
            }
            if (scene == scenes::GamePlay) {
                ++gameplayFrames;
                gameplayMs += ms;
                gameplayWorst = std::max(gameplayWorst, ms);
            }
        }
        void print() const {
            if (gameplayFrames > 0)
                std::printf("web: gameplay %d frames, game frame time mean %.2f ms, worst %.2f ms\n",
                            gameplayFrames, gameplayMs / gameplayFrames, gameplayWorst);
            if (quietChecks > 0)
                std::printf("web: data folder check %.2f us a frame over %d frames without a change; "
                            "%d write-backs, %.2f ms each to start\n",
                            quietMs * 1000.0 / quietChecks, quietChecks, writeBackFrames,
                            writeBackFrames ? writeBackMs / writeBackFrames : 0.0);
            std::printf("web: wasm memory %.1f MiB\n",
                        EM_ASM_DOUBLE({ return HEAP8.length; }) / (1024.0 * 1024.0));
        }
    } stats;
};

void syncSize(WebGame& g) {
    int dw = g.window.drawableWidth(), dh = g.window.drawableHeight();
    if (dw <= 0 || dh <= 0) return;
    if (dw != g.render->targetWidth() || dh != g.render->targetHeight() || dw != Screen::width() ||
        dh != Screen::height()) {
        g.render->setTargetSize(dw, dh);
        Screen::setSize(dw, dh);
    }
}

void end(WebGame& g, int rc) {
    if (g.ended) return;
    g.ended = true;
    g.stats.print();
    web_page::captureIfAsked(); // the frame just drawn, before the browser clears it
    if (g.started) prefs().save();
    std::fflush(stdout);
    emscripten_cancel_main_loop();
    // The exit line comes once the data is back in the browser's storage: whoever closes the page
    // on it loses nothing.
    g.data.syncThenEnd(rc);
}

// Everything after the stored data has come back from IndexedDB.
bool start(WebGame& g) {
    auto& o = g.opts;
    Application::dataPath = kDataDir;
    Application::headless = false;
    auto problems = Settings::get().load(Assets::path("settings.toml"), fs::path(), o.sets);
    for (auto& p : problems)
        if (p.rfind("--set ", 0) == 0) return false;
    Application::platform = o.device == "android" ? Platform::Android
                            : o.device == "ios"   ? Platform::IOS
                                                  : Platform::Desktop;
    g.store.open(kDataDir / "prefs.sqlite3");
    setPrefs(&g.store);
    registerEngineTypes();
    registerGameTypes();
    Layers::loadFromAssets();

    g.engine = std::make_unique<Engine>();
    installEngineModules(*g.engine, false);
    installGameModules(*g.engine);

    WindowOptions w;
    w.width = web_page::canvasWidth();
    w.height = web_page::canvasHeight();
    std::string error;
    if (!g.window.open(w, error)) {
        logError("window: cannot open: {}", error);
        return false;
    }
    g.render = g.engine->module<RenderModule>();
    if (!g.render->initGpu(error)) {
        logError("render: cannot start: {}", error);
        return false;
    }
    syncSize(g);
    if (o.autoplay) {
        g.player = std::make_unique<Autoplay>(*g.engine, o);
        if (int rc = g.player->begin()) {
            end(g, rc);
            return true;
        }
    }
    if (!g.engine->loadSceneNow(scenes::Loading)) {
        logError("window: first scene \"{}\" did not load", scenes::Loading);
        return false;
    }
    g.last = std::chrono::steady_clock::now();
    return true;
}

void frame(WebGame& g) {
    if (!g.started) {
        if (!g.data.loaded()) return; // IndexedDB has not answered yet
        g.started = true;
        if (!start(g)) end(g, 1);
        return;
    }
    auto now = std::chrono::steady_clock::now();
    g.window.pollEvents();
    if (Application::quitRequested) {
        end(g, g.player ? g.player->finish() : 0);
        return;
    }
    syncSize(g);
    float dt = g.opts.fixedDt ? g.opts.dt : std::chrono::duration<float>(now - g.last).count();
    g.last = now;
    // A hidden tab or a window in the background: the game stands still, as on a phone.
    const bool away = web_page::hidden() || !g.window.focused();
    if (away) dt = 0;
    web_page::setPaused(away);
    const auto t0 = std::chrono::steady_clock::now();
    g.engine->frame(dt);
    ++g.frame;
    g.stats.frame(g.engine->activeSceneName(),
                  std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    if (g.player) {
        switch (g.player->step()) {
        case Autoplay::Step::Continue: break;
        case Autoplay::Step::Ended: end(g, g.player->finish()); return;
        case Autoplay::Step::Failed: end(g, std::max(1, g.player->finish())); return;
        }
    } else if (g.opts.frames > 0 && g.frame >= g.opts.frames) {
        end(g, 0);
        return;
    }
    const int writeBacks = g.data.writeBacks();
    const auto c0 = std::chrono::steady_clock::now();
    g.data.syncIfChanged();
    const double checkMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - c0).count();
    if (g.data.writeBacks() == writeBacks)
        ++g.stats.quietChecks, g.stats.quietMs += checkMs;
    else
        ++g.stats.writeBackFrames, g.stats.writeBackMs += checkMs;
}

// The page's frame. An error thrown from the game ends it as on the desktop: reported, the data
// written back, "whistlestop: exit 1"; left to the browser it would stop the page with nothing saved.
void tick(void* arg) {
    auto& g = *static_cast<WebGame*>(arg);
    if (g.ended) return;
    try {
        frame(g);
    } catch (...) {
        const std::string why = currentErrorText();
        logError("web: the game stopped on an error: {}", why);
        if (g.player) {
            g.player->interrupted("an error: " + why);
            g.player->finish();
        }
        end(g, 1);
    }
}

} // namespace
} // namespace ws

int main(int argc, char** argv) {
    // The game outlives main: the browser calls tick() until the page closes.
    auto* g = new ws::WebGame();
    auto& o = g->opts;
    CLI::App cli{"Whistlestop in the browser"};
    cli.add_flag("--autoplay", o.autoplay, "Play the autoplay demo");
    cli.add_option("--device", o.device, "Platform the game reports")
        ->check(CLI::IsMember({"desktop", "android", "ios"}));
    cli.add_option("--set", o.sets, "Override a deployment setting: key=value");
    cli.add_option("--dt", o.dt, "Fixed frame step in seconds")->check(CLI::Range(1e-4, 1.0));
    cli.add_option("--frames", o.frames, "Stop after N frames")->check(CLI::Range(1, 1 << 30));
    cli.add_option("--level", o.level, "Autoplay: level to play")->check(CLI::Range(1, 10));
    cli.add_option("--train", o.train, "Autoplay: train to drive")
        ->check(CLI::IsMember({"green", "red", "yellow"}));
    cli.add_option("--levels", o.levels, "Autoplay: number of levels in a row")->check(CLI::Range(1, 100));
    cli.add_option("--shot-at", o.shotAt,
                   "Autoplay: end this many seconds of driving after the objective panel")
        ->check(CLI::Range(0.0, 1e6));
    cli.add_option("--loop", g->loop, "raf (the display's frames) or timer")
        ->check(CLI::IsMember({"raf", "timer"}));
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        std::printf("whistlestop: %s\n", e.what());
        std::printf("whistlestop: exit 2\n");
        std::fflush(stdout);
        ws::web_page::ended(2);
        return 2;
    }
    o.fixedDt = cli.count("--dt") > 0;
    // The picture is the page's own (the browser takes it): the plan only has to stop there.
    if (o.shotAt >= 0) o.screenshot = "page";
    g->data.mountAndLoad();
    // Under a headless browser with virtual time only timers advance; a player's browser paints
    // on its display's frames.
    emscripten_set_main_loop_arg(ws::tick, g, g->loop == "timer" ? 60 : 0, 1);
    return 0;
}
