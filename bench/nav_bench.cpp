// Navigation: 50 agents crossing a station floor with obstacles, and the mesh build itself.
#include "engine/core/engine.h"
#include "engine/engine_types.h"
#include "engine/log/log.h"
#include "engine/nav/nav_components.h"
#include "engine/nav/nav_module.h"

#include <benchmark/benchmark.h>

namespace {

struct NavBench {
    explicit NavBench(int agents) {
        ws::Log::setStderrEnabled(false);
        ws::registerEngineTypes();
        engine = std::make_unique<ws::Engine>();
        ws::installEngineModules(*engine, true);
        auto& ground = ws::SceneObject::create("Ground");
        ground.transform().setLocalPosition({0, -0.5f, 0});
        ground.addComponent<ws::NavMeshSurface>().size = {40, 1, 40};
        for (int i = 0; i < 6; ++i) {
            auto& block = ws::SceneObject::create("Block");
            block.transform().setLocalPosition({-12.5f + 5.0f * float(i), 0.5f, (i % 2) ? 4.0f : -4.0f});
            block.addComponent<ws::NavMeshObstacle>().size = {2, 1, 6};
        }
        for (int i = 0; i < agents; ++i) {
            auto& o = ws::SceneObject::create("Passenger");
            o.transform().setLocalPosition({-15.0f + float(i % 10) * 3.0f, 0, -16.0f + float(i / 10) * 1.5f});
            auto& a = o.addComponent<ws::NavMeshAgent>();
            a.speed = 0.6f;
            list.push_back(&a);
        }
        nav = engine->module<ws::NavModule>();
        nav->build();
    }
    // Sends every agent to the far side, mirrored, so they cross the obstacles and each other.
    void retarget(bool back) {
        for (auto* a : list) {
            ws::Vec3 p = a->transform().position();
            a->setDestination({-p.x, 0, back ? -16.0f : 16.0f});
        }
    }
    std::unique_ptr<ws::Engine> engine;
    ws::NavModule* nav = nullptr;
    std::vector<ws::NavMeshAgent*> list;
};

void BM_Nav50AgentsStep(benchmark::State& state) {
    NavBench b(50);
    b.retarget(false);
    long long i = 0;
    bool back = false;
    for (auto _ : state) {
        b.nav->step(1.0f / 60.0f);
        if (++i % 1200 == 0) b.retarget(back = !back);
    }
    int moving = 0;
    for (auto* a : b.list) moving += a->isOnNavMesh() ? 1 : 0;
    state.counters["agentsOnMesh"] = moving;
    state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_Nav50AgentsStep)->Unit(benchmark::kMicrosecond);

// The mesh voxelised from the boxes every time (no earlier build kept), on one thread and on as
// many as the build takes by default.
void BM_NavBuild40x40Floor(benchmark::State& state) {
    NavBench b(0);
    b.nav->settings().keptBuilds = 0;
    b.nav->settings().buildThreads = int(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(b.nav->build());
    state.counters["tiles"] = b.nav->tileCount();
    state.counters["polys"] = b.nav->polygonCount();
    state.SetLabel(state.range(0) == 0 ? "threads: auto" : "threads: 1");
}
BENCHMARK(BM_NavBuild40x40Floor)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The same boxes built again (a retry of the same level): the tiles come from the earlier build.
void BM_NavRebuildSameBoxes(benchmark::State& state) {
    NavBench b(0);
    for (auto _ : state) benchmark::DoNotOptimize(b.nav->build());
    state.counters["tiles"] = b.nav->tileCount();
    state.counters["reused"] = double(b.nav->reusedBuilds());
}
BENCHMARK(BM_NavRebuildSameBoxes)->Unit(benchmark::kMillisecond);

} // namespace
