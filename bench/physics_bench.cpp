// Physics costs: a fixed step of a busy level, and the ray casts traffic cars make every frame.
#include "engine/core/engine.h"
#include "engine/engine_types.h"
#include "engine/log/log.h"
#include "engine/physics/physics.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

class EventCounter : public ws::Behaviour {
public:
    int events = 0;
    void onTriggerEnter(const ws::TriggerInfo&) override { ++events; }
    void onTriggerExit(const ws::TriggerInfo&) override { ++events; }
    void onContactBegin(const ws::ContactInfo&) override { ++events; }
};

// 200 kinematic cars on a 20 x 10 grid, 4 units apart, and 50 trigger gates among them.
struct Level {
    Level() {
        ws::Log::setStderrEnabled(false);
        ws::registerEngineTypes();
        engine = std::make_unique<ws::Engine>();
        ws::installEngineModules(*engine, true);
        physics = engine->module<ws::PhysicsModule>();
        for (int i = 0; i < 200; ++i) {
            auto& o = ws::SceneObject::create("Car");
            o.transform().setPosition(home(i));
            o.addComponent<ws::RigidBody>().isKinematic = true;
            o.addComponent<ws::BoxCollider>().size = ws::Vec3(1.8f, 1.5f, 3.5f);
            o.addComponent<EventCounter>();
            cars.push_back(&o);
        }
        for (int i = 0; i < 50; ++i) {
            auto& o = ws::SceneObject::create("Gate");
            o.transform().setPosition(home(i * 4) + ws::Vec3(2, 0, 0));
            auto& box = o.addComponent<ws::BoxCollider>();
            box.size = ws::Vec3(1, 3, 3);
            box.isTrigger = true;
            o.addComponent<EventCounter>();
        }
        physics->fixedStep(0.02f);
    }
    ~Level() { ws::Log::setStderrEnabled(true); }
    static ws::Vec3 home(int i) { return ws::Vec3(float(i % 20) * 4.0f, 0, float(i / 20) * 4.0f); }
    // Every car slides sideways back and forth through the gate beside it.
    void move(int tick) {
        float dx = 2.0f + 2.0f * std::sin(float(tick) * 0.1f);
        for (size_t i = 0; i < cars.size(); ++i)
            cars[i]->transform().setPosition(home(int(i)) + ws::Vec3(dx, 0, 0));
    }
    std::unique_ptr<ws::Engine> engine;
    ws::PhysicsModule* physics = nullptr;
    std::vector<ws::SceneObject*> cars;
};

void BM_PhysicsStep200KinematicBodies50Triggers(benchmark::State& state) {
    Level level;
    int tick = 0;
    for (auto _ : state) {
        level.move(++tick);
        level.physics->fixedStep(0.02f);
    }
    state.SetItemsProcessed(state.iterations() * 250);
}
BENCHMARK(BM_PhysicsStep200KinematicBodies50Triggers)->Unit(benchmark::kMicrosecond);

void BM_Raycasts100Of10Units(benchmark::State& state) {
    Level level;
    int hits = 0;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            // From each car's centre along its forward axis, as a traffic car looks ahead.
            const auto& t = level.cars[size_t(i * 2)]->transform();
            hits += ws::Physics::raycast(t.position(), t.forward(), 10.0f);
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_Raycasts100Of10Units)->Unit(benchmark::kMicrosecond);

// N kinematic 2 x 2 x 4 cars parked 6 units apart in rows of 40, each a body with one box.
std::vector<ws::SceneObject*> addParkedCars(int cars) {
    std::vector<ws::SceneObject*> made;
    for (int i = 0; i < cars; ++i) {
        auto& o = ws::SceneObject::create("Car");
        o.transform().setPosition(ws::Vec3(float(i % 40) * 6.0f, 0, float(i / 40) * 6.0f));
        o.addComponent<ws::RigidBody>().isKinematic = true;
        o.addComponent<ws::BoxCollider>().size = ws::Vec3(2, 2, 4);
        made.push_back(&o);
    }
    return made;
}

// The first step after N kinematic cars came into the world, which builds a world object for
// each: the cost per car should not grow with the number of cars.
void BM_PhysicsFirstStepOfNewBodies(benchmark::State& state) {
    ws::Log::setStderrEnabled(false);
    ws::registerEngineTypes();
    const int cars = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<ws::Engine>();
        ws::installEngineModules(*engine, true);
        auto* physics = engine->module<ws::PhysicsModule>();
        addParkedCars(cars);
        state.ResumeTiming();
        physics->fixedStep(0.02f);
        state.PauseTiming();
        benchmark::DoNotOptimize(physics->worldObjectCount());
        engine.reset();
        state.ResumeTiming();
    }
    ws::Log::setStderrEnabled(true);
    state.SetItemsProcessed(state.iterations() * cars);
}
BENCHMARK(BM_PhysicsFirstStepOfNewBodies)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

// N kinematic cars leaving the world at once (a scene unloaded): every body and collider is
// taken out; the cost per car should not grow with the number of cars.
void BM_PhysicsTeardownOfBodies(benchmark::State& state) {
    ws::Log::setStderrEnabled(false);
    ws::registerEngineTypes();
    const int cars = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<ws::Engine>();
        ws::installEngineModules(*engine, true);
        auto* physics = engine->module<ws::PhysicsModule>();
        const std::vector<ws::SceneObject*> made = addParkedCars(cars);
        physics->fixedStep(0.02f);
        state.ResumeTiming();
        for (auto* o : made) o->setActive(false);
        physics->fixedStep(0.02f);
        state.PauseTiming();
        benchmark::DoNotOptimize(physics->worldObjectCount());
        engine.reset();
        state.ResumeTiming();
    }
    ws::Log::setStderrEnabled(true);
    state.SetItemsProcessed(state.iterations() * cars);
}
BENCHMARK(BM_PhysicsTeardownOfBodies)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
