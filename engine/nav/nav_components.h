#pragma once
// Scene components of navigation: walkable boxes, obstacle boxes and agents.
#include "engine/core/object.h"
#include "engine/nav/nav_module.h"

#include <limits>

namespace ws {

// Marks walkable ground. With a non-zero `size` the box (`center`, `size`, in the object's space)
// is walkable on top; otherwise the object's own box colliders are. With `useChildren`, the box
// colliders of its active descendants count too (not those with a surface, obstacle or agent of
// their own). Trigger volumes never count.
class NavMeshSurface : public Behaviour {
public:
    Vec3 size{0, 0, 0};
    Vec3 center{0, 0, 0};
    bool useChildren = false;

    void onEnable() override;
    void onDisable() override;
};

// A box (`center`, `size`, in the object's space) cut out of the walkable ground, with the agents'
// clearance around it.
class NavMeshObstacle : public Behaviour {
public:
    Vec3 size{1, 1, 1};
    Vec3 center{0, 0, 0};

    void onEnable() override;
    void onDisable() override;
};

// Moves its object over the navigation mesh toward a destination. Fields are read every frame, so
// changing `speed` or `isStopped` takes effect at once. `isStopped` holds the agent (it slows down
// at its acceleration) and keeps the path; clearing it walks on.
class NavMeshAgent : public Behaviour {
public:
    float speed = 3.5f;          // units per second
    float angularSpeed = 120.0f; // degrees per second, turning toward the direction of travel
    float acceleration = 8.0f;   // units per second squared
    float stoppingDistance = 0;  // arrives this close to the destination
    float radius = 0.25f;
    float height = 1.8f;
    float baseOffset = 0; // the object stands this far above the mesh
    bool updateRotation = true;
    bool isStopped = false;

    // False (and logged) when the agent is not on a mesh or no mesh lies near the target.
    bool setDestination(const Vec3& target);
    Vec3 destination() const { return destination_; }
    // Path length left to the destination; infinity while the path is still being searched.
    float remainingDistance() const;
    bool hasPath() const;
    bool pathPending() const;
    Vec3 velocity() const;
    void resetPath();
    // Moves the agent to a point on the mesh at once, dropping its path.
    bool warp(const Vec3& position);
    bool isOnNavMesh() const { return crowdIndex_ >= 0; }

    // Operations for scene bindings: walk to where that object stands now; drop the path.
    void SetDestinationTo(const Handle<SceneObject>& target) {
        if (SceneObject* o = target.get()) setDestination(o->transform().position());
    }
    void ResetPath() { resetPath(); }

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    friend class NavModule;
    friend struct NavModule::Impl;
    int crowdIndex_ = -1;
    bool hasDestination_ = false;
    bool arrived_ = false;
    bool warnedOffMesh_ = false;
    Vec3 destination_{0, 0, 0};
    Vec3 arrivedAt_{0, 0, 0};
    Vec3 lastWritten_{0, 0, 0};
    float appliedSpeed_ = -1, appliedAcceleration_ = -1, appliedRadius_ = -1, appliedHeight_ = -1;
};

} // namespace ws
