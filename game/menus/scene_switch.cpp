/*
 * Moves to the named scene on request. An empty name leaves everything as it is, the time scale
 * included.
 */
#include "game/menus/scene_switch.h"

#include "engine/core/engine.h"
#include "engine/core/registry.h"

namespace ws {

void SceneSwitch::Load() {
    if (SceneName.empty()) return;
    if (resetTimeScale) Time::timeScale = 1;
    loadScene(SceneName);
    // Runs after loadScene has returned, so this object and the picture must still exist at that
    // point.
    if (auto* img = loadingImage.get()) img->setActive(true);
}

void registerSceneSwitch() {
    types()
        .add<SceneSwitch>("SceneSwitch")
        .field("SceneName", &SceneSwitch::SceneName)
        .field("loadingImage", &SceneSwitch::loadingImage)
        .field("resetTimeScale", &SceneSwitch::resetTimeScale)
        .op("Load", &SceneSwitch::Load);
}

} // namespace ws
