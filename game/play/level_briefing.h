#pragma once
// The objective panel's line for the level being played: one line per level, set in the scene,
// written into the text widget on `Line` when the scene starts. It sits on an object that is
// active from the start (the panel itself may first show much later, after the station message
// has taken over its line). The station message writes over the same line, so the briefing is
// only what the panel says at the start.
#include "engine/core/object.h"

#include <string>
#include <vector>

namespace ws {

class LevelBriefing : public Behaviour {
public:
    Handle<SceneObject> Line;        // the object with the panel's text widget
    std::vector<std::string> Briefs; // element i for level i + 1; empty keeps the scene's text

    void onStart() override;
};

} // namespace ws
