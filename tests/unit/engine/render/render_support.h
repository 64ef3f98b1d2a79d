/*
 * Gives render tests a fixture that plays a scene for a fixed number of frames in a window and
 * returns the last picture, with helpers that compare its pixels. A test fills the scenes map with
 * JSON or names a scene asset, then calls run, which builds a fresh engine, collects logged
 * errors, saves a screenshot and reads it back as a RenderRun. The engine is destroyed before run
 * returns, so live objects can be inspected or changed only in the per-frame callback. SetUp and
 * TearDown manage a scratch directory and reset process-wide state between tests.
 */
#pragma once
// Runs scenes through the real window shell and GL renderer (SDL's offscreen driver by default:
// an EGL pbuffer on the software rasteriser, no display needed) and hands back the picture.
#include "engine/core/engine.h"
#include "engine/core/layers.h"
#include "engine/engine_types.h"
#include "engine/log/log.h"
#include "engine/platform/screen.h"
#include "engine/platform/window_app.h"
#include "engine/render/png_io.h"
#include "engine/render/render_module.h"
#include "engine/scene/scene_loader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace ws::test {

// Channels are 0 to 255 but held as int, so that near can subtract them without wrapping.
struct Rgb {
    int r = 0, g = 0, b = 0;
};

// Row 0 is the top of the picture. Positions from the UI or the camera have y upwards and must be
// flipped first, as in height - 1 - y. Alpha is dropped.
inline Rgb pixel(const RgbaImage& img, int x, int y) {
    const uint8_t* p = img.at(x, y);
    return {p[0], p[1], p[2]};
}

// The tolerance holds for each channel by itself, not for their sum: with 3, a colour may be off
// by 3 in red, green and blue at once.
inline bool near(const Rgb& a, const Rgb& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

inline Rgb toRgb(const Color& c) {
    // Clamping comes first, so a colour brighter than 1 ends at 255. Rounding is to the nearest
    // step: 0.5 * 255 = 127.5 becomes 128.
    auto ch = [](float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return {ch(c.r), ch(c.g), ch(c.b)};
}

inline ::testing::AssertionResult pixelNear(const RgbaImage& img, int x, int y, const Rgb& want,
                                            int tolerance) {
    Rgb got = pixel(img, x, y);
    if (near(got, want, tolerance)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel (" << x << ", " << y << ") is " << got.r << "," << got.g << "," << got.b << "; expected "
           << want.r << "," << want.g << "," << want.b << " within " << tolerance;
}

// The defaults mean failure: rc stays -1 when an exception ended the run, and shot stays empty
// unless rc is 0. Check rc before reading pixels. The path in file is valid only until TearDown
// removes the directory.
struct RenderRun {
    int rc = -1;
    RgbaImage shot;
    RenderModule::Stats stats;
    std::vector<std::string> errors;
    std::filesystem::path file;
    std::string thrown; // what an error that ended the run said (the engine is gone by then)
};

class RenderTest : public ::testing::Test {
public:
    void SetUp() override {
        Log::setStderrEnabled(false);
        // The final 0 keeps a value the environment already has, so a driver can still be chosen
        // from outside.
        setenv("ALSOFT_DRIVERS", "null", 0); // window mode opens audio; tests want no sound card
        // Per test and process: test runs of several checkouts share /tmp.
        dir = std::filesystem::temp_directory_path() /
              ("ws-render-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
               "-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        Application::dataPath = dir;
        registerEngineTypes();
        Layers::loadFromAssets();
    }
    void TearDown() override {
        Log::setStderrEnabled(true);
        // These are static and outlive the test, so they are put back for whichever test runs next
        // in the same process.
        Application::headless = true;
        Application::quitRequested = false;
        Screen::setSize(800, 480);
        // With an error code a failed clean-up is ignored instead of throwing out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Renders `scene` for `frames` frames and returns the last one. `each` runs after every
    // frame with the engine live, for changes between frames.
    RenderRun run(const std::string& scene, int frames, int width, int height,
                  const std::function<void(const FrameInfo&)>& each = {},
                  const std::string& driver = "offscreen") {
        RenderRun out;
        // Subscribed before the engine exists and released after it is destroyed, so errors from
        // start-up and shutdown are collected too. The callback writes to the local out by
        // reference and must be unsubscribed before run returns.
        int sub = Log::subscribe([&](const LogMessage& m) {
            if (m.kind == LogKind::Error || m.kind == LogKind::Exception) out.errors.push_back(m.text);
        });
        try {
            Engine engine;
            installEngineModules(engine, false);
            engine.setSceneBuilder(
                [this](const std::string& name, std::string& error) -> std::unique_ptr<Scene> {
                    // A scene the test supplied wins over an asset of the same name; other names
                    // go to the normal loader.
                    auto it = scenes.find(name);
                    if (it == scenes.end()) return SceneLoader::buildScene(name, error);
                    return SceneLoader::buildSceneFromJson(name, nlohmann::json::parse(it->second),
                                                           name + ".json", error);
                });
            WindowRunOptions o;
            o.window.width = width;
            o.window.height = height;
            o.window.hidden = driver == "offscreen";
            o.window.videoDriver = driver;
            // With no vsync, no pacing and a fixed step, simulated time depends on the frame count
            // alone: 10 frames are 10/60 s on a slow machine or a fast one.
            o.window.vsync = false;
            o.scene = scene;
            o.frames = frames;
            o.fixedDt = 1.0f / 60.0f;
            o.paceFps = 0;
            out.file = dir / (scene + ".png");
            o.screenshot = out.file.string();
            o.onFrame = [&](const FrameInfo& f) {
                if (each) each(f);
                // The stats are copied on the last frame because the module dies with the engine
                // at the end of the try block. The callback has already run by then.
                if (f.frame + 1 == frames) out.stats = engine.module<RenderModule>()->stats();
            };
            out.rc = runWindowed(engine, o);
        } catch (const std::exception& e) {
            out.thrown = e.what();
        }
        Log::unsubscribe(sub);
        std::string err;
        // The picture is read only after a run that returned 0. A file that can't be read joins
        // the errors, while rc stays 0, so tests should look at both.
        if (out.rc == 0 && !readPng(out.file.string(), out.shot, err)) out.errors.push_back(err);
        // Names a directory in which shots survive TearDown. Files are called after the test and
        // the scene, so when one test runs a scene several times only the last shot is kept.
        // Failures to copy are ignored.
        if (const char* keep = std::getenv("WS_KEEP_RENDER_SHOTS"); keep && *keep && !out.shot.empty()) {
            std::error_code ec;
            std::filesystem::create_directories(keep, ec);
            std::filesystem::copy_file(
                out.file,
                std::filesystem::path(keep) /
                    (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                     scene + ".png"),
                std::filesystem::copy_options::overwrite_existing, ec);
        }
        return out;
    }

    std::map<std::string, std::string> scenes;
    std::filesystem::path dir;
};

} // namespace ws::test
