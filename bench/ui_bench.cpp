// Layout and hit testing of a canvas of 200 widgets: ten panels of twenty buttons, each button an
// image with a text label (400 laid-out widgets below the panels).
#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/engine_types.h"
#include "engine/input/input.h"
#include "engine/log/log.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

// Builds one canvas of nested panels, buttons and labels in a fresh engine, then times three uses
// of it: the layout pass alone, a point lookup followed by the search for its click handler, and a
// full frame with touch input. The fixture lays the canvas out once at the end of its constructor,
// and the lookup benchmark relies on that pass because it runs neither a layout nor a frame
// itself.
struct UiBench {
    UiBench() {
        ws::Log::setStderrEnabled(false);
        ws::registerEngineTypes();
        engine = std::make_unique<ws::Engine>();
        ws::installEngineModules(*engine, true);
        ws::Input::setScreenSize(1920, 1080);
        auto& root = ws::SceneObject::create("Canvas");
        root.addComponent<ws::Canvas>();
        for (int p = 0; p < 10; ++p) {
            auto& panel = ws::SceneObject::create("Panel", &root);
            auto& prt = panel.addComponent<ws::RectTransform>();
            // Anchors are fractions of the parent: panel 3 spans about 0.3 to 0.4 of the width,
            // and the ten together cover 0 to 1.
            prt.anchorMin = {p * 0.1f, 0};
            prt.anchorMax = {p * 0.1f + 0.1f, 1};
            prt.sizeDelta = {-4, -4};
            panel.addComponent<ws::Image>();
            for (int b = 0; b < 20; ++b) {
                auto& btn = ws::SceneObject::create("Button", &panel);
                auto& rt = btn.addComponent<ws::RectTransform>();
                // Button 0 takes 0.95 to 1 of the panel's height and button 19 takes 0 to 0.05, so
                // the twenty fill the panel without overlapping.
                rt.anchorMin = {0, 1 - (b + 1) * 0.05f};
                rt.anchorMax = {1, 1 - b * 0.05f};
                rt.sizeDelta = {-6, -2};
                btn.addComponent<ws::Image>();
                btn.addComponent<ws::Button>();
                auto& label = ws::SceneObject::create("Text", &btn);
                label.addComponent<ws::RectTransform>().fillParent();
                label.addComponent<ws::Text>().text = "Button";
            }
        }
        es = ws::EventSystem::current();
        es->layout();
    }
    std::unique_ptr<ws::Engine> engine;
    ws::EventSystem* es = nullptr;
};

void BM_UiLayout200Widgets(benchmark::State& state) {
    UiBench b;
    for (auto _ : state) {
        b.es->layout();
        benchmark::DoNotOptimize(b.es->nodes().data());
    }
    state.counters["nodes"] = double(b.es->nodes().size());
}
BENCHMARK(BM_UiLayout200Widgets)->Unit(benchmark::kMicrosecond);

void BM_UiHitTest200Widgets(benchmark::State& state) {
    UiBench b;
    // The fixed seed gives the same points on each run, and they are drawn before the loop so that
    // random number generation is not timed.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> x(0, 1920), y(0, 1080);
    std::vector<ws::Vec2> points(256);
    for (auto& p : points) p = {x(rng), y(rng)};
    size_t i = 0;
    for (auto _ : state) {
        // Masking with 255 wraps the index because there are 256 points, a power of two: lookup
        // 256 uses point 0 again.
        ws::SceneObject* hit = b.es->raycast(points[i++ & 255]);
        benchmark::DoNotOptimize(ws::EventSystem::handlerFor(hit, ws::HookPointerClick));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UiHitTest200Widgets)->Unit(benchmark::kNanosecond);

// A whole frame with the UI: two layouts, and a tap routed through the canvas every other frame.
void BM_UiFrameWithTap(benchmark::State& state) {
    UiBench b;
    bool down = false;
    for (auto _ : state) {
        // The flag starts false, so the first frame presses and the second releases at the same
        // spot; one full tap takes two iterations.
        ws::Input::injectTouch(0, down ? ws::TouchPhase::Ended : ws::TouchPhase::Began, {500, 500});
        down = !down;
        b.engine->frame(1.0f / 60);
    }
}
BENCHMARK(BM_UiFrameWithTap)->Unit(benchmark::kMicrosecond);

} // namespace
