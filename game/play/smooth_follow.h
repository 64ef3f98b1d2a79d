#pragma once
// The driving camera: stays behind and above the object tagged "cam" (the anchor on the active
// train) and turns with it, lagging smoothly. `SmoothFollowOld` lets the player swing it around
// and raise or lower it by dragging outside the driving controls; `SmoothFollow` is fixed.
#include "engine/core/object.h"

#include <array>

namespace ws {

// A screen rectangle in pixels, origin top-left: contains left <= x < left + width, likewise y.
struct ScreenRect {
    float x = 0, y = 0, width = 0, height = 0;
    bool contains(const Vec2& p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
};

class SmoothFollowOld : public Behaviour {
public:
    Handle<SceneObject> target;
    float distance = 10;
    float height = 5;
    float heightDamping = 2;
    float rotationDamping = 3;
    float wantedRotationAngle = 0;
    float wantedHeight = 0;
    Quat currentRotation{1, 0, 0, 0};
    float currentRotationAngle = 0;
    float currentHeight = 0;
    float angle_offsetX = 0;
    float height_offsetY = 0;
    Handle<SceneObject> tempObj;
    Vec3 touch1{0, 0, 0};
    Vec3 touch2{0, 0, 0};
    int platform = 0;
    ScreenRect rect1, rect2, rect3;

    void onStart() override;
    void onUpdate() override;
    void onLateUpdate() override;

    void SetTarget(Handle<SceneObject> obj);
    float getX(float valX) const;
    float getY(float valY) const;
};

class SmoothFollow : public Behaviour {
public:
    Handle<SceneObject> target;
    float distance = 10;
    float height = 5;
    float heightDamping = 2;
    float rotationDamping = 3;

    void onStart() override;
    void onLateUpdate() override;
};

// The camera's arithmetic, free of scene objects.
namespace follow {

inline constexpr float kReferenceWidth = 800;
inline constexpr float kReferenceHeight = 480;
inline constexpr float kMaxHeightOffset = 4.5f;

// The three drag dead zones on the real screen (reference 800 × 480, origin top-left).
std::array<ScreenRect, 3> deadZones(float screenWidth, float screenHeight);
// A platform position (origin bottom-left) turned to the dead zones' top-left origin.
inline Vec2 flip(const Vec2& p, float screenHeight) { return {p.x, screenHeight - p.y}; }
bool inDeadZone(const std::array<ScreenRect, 3>& zones, const Vec2& platformPos, float screenHeight);

// One drag step from the reference position `from` to `to` (both origin bottom-left): the heading
// offset gains whole dx / 2 (integer division), the height offset dy / dyDivisor, clamped 0..4.5.
// Touches raise the camera when dragging up (divisor 20); the mouse lowers it (divisor -20).
void drag(float& angleOffsetX, float& heightOffsetY, const Vec2& from, const Vec2& to, float dyDivisor);

// Angle interpolation along the shorter way around, t clamped to 0..1 (degrees).
float lerpAngle(float from, float to, float t);
// The fraction of the remaining way the camera takes in a frame.
inline float fraction(float damping, float dt) {
    float f = damping * dt;
    return f < 0 ? 0 : f > 1 ? 1 : f;
}
// Where the camera stands: `distance` behind the target along the heading, at `height`.
Vec3 cameraPosition(const Vec3& targetPos, float headingDegrees, float distance, float height);

// One follow step: from the camera's heading and height toward the target's heading plus
// `angleOffset` and the target's height plus `heightOffset`.
struct Step {
    float wantedRotationAngle, wantedHeight;
    float currentRotationAngle, currentHeight; // after damping
    Quat currentRotation;
    Vec3 position;
    Quat rotation{1, 0, 0, 0}; // looking at the target (`step` only)
};
// One frame's follow: the damped heading and height and the camera's place (no look rotation).
Step place(float cameraHeading, float cameraHeight, const Vec3& targetPos, float targetHeading,
           float angleOffset, float heightOffset, float distance, float rotationDamping, float heightDamping,
           float dt);
// The same, with the rotation that looks from that place at the target.
Step step(float cameraHeading, float cameraHeight, const Vec3& targetPos, float targetHeading,
          float angleOffset, float heightOffset, float distance, float rotationDamping, float heightDamping,
          float dt);

} // namespace follow

} // namespace ws
