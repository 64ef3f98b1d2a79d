// Traffic: a frame of a road full of cars on path movers, with and without the ray rule (each
// car casting its one 10-unit ray and telling its mover the verdict). The cars keep 15 units
// apart, so every ray runs its full length and every car keeps driving in both cases: the
// difference is the rule's own cost.
// 20, 200 and 1000 cars: the cost per car should stay the same as the road fills up.
#include "engine/core/engine.h"
#include "engine/engine_types.h"
#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "game/game_types.h"
#include "game/movement/traffic_cars.h"
#include "sdk/pathmover/path_mover.h"

#include <benchmark/benchmark.h>

namespace {

struct TrafficBench {
    TrafficBench(int cars, bool rayRule) {
        ws::Log::setStderrEnabled(false);
        ws::registerEngineTypes();
        ws::registerGameTypes();
        engine = std::make_unique<ws::Engine>();
        ws::installEngineModules(*engine, true);
        for (int lane = 0; lane < cars / 10; ++lane) {
            float z = float(lane) * 8.0f;
            auto& route = ws::SceneObject::create("Route");
            ws::SceneObject::create("W0", &route).transform().setLocalPosition({4000, 0, z});
            ws::SceneObject::create("W1", &route).transform().setLocalPosition({8000, 0, z});
            for (int i = 0; i < 10; ++i) {
                auto& car = ws::SceneObject::create("Car");
                car.setActive(false); // set up first: the mover starts its walk when enabled
                car.setTag("Traffic");
                car.transform().setLocalPosition({float(i) * 15.0f, 0, z});
                car.transform().setEulerAngles({0, 90, 0});
                auto& body = car.addComponent<ws::RigidBody>();
                body.isKinematic = true;
                body.useGravity = false;
                car.addComponent<ws::BoxCollider>().size = {1.8f, 1.4f, 4.2f};
                auto& mover = car.addComponent<ws::PathMover>();
                mover.pathContainer = route.handle();
                mover.speed = 6;
                if (rayRule) car.addComponent<ws::Traffic_RayCast>().tag = "Traffic";
                car.setActive(true);
                list.push_back(&car);
            }
        }
        engine->frame(1.0f / 60.0f);
    }
    std::unique_ptr<ws::Engine> engine;
    std::vector<ws::SceneObject*> list;
};

void BM_TrafficFrame(benchmark::State& state) {
    TrafficBench b(int(state.range(0)), state.range(1) != 0);
    float before = b.list.front()->transform().position().x;
    for (auto _ : state) b.engine->frame(1.0f / 60.0f);
    // Every car drives on; the first one's distance per frame shows it.
    state.counters["unitsPerFrame"] =
        (b.list.front()->transform().position().x - before) / float(state.iterations());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TrafficFrame)
    ->ArgNames({"cars", "ray"})
    ->ArgsProduct({{20, 200, 1000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

} // namespace
