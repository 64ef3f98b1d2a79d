#pragma once
// Station passengers who find their own way over the station's navigation mesh. The components
// set a destination and a speed once; the agent does the walking, and the animator's "Forward"
// blends between standing (0) and walking (0.5).
#include "engine/core/object.h"

#include <vector>

namespace ws {

class NavMeshAgent;
class Animator;

// Walks to the last of its candidate destinations that is active when it starts.
class Agentcontroller : public Behaviour {
public:
    Handle<NavMeshAgent> Agent_;
    Handle<Animator> Anim;
    std::vector<Handle<SceneObject>> Destination;
    Handle<SceneObject> Current_Destination;

    void onStart() override;
    void Run();
    void Idle();
};

// Walks to its one destination.
class Agentcontroller_Drop : public Behaviour {
public:
    Handle<NavMeshAgent> Agent_;
    Handle<Animator> Anim;
    Handle<SceneObject> Destination;

    void onStart() override;
    void Run();
    void Idle();
};

// Holds one "Forward" pose (standing, or walking in place).
class passengerController : public Behaviour {
public:
    float Animater_Float = 0.0f;

    void onStart() override;
};

} // namespace ws
