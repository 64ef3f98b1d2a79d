// Frame times of the window runtime: the test world, and the UI alone, at 1280 x 720 through the
// real window shell and GL renderer. Under Xvfb (bench/render_frame_times.sh) that is an X11
// window on the software rasteriser; with no display it falls back to SDL's offscreen driver.
// Each benchmark runs one windowed session and reports the median and 95th percentile frame.
#include "engine/core/engine.h"
#include "engine/core/layers.h"
#include "engine/core/registry.h"
#include "engine/engine_types.h"
#include "engine/log/log.h"
#include "engine/platform/window_app.h"
#include "engine/render/render_module.h"
#include "game/movement/movement_types.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

void windowedFrames(benchmark::State& state, const char* scene) {
    ws::Log::setStderrEnabled(false);
    ws::registerEngineTypes();
    ws::Layers::loadFromAssets();
    static const bool testScenes = (ws::Assets::addRoot(WS_TEST_DATA_DIR, "tests/data"), true);
    (void)testScenes;
    const bool x11 = std::getenv("DISPLAY") != nullptr;
    // WS_BENCH_FRAMES changes the measured count (profilers difference two runs).
    const char* n = std::getenv("WS_BENCH_FRAMES");
    const int warmup = 30, measured = n && std::atoi(n) > 0 ? std::atoi(n) : 300;
    std::vector<double> ms;
    ms.reserve(measured);
    ws::RenderModule::Stats stats;
    for (auto _ : state) {
        ms.clear();
        ws::Engine engine;
        ws::installEngineModules(engine, false);
        ws::WindowRunOptions o;
        o.window.videoDriver = x11 ? "x11" : "offscreen";
        o.window.hidden = !x11;
        o.window.vsync = false;
        o.scene = scene;
        o.frames = warmup + measured;
        o.paceFps = 0;
        o.onFrame = [&](const ws::FrameInfo& f) {
            if (f.frame >= warmup) ms.push_back(f.milliseconds);
            stats = engine.module<ws::RenderModule>()->stats();
        };
        if (ws::runWindowed(engine, o) != 0 || ms.empty()) {
            state.SkipWithError("window or scene did not open");
            return;
        }
        double total = 0;
        for (double t : ms) total += t;
        state.SetIterationTime(total / 1000.0);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
    state.counters["max_ms"] = ms.back();
    state.counters["draws"] = stats.drawCalls;
    state.counters["instances"] = stats.instances;
    state.counters["triangles"] = stats.triangles;
    state.SetLabel(x11 ? "x11" : "offscreen");
}

void BM_WindowTestWorldFrame(benchmark::State& state) { windowedFrames(state, "TestWorld"); }
void BM_WindowUiOnlyFrame(benchmark::State& state) { windowedFrames(state, "TestUi"); }
// The three player trains side-on, rolling, one camera each: what the trains' bodies and turning
// wheels cost to draw.
void BM_WindowRollingStockFrame(benchmark::State& state) {
    ws::registerMovementTypes();
    windowedFrames(state, "TestRollingStock");
}

BENCHMARK(BM_WindowTestWorldFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowUiOnlyFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowRollingStockFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
