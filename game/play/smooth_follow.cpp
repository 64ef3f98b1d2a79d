/*
 * Computes where a chase camera stands each frame and lets drags shift its heading and height. In
 * SmoothFollowOld, onUpdate turns touch or mouse movement into angle_offsetX and height_offsetY,
 * and onLateUpdate feeds these to follow::place with the tagged anchor's pose. SmoothFollow uses
 * the same place function with a fixed height and no heading offset. The follow functions hold no
 * state, so the lag comes from passing in the camera's present heading and height every frame.
 */
#include "game/play/smooth_follow.h"

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "game/play/catalogue.h"

#include <cmath>

namespace ws {

namespace follow {

// Each axis scales by itself, so the zones stretch with the screen's shape. At 1600 by 960 the
// first zone becomes x 0, y 400, width 580, height 560.
std::array<ScreenRect, 3> deadZones(float w, float h) {
    auto sx = [w](float v) { return v / kReferenceWidth * w; };
    auto sy = [h](float v) { return v / kReferenceHeight * h; };
    return {ScreenRect{sx(0), sy(200), sx(290), sy(280)}, ScreenRect{sx(570), sy(340), sx(260), sy(140)},
            ScreenRect{sx(680), sy(200), sx(120), sy(160)}};
}

bool inDeadZone(const std::array<ScreenRect, 3>& zones, const Vec2& platformPos, float screenHeight) {
    // On a 480 high screen a platform y of 100 becomes 380, which puts a point near the left edge
    // inside the first zone.
    Vec2 p = flip(platformPos, screenHeight);
    for (auto& z : zones)
        if (z.contains(p)) return true;
    return false;
}

// Positions are cut to whole pixels before subtracting. A dx of 7 adds 3 to the heading and -7
// takes 3 away, while a single pixel adds nothing; a dy of 30 with divisor 20 adds 1.5 to the
// height.
void drag(float& angleOffsetX, float& heightOffsetY, const Vec2& from, const Vec2& to, float dyDivisor) {
    int dx = static_cast<int>(std::trunc(to.x)) - static_cast<int>(std::trunc(from.x));
    int dy = static_cast<int>(std::trunc(to.y)) - static_cast<int>(std::trunc(from.y));
    angleOffsetX += static_cast<float>(dx / 2);
    heightOffsetY += static_cast<float>(dy) / dyDivisor;
    if (heightOffsetY < 0) heightOffsetY = 0;
    if (heightOffsetY > kMaxHeightOffset) heightOffsetY = kMaxHeightOffset;
}

// From 350 to 10 the raw difference of -340 becomes +20, so half way gives 360. The result is not
// wrapped back into 0..360.
float lerpAngle(float from, float to, float t) {
    float delta = std::fmod(to - from, 360.0f);
    // fmod keeps the sign of its first operand, so a negative remainder is brought into 0..360
    // before the shorter way is chosen.
    if (delta < 0) delta += 360.0f;
    if (delta > 180.0f) delta -= 360.0f;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return from + delta * t;
}

// Heading 0 looks along +Z, so distance 10 puts the camera 10 lower in z; heading 90 puts it 10
// lower in x. The height is an absolute world y that replaces the target's.
Vec3 cameraPosition(const Vec3& targetPos, float headingDegrees, float distance, float height) {
    Quat heading = glm::angleAxis(glm::radians(headingDegrees), Vec3(0, 1, 0));
    Vec3 p = targetPos - heading * Vec3(0, 0, 1) * distance;
    p.y = height;
    return p;
}

Step place(float cameraHeading, float cameraHeight, const Vec3& targetPos, float targetHeading,
           float angleOffset, float heightOffset, float distance, float rotationDamping, float heightDamping,
           float dt) {
    Step s;
    s.wantedRotationAngle = targetHeading + angleOffset;
    s.wantedHeight = targetPos.y + heightOffset;
    // With a camera at 0, a wanted heading of 90, damping 3 and dt 0.02 the fraction is 0.06, so
    // the camera turns 5.4 degrees this frame.
    s.currentRotationAngle = lerpAngle(cameraHeading, s.wantedRotationAngle, fraction(rotationDamping, dt));
    s.currentHeight = cameraHeight + (s.wantedHeight - cameraHeight) * fraction(heightDamping, dt);
    s.currentRotation = glm::angleAxis(glm::radians(s.currentRotationAngle), Vec3(0, 1, 0));
    // Uses the damped heading and height, not the wanted ones, so the camera swings around the
    // target at a constant horizontal distance.
    s.position = cameraPosition(targetPos, s.currentRotationAngle, distance, s.currentHeight);
    return s;
}

Step step(float cameraHeading, float cameraHeight, const Vec3& targetPos, float targetHeading,
          float angleOffset, float heightOffset, float distance, float rotationDamping, float heightDamping,
          float dt) {
    Step s = place(cameraHeading, cameraHeight, targetPos, targetHeading, angleOffset, heightOffset, distance,
                   rotationDamping, heightDamping, dt);
    s.rotation = lookRotation(targetPos - s.position);
    return s;
}

} // namespace follow

void SmoothFollowOld::onStart() {
    platform = static_cast<int>(Application::platform);
    // The zones are worked out once, from the screen size at start.
    auto zones = follow::deadZones(float(Input::screenWidth()), float(Input::screenHeight()));
    rect1 = zones[0];
    rect2 = zones[1];
    rect3 = zones[2];
}

float SmoothFollowOld::getX(float valX) const {
    return valX / follow::kReferenceWidth * float(Input::screenWidth());
}

float SmoothFollowOld::getY(float valY) const {
    return valY / follow::kReferenceHeight * float(Input::screenHeight());
}

void SmoothFollowOld::onUpdate() {
    // height reaches the camera only through SetTarget, which copies it to height_offsetY;
    // onLateUpdate itself does not read it.
    height += 0.01f;
    const std::array<ScreenRect, 3> zones{rect1, rect2, rect3};
    const float screenHeight = float(Input::screenHeight());
    auto reference = [this] { return Vec2(touch1.x, touch2.y); };
    auto setReference = [this](const Vec2& p) { touch1 = touch2 = Vec3(p, 0); };
    // The desktop plays the part of the development machine: it drags with the mouse. Phones
    // (and the phone profiles) drag with one finger.
    if (platform != static_cast<int>(Platform::Desktop)) {
        // Dragging pauses while there are more fingers than one.
        if (Input::touchCount() != 1) return;
        Touch t = Input::getTouch(0);
        if (follow::inDeadZone(zones, t.position, screenHeight)) return;
        switch (t.phase) {
        case TouchPhase::Began: setReference(t.position); break;
        case TouchPhase::Moved:
            follow::drag(angle_offsetX, height_offsetY, reference(), t.position, 20.0f);
            // Moving the reference makes the next step measure only new movement; otherwise the
            // same distance would be added again.
            setReference(t.position);
            // A higher damping makes the camera keep up with the finger; release lowers the
            // rotation damping to 2.
            heightDamping = rotationDamping = 6;
            break;
        case TouchPhase::Ended:
            rotationDamping = 2;
            height = 2;
            break;
        default: break;
        }
        return;
    }
    Vec2 p = Input::mousePosition();
    if (follow::inDeadZone(zones, p, screenHeight)) return;
    // Must precede the held-button branch: on the frame of the press the drag then measures zero
    // instead of the jump from the last drag's end.
    if (Input::getMouseButtonDown(0)) setReference(p);
    if (Input::getMouseButton(0)) {
        follow::drag(angle_offsetX, height_offsetY, reference(), p, -20.0f);
        setReference(p);
        heightDamping = rotationDamping = 6;
    }
    if (Input::getMouseButtonUp(0)) {
        rotationDamping = 2;
        height = 2;
    }
}

void SmoothFollowOld::SetTarget(Handle<SceneObject> obj) {
    target = obj;
    angle_offsetX = 0;
    height_offsetY = height;
}

void SmoothFollowOld::onLateUpdate() {
    // Searched every frame, so the camera moves over when another train carries the anchor. This
    // also replaces whatever SetTarget stored in target, leaving its offset reset as the lasting
    // effect.
    SceneObject* anchor = SceneObject::findWithTag(names::CameraAnchorTag);
    tempObj = anchor ? anchor->handle() : Handle<SceneObject>();
    target = tempObj;
    if (!anchor) return;
    Transform& me = transform();
    const Transform& t = anchor->transform();
    // The camera turns to the target itself below, so the step's own look rotation is not needed.
    auto s = follow::place(eulerYFromQuat(me.rotation()), me.position().y, t.position(),
                           eulerYFromQuat(t.rotation()), angle_offsetX, height_offsetY, distance,
                           rotationDamping, heightDamping, Time::deltaTime);
    wantedRotationAngle = s.wantedRotationAngle;
    wantedHeight = s.wantedHeight;
    currentRotationAngle = s.currentRotationAngle;
    currentHeight = s.currentHeight;
    currentRotation = s.currentRotation;
    // The position comes first because lookAt aims from where the camera stands.
    me.setPosition(s.position);
    me.lookAt(t.position());
}

void SmoothFollow::onStart() {
    SceneObject* anchor = SceneObject::findWithTag(names::CameraAnchorTag);
    target = anchor ? anchor->handle() : Handle<SceneObject>();
}

void SmoothFollow::onLateUpdate() {
    SceneObject* anchor = target.get();
    // With no anchor the camera stays where it is.
    if (!anchor) return;
    Transform& me = transform();
    const Transform& t = anchor->transform();
    auto s = follow::place(eulerYFromQuat(me.rotation()), me.position().y, t.position(),
                           eulerYFromQuat(t.rotation()), 0, height, distance, rotationDamping, heightDamping,
                           Time::deltaTime);
    me.setPosition(s.position);
    me.lookAt(t.position());
}

} // namespace ws
