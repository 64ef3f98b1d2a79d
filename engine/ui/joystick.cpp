/*
 * Turns presses and drags into two input axes: moveTo sets value_ and the handle, then publishes;
 * release publishes zero, and disabling withdraws the source.
 */
#include "engine/ui/joystick.h"

#include "engine/input/input.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"

#include <fmt/format.h>

#include <algorithm>

namespace ws {

// The object's address keeps joysticks on the same axis apart and lets onDisable clear only its
// own values.
std::string Joystick::source() const { return fmt::format("joystick:{}", static_cast<const void*>(this)); }

void Joystick::moveTo(Vec2 screen) {
    auto* rt = getComponent<RectTransform>();
    if (!rt) return;
    UiRect r = rt->screenRect();
    float radius = 0.5f * std::min(r.width, r.height) * std::max(handleRange, 1e-3f);
    if (radius <= 0) return;
    // Measured in handle travel: at radius 50, a pointer 100 pixels to the right gives (2, 0), cut
    // to (1, 0).
    Vec2 d = (screen - r.center()) / radius;
    float len = glm::length(d);
    if (len > 1) d /= len;
    value_ = glm::length(d) <= deadZone ? Vec2(0, 0) : d;
    // Uses d, not value_, so the handle follows the pointer even inside the dead zone.
    if (auto* h = handle.get()) h->setPosition(r.center() + d * radius);
    publish();
}

void Joystick::publish() {
    Input::setAxis(horizontalAxis, value_.x, source());
    Input::setAxis(verticalAxis, value_.y, source());
}

void Joystick::onPointerDown(const PointerEvent& e) { moveTo(e.position); }
void Joystick::onDrag(const PointerEvent& e) { moveTo(e.position); }

void Joystick::onPointerUp(const PointerEvent&) {
    value_ = Vec2(0, 0);
    if (auto* rt = getComponent<RectTransform>())
        if (auto* h = handle.get()) h->setPosition(rt->screenRect().center());
    publish();
}

void Joystick::onDisable() {
    value_ = Vec2(0, 0);
    Input::clearAxisSource(source());
}

} // namespace ws
