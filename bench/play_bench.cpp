// Level play: one frame of the gameplay scene with the train at full throttle, and the level
// builder expanding the level sources.
#include "engine/core/engine.h"
#include "engine/core/layers.h"
#include "engine/engine_types.h"
#include "engine/log/log.h"
#include "engine/prefs/preference_store.h"
#include "engine/scene/scene_loader.h"
#include "engine/ui/slider.h"
#include "game/game_types.h"
#include "tools/content/level_builder.h"

#include <benchmark/benchmark.h>

namespace {

// Loads the gameplay scene at level 10, opens the throttle and times single frames, reloading the
// scene with the clock paused when a run gets long or another scene has taken over. A second,
// independent benchmark reads the level sources once and times only their expansion.
void BM_GamePlayFrameAtFullThrottle(benchmark::State& state) {
    ws::Log::setStderrEnabled(false);
    ws::registerEngineTypes();
    ws::registerGameTypes();
    ws::Layers::loadFromAssets();
    ws::setPrefs(nullptr);
    ws::prefs().setInt("Level", 10);
    ws::prefs().setInt("tutorial", 1);
    ws::prefs().setString("SelectedCArs", "AircraftPropellerGreen");
    {
        // This block ends the engine's life before the preferences are reset below it.
        ws::Engine engine;
        ws::installEngineModules(engine, true);
        ws::installGameModules(engine);
        if (!engine.loadSceneNow("GamePlay")) {
            state.SkipWithError("GamePlay did not load");
            return;
        }
        engine.frame(1.0f / 60);
        if (auto* s = ws::SceneObject::find("Throttle")) s->getComponent<ws::Slider>()->setValue(1);
        // Drive on until the level would end on its own; then start it again.
        long frames = 0;
        for (auto _ : state) {
            engine.frame(1.0f / 60);
            // 60 * 120 is 7200 frames, or 120 seconds of game time at 1/60 a frame; the scene name
            // catches a level that was left sooner.
            if (++frames == 60 * 120 || engine.activeSceneName() != "GamePlay") {
                state.PauseTiming();
                engine.loadSceneNow("GamePlay");
                engine.frame(1.0f / 60);
                // The reload builds the scene anew, so the slider is looked up and set again;
                // otherwise later frames would run at the scene's own starting throttle.
                if (auto* s = ws::SceneObject::find("Throttle")) s->getComponent<ws::Slider>()->setValue(1);
                frames = 0;
                state.ResumeTiming();
            }
        }
    }
    ws::setPrefs(nullptr);
}
BENCHMARK(BM_GamePlayFrameAtFullThrottle)->Unit(benchmark::kMicrosecond);

void BM_ExpandLevelSources(benchmark::State& state) {
    ws::content::BuildInput in;
    std::string error;
    if (!ws::content::readSources(WS_DEFAULT_ASSET_DIR "/levels", in, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        // Each pass gets a new output, so none starts from the previous result.
        ws::content::BuildOutput out;
        benchmark::DoNotOptimize(ws::content::buildGamePlay(in, out, error));
    }
}
BENCHMARK(BM_ExpandLevelSources)->Unit(benchmark::kMillisecond);

} // namespace
