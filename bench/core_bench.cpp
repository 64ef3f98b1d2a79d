// Frame overhead of the framework core: behaviours and routines.
#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/engine_types.h"
#include "engine/log/log.h"

#include <benchmark/benchmark.h>

namespace {

// Times whole engine frames over 10,000 behaviours whose update is empty, and over 10,000 endless
// routines on a single object, so the scene asks for little beyond running them. Both benchmarks
// build a fresh engine through the same fixture, fill it, and run one untimed frame before the
// loop starts.
class Empty : public ws::Behaviour {
public:
    void onUpdate() override {}
};

class Waiter : public ws::Behaviour {
public:
    ws::Routine loop() {
        // The loop has no exit, so a routine started once is still waiting to be resumed in every
        // timed frame.
        for (;;) co_await ws::nextFrame();
    }
};

struct BenchEngine {
    BenchEngine() {
        ws::Log::setStderrEnabled(false);
        ws::registerEngineTypes();
        engine = std::make_unique<ws::Engine>();
    }
    std::unique_ptr<ws::Engine> engine;
};

void BM_FrameWith10kBehaviours(benchmark::State& state) {
    BenchEngine b;
    for (int i = 0; i < 10000; ++i) ws::SceneObject::create("o").addComponent<Empty>();
    b.engine->frame(1.0f / 60);
    for (auto _ : state) b.engine->frame(1.0f / 60);
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_FrameWith10kBehaviours)->Unit(benchmark::kMicrosecond);

void BM_FrameWith10kRoutines(benchmark::State& state) {
    BenchEngine b;
    auto& w = ws::SceneObject::create("w").addComponent<Waiter>();
    for (int i = 0; i < 10000; ++i) w.startRoutine(w.loop());
    b.engine->frame(1.0f / 60);
    for (auto _ : state) b.engine->frame(1.0f / 60);
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_FrameWith10kRoutines)->Unit(benchmark::kMicrosecond);

} // namespace
