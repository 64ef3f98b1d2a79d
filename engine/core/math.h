#pragma once
// Math types the whole game uses. Rotations are quaternions; Euler angles are degrees, applied
// Z, then X, then Y (roll, pitch, yaw) as a level designer expects for a Y-up world.
#define GLM_FORCE_XYZW_ONLY
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

#include <cmath>

namespace ws {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
};

inline Quat quatFromEuler(const Vec3& degrees) {
    Vec3 r = glm::radians(degrees);
    Quat qy = glm::angleAxis(r.y, Vec3(0, 1, 0));
    Quat qx = glm::angleAxis(r.x, Vec3(1, 0, 0));
    Quat qz = glm::angleAxis(r.z, Vec3(0, 0, 1));
    return qy * qx * qz;
}

Vec3 eulerFromQuat(const Quat& q);   // degrees, each in [0, 360)
float eulerYFromQuat(const Quat& q); // eulerFromQuat(q).y, bit for bit, without the other two
// An angle in degrees into [0, 360), as the Euler angles above give them (just under 360 reads 0).
// Angles within a turn either way (those of asin and atan2) need no fmod and get none.
inline float wrapTurn(float d) {
    if (!(std::abs(d) < 360.0f)) d = std::fmod(d, 360.0f);
    if (d < 0) d += 360.0f;
    if (d >= 360.0f - 1e-4f) d = 0;
    return d;
}

inline Quat lookRotation(const Vec3& forward, const Vec3& up = Vec3(0, 1, 0)) {
    Vec3 f = glm::length(forward) > 1e-6f ? glm::normalize(forward) : Vec3(0, 0, 1);
    Vec3 u = std::abs(glm::dot(f, glm::normalize(up))) > 0.9999f ? Vec3(0, 0, 1) : up;
    // Forward is +Z in this engine.
    Vec3 r = glm::normalize(glm::cross(u, f));
    Vec3 uu = glm::cross(f, r);
    glm::mat3 m(r, uu, f);
    return glm::normalize(glm::quat_cast(m));
}

// Rotates from `from` towards `to` by at most maxDegrees.
Quat rotateTowards(const Quat& from, const Quat& to, float maxDegrees);
float angleBetween(const Quat& a, const Quat& b); // degrees

inline float moveTowards(float current, float target, float maxDelta) {
    if (std::abs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}
inline Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
    Vec3 d = target - current;
    float len = glm::length(d);
    if (len <= maxDelta || len < 1e-9f) return target;
    return current + d / len * maxDelta;
}

} // namespace ws
