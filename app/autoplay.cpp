// The headless autoplay demo: starts at the boot scene and plays as a player would.
#include "app/app_options.h"
#include "engine/core/engine.h"
#include "engine/log/log.h"
#include "engine/scene/scene_loader.h"

#include <chrono>
#include <cstdio>

namespace ws {

int runAutoplay(Engine& engine, const AppOptions& opts) {
    const char* first = SceneLoader::sceneExists("Loading") ? "Loading" : nullptr;
    if (!first) {
        Log::error("autoplay: no boot scene \"Loading\" in assets/scenes");
        return 1;
    }
    auto start = std::chrono::steady_clock::now();
    if (!engine.loadSceneNow(first)) return 1;
    int frames = opts.frames > 0 ? opts.frames : 600;
    std::string scene = engine.activeSceneName();
    std::printf("scene %s at game 0.00 s\n", scene.c_str());
    for (int i = 0; i < frames && !Application::quitRequested; ++i) {
        engine.frame(opts.dt);
        if (engine.activeSceneName() != scene) {
            scene = engine.activeSceneName();
            std::printf("scene %s at game %.2f s\n", scene.c_str(), Time::time);
        }
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("autoplay: %d frames, game %.2f s, wall %.3f s, ratio %.1f\n", frames, Time::time, wall,
                wall > 0 ? Time::time / wall : 0.0);
    return 0;
}

} // namespace ws
