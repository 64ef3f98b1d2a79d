/*
 * Keeps the vehicle's starting pose and returns it there on a key press, on the registered
 * operation or after a fall. The pose is recorded in onStart, and until then Reset does nothing.
 * Each frame handles the key first, then the fall check, then the readout, so the text shows the
 * speed after any reset.
 */
#include "game/menus/hover_park.h"

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/input/input.h"
#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "engine/ui/text.h"

#include <fmt/format.h>

#include <cmath>

namespace ws {

// A speed of 12.34 and a pitch of 1.5 read "12.3 u/s   engine pitch 1.50".
std::string HoverParkController::readout(float speed, float pitch) {
    return fmt::format("{:.1f} u/s   engine pitch {:.2f}", speed, pitch);
}

void HoverParkController::onCreate() {
    // Both lists are set explicitly, one to the opposite of the other, so their state in the scene
    // data does not matter.
    const bool phone = Application::isMobile();
    for (auto& h : DesktopOnly)
        if (SceneObject* o = h.get()) o->setActive(!phone);
    for (auto& h : PhoneOnly)
        if (SceneObject* o = h.get()) o->setActive(phone);
}

void HoverParkController::onStart() {
    SceneObject* v = Vehicle.get();
    if (!v) {
        logError("hover park: the scene names no vehicle");
        return;
    }
    startPosition_ = v->transform().position();
    startRotation_ = v->transform().rotation();
    haveStart_ = true;
}

void HoverParkController::Reset() {
    SceneObject* v = Vehicle.get();
    if (!v || !haveStart_) return;
    // Upright: the start's heading without whatever tilt the scene dropped it in with.
    const Vec3 f = startRotation_ * Vec3(0, 0, 1);
    v->transform().setPosition(startPosition_);
    // Zeroing y drops the climb and keeps the heading: a forward of (0, 0.6, 0.8) becomes (0, 0,
    // 0.8).
    v->transform().setRotation(lookRotation(Vec3(f.x, 0, f.z)));
    if (auto* body = v->getComponent<RigidBody>()) {
        // Without this the vehicle would carry the speed and spin of its fall back to the start.
        body->velocity = Vec3(0);
        body->angularVelocity = Vec3(0);
    }
    Physics::syncTransforms();
}

void HoverParkController::onUpdate() {
    if (Input::getKeyDown("r")) Reset();
    SceneObject* v = Vehicle.get();
    if (!v) return;
    // The starting height must not be below fallLimit, or the reset would repeat every frame.
    if (v->transform().position().y < fallLimit) {
        logInfo("hover park: the vehicle left the park and is back at its start");
        Reset();
    }
    if (Text* t = Readout.get()) {
        auto* body = v->getComponent<RigidBody>();
        auto* sound = v->getComponent<AudioSource>();
        // The length covers all three axes, so falling counts as speed. A vehicle without a body
        // reads 0, and one without a sound reads pitch 1.
        t->text = readout(body ? glm::length(body->velocity) : 0.0f, sound ? sound->pitch : 1.0f);
    }
}

void registerHoverParkController() {
    types()
        .add<HoverParkController>("HoverParkController")
        .field("Vehicle", &HoverParkController::Vehicle)
        .field("DesktopOnly", &HoverParkController::DesktopOnly)
        .field("PhoneOnly", &HoverParkController::PhoneOnly)
        .field("Readout", &HoverParkController::Readout)
        .field("fallLimit", &HoverParkController::fallLimit)
        .op("Reset", &HoverParkController::Reset);
}

} // namespace ws
