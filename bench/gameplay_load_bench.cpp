// Opening a level: the gameplay scene loaded from the level picker (the picker torn down, the
// scene built, the level's train, sky and objective set chosen) and its first frame, headless for
// levels 1, 3 (goods yard) and 10, and in a window for level 1, where the first frame also
// uploads the meshes and draws.
#include "engine/core/engine.h"
#include "engine/core/layers.h"
#include "engine/engine_types.h"
#include "engine/log/log.h"
#include "engine/platform/window_app.h"
#include "engine/prefs/preference_store.h"
#include "engine/scene/scene_loader.h"
#include "game/game_types.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void setUpLevel(int level) {
    ws::Log::setStderrEnabled(false);
    ws::registerEngineTypes();
    ws::registerGameTypes();
    ws::Layers::loadFromAssets();
    ws::setPrefs(nullptr);
    ws::prefs().setInt("unlocking_no_pref", 10);
    ws::prefs().setInt("Level", level);
    ws::prefs().setInt("tutorial", 1);
    ws::prefs().setString("SelectedCArs", "AircraftPropellerGreen");
}

void BM_GamePlayLoad(benchmark::State& state) {
    setUpLevel(int(state.range(0)));
    {
        ws::Engine engine;
        ws::installEngineModules(engine, true);
        ws::installGameModules(engine);
        for (auto _ : state) {
            state.PauseTiming();
            bool picker = engine.loadSceneNow("LevelSelection");
            state.ResumeTiming();
            if (!picker || !engine.loadSceneNow("GamePlay")) {
                state.SkipWithError("LevelSelection or GamePlay did not load");
                break;
            }
            engine.frame(1.0f / 60);
        }
    }
    ws::setPrefs(nullptr);
}
BENCHMARK(BM_GamePlayLoad)->Arg(1)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond);

// In the window (x11 when there is a display, else the offscreen driver): the picker and the level
// take turns, and each switch to the level is timed from its load to the end of the frame that
// draws it.
void BM_GamePlayLoadInWindow(benchmark::State& state) {
    setUpLevel(1);
    const bool x11 = std::getenv("DISPLAY") != nullptr;
    constexpr int kLoads = 8;
    std::vector<double> ms;
    for (auto _ : state) {
        ms.clear();
        ws::Engine engine;
        ws::installEngineModules(engine, false);
        ws::installGameModules(engine);
        ws::WindowRunOptions o;
        o.window.videoDriver = x11 ? "x11" : "offscreen";
        o.window.hidden = !x11;
        o.window.vsync = false;
        o.scene = "LevelSelection";
        o.fixedDt = 1.0f / 60;
        o.paceFps = 0;
        Clock::time_point loadStart;
        bool failed = false;
        // Loads happen between frames, after the swap; the level's first frame is timed up to its
        // end, before its own swap.
        o.onFrame = [&](const ws::FrameInfo& f) {
            if (failed || int(ms.size()) == kLoads) return;
            if (f.frame % 2 == 0) loadStart = Clock::now();
            failed = !engine.loadSceneNow(f.frame % 2 == 0 ? "GamePlay" : "LevelSelection");
        };
        o.drive = [&](int frame, float) {
            if (frame % 2 == 1)
                ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - loadStart).count());
            return failed || int(ms.size()) == kLoads ? ws::FrameStep::Stop : ws::FrameStep::Continue;
        };
        if (ws::runWindowed(engine, o) != 0 || failed || ms.empty()) {
            state.SkipWithError("window or scene did not open");
            break;
        }
        double total = 0;
        for (double t : ms) total += t;
        state.SetIterationTime(total / 1000.0 / double(ms.size()));
    }
    ws::setPrefs(nullptr);
    state.SetLabel(x11 ? "x11" : "offscreen");
}
BENCHMARK(BM_GamePlayLoadInWindow)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// The gameplay scene's text read into a document, as the first level start of a run does (later
// starts find the document parsed), beside the scene built from that document.
void BM_GamePlayParse(benchmark::State& state) {
    std::string text, error;
    if (!ws::readSmallFile(ws::SceneLoader::scenePath("GamePlay"), ws::JsonLimits{}.maxBytes, text, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        nlohmann::json doc;
        if (!ws::parseJsonText(text, doc, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_GamePlayParse)->Unit(benchmark::kMillisecond);

} // namespace
