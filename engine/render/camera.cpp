/*
 * Registers cameras with the renderer while they are enabled and converts between world and screen
 * points. The viewport rectangle and the screen size give the aspect, which shapes the projection.
 * worldToScreenPoint applies view, projection and viewport in that order, and screenPointToRay
 * undoes the same steps, so a change to one needs the matching change in the other.
 */
#include "engine/render/camera.h"

#include "engine/core/engine.h"
#include "engine/platform/screen.h"
#include "engine/render/render_module.h"

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

namespace ws {

bool Converter<ViewportRect>::fromJson(const nlohmann::json& j, ViewportRect& v, ResolveContext& ctx) {
    auto num = [&](const nlohmann::json& x, float& out) {
        if (!x.is_number()) return false;
        out = x.get<float>();
        return true;
    };
    // Parsed into a local first, so a failed read leaves v untouched. Keys left out of an object
    // keep the full-screen values: {"w": 0.5} is the left half.
    ViewportRect r;
    bool ok = false;
    if (j.is_array() && j.size() == 4)
        ok = num(j[0], r.x) && num(j[1], r.y) && num(j[2], r.w) && num(j[3], r.h);
    else if (j.is_object())
        ok = num(j.value("x", nlohmann::json(0)), r.x) && num(j.value("y", nlohmann::json(0)), r.y) &&
             num(j.value("w", nlohmann::json(1)), r.w) && num(j.value("h", nlohmann::json(1)), r.h);
    if (!ok) return ctx.fail("expected a viewport [x, y, w, h]");
    v = r;
    return true;
}

namespace {
RenderModule* renderer() { return Engine::exists() ? Engine::get().module<RenderModule>() : nullptr; }
} // namespace

void Camera::onEnable() {
    if (auto* r = renderer()) r->add(*this);
}
void Camera::onDisable() {
    if (auto* r = renderer()) r->remove(*this);
}
void Camera::onDestroy() { onDisable(); }

Camera* Camera::main() {
    for (SceneObject* o : SceneObject::findAllWithTag("MainCamera"))
        if (auto* c = o->getComponent<Camera>(); c && c->isActiveAndEnabled()) return c;
    Camera* found = nullptr;
    if (!Engine::exists()) return nullptr;
    Engine::get().forEachObject([&](SceneObject& o) {
        if (found || !o.activeInHierarchy()) return;
        if (auto* c = o.getComponent<Camera>(); c && c->enabled()) found = c;
    });
    return found;
}

// At least one pixel, so aspect() has no zero divisor when the viewport or the screen has no size.
float Camera::pixelWidth() const { return std::max(rect.w * float(Screen::width()), 1.0f); }
float Camera::pixelHeight() const { return std::max(rect.h * float(Screen::height()), 1.0f); }
float Camera::aspect() const { return pixelWidth() / pixelHeight(); }

Mat4 Camera::viewMatrix() const {
    const Transform& t = transform();
    Vec3 p = t.position();
    Quat q = t.rotation();
    // Forward is +Z and right is +X: a left-handed view, so the picture is not mirrored.
    return glm::lookAtLH(p, p + q * Vec3(0, 0, 1), q * Vec3(0, 1, 0));
}

Mat4 Camera::projectionMatrix(float a, float farLimit) const {
    // Far is kept beyond near, since equal planes would divide by zero in the projection. A
    // farLimit of 80 turns the range 0.3 to 1000 into 0.3 to 80.
    float n = std::max(nearClipPlane, 1e-4f), f = std::max(std::min(farClipPlane, farLimit), n + 1e-3f);
    if (orthographic) {
        float h = orthographicSize, w = orthographicSize * a;
        return glm::orthoLH_NO(-w, w, -h, h, n, f);
    }
    return glm::perspectiveLH_NO(glm::radians(glm::clamp(fieldOfView, 1.0f, 179.0f)), a, n, f);
}

Vec3 Camera::worldToScreenPoint(const Vec3& world) const {
    Vec4 eye = viewMatrix() * Vec4(world, 1);
    Vec4 clip = projectionMatrix() * eye;
    // The sign of w survives, so in a perspective view a point behind the camera lands mirrored;
    // check that z is positive before using x and y.
    float w = std::abs(clip.w) > 1e-9f ? clip.w : 1e-9f;
    Vec2 ndc{clip.x / w, clip.y / w};
    // On a screen 1280 pixels wide, a viewport with x 0.5 and w 0.5 puts ndc.x 0 at (0.5 + 0.5 *
    // 0.5) * 1280 = 960.
    float x = (rect.x + (ndc.x * 0.5f + 0.5f) * rect.w) * float(Screen::width());
    float y = (rect.y + (ndc.y * 0.5f + 0.5f) * rect.h) * float(Screen::height());
    return {x, y, eye.z};
}

ScreenRay Camera::screenPointToRay(const Vec2& screen) const {
    float nx = ((screen.x / float(Screen::width())) - rect.x) / std::max(rect.w, 1e-6f) * 2 - 1;
    float ny = ((screen.y / float(Screen::height())) - rect.y) / std::max(rect.h, 1e-6f) * 2 - 1;
    Mat4 inv = glm::inverse(projectionMatrix() * viewMatrix());
    // Depths -1 and 1 are the near and far planes, matching the _NO projections. The ray therefore
    // starts on the near plane, and orthographic views get parallel rays.
    Vec4 a = inv * Vec4(nx, ny, -1, 1), b = inv * Vec4(nx, ny, 1, 1);
    Vec3 pa = Vec3(a) / a.w, pb = Vec3(b) / b.w;
    return {pa, glm::normalize(pb - pa)};
}

} // namespace ws
