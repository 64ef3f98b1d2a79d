#pragma once
// The level's objectives: the manager picks the sky and the objective set of the stored level; the
// station markers of a set form a chain in which the train entering the active marker hands on to
// the next one, and the last one completes the level.
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/render/material.h"

#include <utility>
#include <vector>

namespace ws {

class LevelObjectivesManager : public Behaviour {
public:
    std::vector<Handle<SceneObject>> Level_Objectives; // element i is level i + 1
    std::vector<Handle<SceneObject>> ActiveBusArray;
    Handle<SceneObject> ActiveBusss;
    std::vector<std::shared_ptr<Material>> SkyBoxes;

    void onCreate() override { ChangePossition(); }
    void onStart() override;

    void ChangePossition();
    void ActiveBusOn();

    // The sky of each level 1..10, as an index into the sky list; -1 for any other level.
    static int skyIndexForLevel(int level);
};

class LevelObjectives : public Behaviour {
public:
    enum class SelectAnimationsss : int { pickup = 0, Drop = 1 };

    Handle<SceneObject> NextTarget;
    bool isLatTraget = false;
    Handle<SceneObject> Game_Controller;
    SelectAnimationsss Enum_Vlaue = SelectAnimationsss::pickup;

    void onStart() override;
    void onTriggerEnter(const TriggerInfo& other) override;
    // The marker's reaction to a body entering its trigger volume.
    void bodyEntered(SceneObject& other);

private:
    Routine lastTargetReached();
};

inline std::vector<std::pair<std::string, LevelObjectives::SelectAnimationsss>>
enumNames(LevelObjectives::SelectAnimationsss) {
    return {{"pickup", LevelObjectives::SelectAnimationsss::pickup},
            {"Drop", LevelObjectives::SelectAnimationsss::Drop}};
}

} // namespace ws
