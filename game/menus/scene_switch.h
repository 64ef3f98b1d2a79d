#pragma once
// Button wiring that moves to another screen by name, showing a loading picture first; for the
// simple screens (free ride, career chooser) whose buttons only go somewhere.
#include "engine/core/object.h"

#include <string>

namespace ws {

class SceneSwitch : public Component {
public:
    std::string SceneName;
    Handle<SceneObject> loadingImage;
    bool resetTimeScale = true; // a screen left from a paused state must not stay frozen

    void Load();
};

void registerSceneSwitch();

} // namespace ws
