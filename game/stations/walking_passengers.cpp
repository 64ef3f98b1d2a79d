/*
 * Sets station passengers walking by giving the navigation agent a target and a speed, and the
 * animator a matching blend value. On start the two walking components look up the agent and
 * animator on their own object and only then call Run, which needs both. A missing part is logged
 * with the passenger's path and its step is skipped.
 */
#include "game/stations/walking_passengers.h"

#include "engine/anim/animator.h"
#include "engine/log/log.h"
#include "engine/nav/nav_components.h"
#include "game/stations/station_names.h"

namespace ws {

namespace {

void setForward(const Handle<Animator>& anim, SceneObject& who, float value) {
    if (Animator* a = anim.get())
        a->setFloat(stations::ForwardParam, value);
    else
        logError("passenger {} has no animator for \"{}\"", who.path(), stations::ForwardParam);
}

// The destination is a position taken now: a destination that moves later is not followed.
void walkTo(const Handle<NavMeshAgent>& agent, SceneObject& who, SceneObject* destination) {
    NavMeshAgent* a = agent.get();
    if (!a) {
        logError("passenger {} has no navigation agent", who.path());
        return;
    }
    if (!destination) {
        logError("passenger {} has no destination to walk to", who.path());
        return;
    }
    a->setDestination(destination->transform().position());
    a->speed = stations::WalkSpeed;
}

template <class T>
Handle<T> own(SceneObject& obj) {
    return obj.handleOf(obj.getComponent<T>());
}

} // namespace

void Agentcontroller::onStart() {
    // The loop has no early exit: with the first and third of three candidates active, the third
    // wins. With none active, Current_Destination keeps the value it already had.
    for (auto& candidate : Destination)
        if (SceneObject* c = candidate.get(); c && c->activeInHierarchy()) Current_Destination = candidate;
    // Replaces any handle set earlier, so the agent and animator have to sit on this same object.
    Agent_ = own<NavMeshAgent>(object());
    Anim = own<Animator>(object());
    Run();
}

void Agentcontroller::Run() {
    setForward(Anim, object(), stations::WalkForward);
    walkTo(Agent_, object(), Current_Destination.get());
}

// Changes the pose only; the agent's destination and speed stay as Run left them.
void Agentcontroller::Idle() { setForward(Anim, object(), stations::IdleForward); }

void Agentcontroller_Drop::onStart() {
    Agent_ = own<NavMeshAgent>(object());
    Anim = own<Animator>(object());
    Run();
}

void Agentcontroller_Drop::Run() {
    setForward(Anim, object(), stations::WalkForward);
    walkTo(Agent_, object(), Destination.get());
}

void Agentcontroller_Drop::Idle() { setForward(Anim, object(), stations::IdleForward); }

// Passes the value on once, so a later change to Animater_Float does not reach the animator.
void passengerController::onStart() {
    if (auto* a = getComponent<Animator>())
        a->setFloat(stations::ForwardParam, Animater_Float);
    else
        logError("passenger {} has no animator for \"{}\"", object().path(), stations::ForwardParam);
}

} // namespace ws
