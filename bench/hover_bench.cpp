// The hover park: one physics step of the park with the vehicle driving in circles, with its hover
// control on and off, so the difference is what the four probes and the forces cost per step.
#include "engine/core/engine.h"
#include "engine/core/layers.h"
#include "engine/engine_types.h"
#include "engine/input/input.h"
#include "engine/log/log.h"
#include "engine/prefs/preference_store.h"
#include "game/game_types.h"
#include "game/movement/hover_car.h"

#include <benchmark/benchmark.h>

namespace {

void BM_HoverParkPhysicsStep(benchmark::State& state) {
    const bool hover = state.range(0) != 0;
    ws::Log::setStderrEnabled(false);
    ws::registerEngineTypes();
    ws::registerGameTypes();
    ws::Layers::loadFromAssets();
    ws::setPrefs(nullptr);
    {
        ws::Engine engine;
        ws::installEngineModules(engine, true);
        ws::installGameModules(engine);
        if (!engine.loadSceneNow("HoverPark")) {
            state.SkipWithError("HoverPark did not load");
            return;
        }
        engine.frame(0.02f);
        auto* car = ws::SceneObject::find("HoverCar");
        car->getComponent<ws::HoverCarControl>()->setEnabled(hover);
        ws::Input::setAxis("Vertical", 0.6f, "bench");
        ws::Input::setAxis("Horizontal", 0.4f, "bench");
        // Frames of one physics step each.
        for (auto _ : state) engine.frame(0.02f);
        ws::Input::reset();
    }
    ws::setPrefs(nullptr);
    ws::Log::setStderrEnabled(true);
    state.SetLabel(hover ? "hover control on" : "hover control off");
}
BENCHMARK(BM_HoverParkPhysicsStep)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace
