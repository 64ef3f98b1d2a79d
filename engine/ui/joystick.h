#pragma once
// An on-screen stick: pressing and dragging inside it pushes the handle from the centre and feeds
// the named input axes with -1..1 (the handle's offset over the stick's radius); releasing
// centres it and the axes return to 0.
#include "engine/core/object.h"

#include <string>

namespace ws {

class RectTransform;

class Joystick : public Behaviour {
public:
    std::string horizontalAxis = "Horizontal";
    std::string verticalAxis = "Vertical";
    Handle<RectTransform> handle;
    float handleRange = 1; // how far the handle travels, in stick radii
    float deadZone = 0;    // values within it read 0

    Vec2 direction() const { return value_; }
    float Horizontal() const { return value_.x; }
    float Vertical() const { return value_.y; }

    void onPointerDown(const PointerEvent& e) override;
    void onDrag(const PointerEvent& e) override;
    void onPointerUp(const PointerEvent& e) override;
    void onDisable() override;

private:
    void moveTo(Vec2 screen);
    void publish();
    std::string source() const;
    Vec2 value_{0, 0};
};

} // namespace ws
