#include "engine/core/math.h"

#include <algorithm>
#include <cmath>

namespace ws {

namespace {

// The rotation matrix of a quaternion taken as a unit one, and the sine of its x angle.
struct EulerBasis {
    glm::mat3 m;
    float sx;
    explicit EulerBasis(const Quat& q) : m(glm::mat3_cast(glm::normalize(q))) {
        sx = std::clamp(-m[2][1], -1.0f, 1.0f);
    }
    bool gimbal() const { return !(std::abs(sx) < 0.9999f); }
    // The y angle in radians (what is left of it when the x angle locks it to z).
    float y() const { return gimbal() ? std::atan2(-m[0][2], m[0][0]) : std::atan2(m[2][0], m[2][2]); }
};

} // namespace

Vec3 eulerFromQuat(const Quat& q) {
    // Inverse of yaw * pitch * roll (Y, X, Z).
    const EulerBasis b(q);
    float x = std::asin(b.sx);
    float y = b.y();
    float z = b.gimbal() ? 0.0f : std::atan2(b.m[0][1], b.m[1][1]);
    return {wrapTurn(glm::degrees(x)), wrapTurn(glm::degrees(y)), wrapTurn(glm::degrees(z))};
}

float eulerYFromQuat(const Quat& q) { return wrapTurn(glm::degrees(EulerBasis(q).y())); }

float angleBetween(const Quat& a, const Quat& b) {
    float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    return glm::degrees(2.0f * std::acos(d));
}

Quat rotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
    float angle = angleBetween(from, to);
    if (angle < 1e-4f) return to;
    float t = std::min(1.0f, maxDegrees / angle);
    return glm::normalize(glm::slerp(from, to, t));
}

} // namespace ws
