/*
 * Connects the navigation components to the engine's NavModule, which holds the mesh and the crowd
 * and does the work. Enabling a component registers it there and disabling takes it out again; the
 * agent's commands and queries pass through with the agent itself as argument. The module is
 * looked up on each call, since there is none while no engine exists, and the queries then give a
 * neutral answer. registerNavTypes hands the fields and operations to the type registry by name.
 */
#include "engine/nav/nav_components.h"

#include "engine/core/registry.h"
#include "engine/log/log.h"

#include <limits>

namespace ws {

void NavMeshSurface::onEnable() {
    if (auto* m = NavModule::get()) m->add(*this);
}
void NavMeshSurface::onDisable() {
    if (auto* m = NavModule::get()) m->remove(*this);
}

void NavMeshObstacle::onEnable() {
    if (auto* m = NavModule::get()) m->add(*this);
}
void NavMeshObstacle::onDisable() {
    if (auto* m = NavModule::get()) m->remove(*this);
}

void NavMeshAgent::onEnable() {
    if (auto* m = NavModule::get()) m->add(*this);
}
void NavMeshAgent::onDisable() {
    if (auto* m = NavModule::get()) m->remove(*this);
}
// May follow onDisable: the module then finds crowdIndex_ at -1 and leaves the crowd alone.
void NavMeshAgent::onDestroy() {
    if (auto* m = NavModule::get()) m->remove(*this);
}

bool NavMeshAgent::setDestination(const Vec3& target) {
    auto* m = NavModule::get();
    // A disabled agent is turned away here; the module would otherwise put it into the crowd
    // although it is off the list that step() walks.
    if (!m || !isActiveAndEnabled()) {
        logError("NavMeshAgent on {}: setDestination needs an active agent placed on a navigation mesh",
                 object().path());
        return false;
    }
    return m->setDestination(*this, target);
}

float NavMeshAgent::remainingDistance() const {
    auto* m = NavModule::get();
    // Infinity, not 0, so that a test for being near the destination does not pass without a
    // module.
    return m ? m->remainingDistance(*this) : std::numeric_limits<float>::infinity();
}

bool NavMeshAgent::hasPath() const {
    auto* m = NavModule::get();
    return m && m->hasPath(*this);
}

bool NavMeshAgent::pathPending() const {
    auto* m = NavModule::get();
    return m && m->pathPending(*this);
}

Vec3 NavMeshAgent::velocity() const {
    auto* m = NavModule::get();
    return m ? m->velocity(*this) : Vec3(0);
}

void NavMeshAgent::resetPath() {
    if (auto* m = NavModule::get()) m->resetPath(*this);
}

bool NavMeshAgent::warp(const Vec3& position) {
    auto* m = NavModule::get();
    return m && m->warp(*this, position);
}

void registerNavTypes() {
    types()
        .add<NavMeshSurface>("NavMeshSurface")
        .field("size", &NavMeshSurface::size)
        .field("center", &NavMeshSurface::center)
        .field("useChildren", &NavMeshSurface::useChildren);
    types()
        .add<NavMeshObstacle>("NavMeshObstacle")
        .field("size", &NavMeshObstacle::size)
        .field("center", &NavMeshObstacle::center);
    types()
        .add<NavMeshAgent>("NavMeshAgent")
        .field("speed", &NavMeshAgent::speed)
        .field("angularSpeed", &NavMeshAgent::angularSpeed)
        .field("acceleration", &NavMeshAgent::acceleration)
        .field("stoppingDistance", &NavMeshAgent::stoppingDistance)
        .field("radius", &NavMeshAgent::radius)
        .field("height", &NavMeshAgent::height)
        .field("baseOffset", &NavMeshAgent::baseOffset)
        .field("updateRotation", &NavMeshAgent::updateRotation)
        .field("isStopped", &NavMeshAgent::isStopped)
        .op("SetDestinationTo", &NavMeshAgent::SetDestinationTo)
        .op("ResetPath", &NavMeshAgent::ResetPath);
}

} // namespace ws
