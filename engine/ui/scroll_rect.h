#pragma once
// A scroll area: dragging (or the mouse wheel) moves `content` inside `viewport` (its own
// rectangle when unset), kept so the content covers the viewport; content smaller than the
// viewport stays at its top. Children are clipped to the viewport.
#include "engine/core/object.h"
#include "engine/ui/rect_transform.h"

namespace ws {

class ScrollRect : public Behaviour {
public:
    Handle<RectTransform> content;
    Handle<RectTransform> viewport;
    bool horizontal = false;
    bool vertical = true;
    float scrollSensitivity = 20; // canvas units per wheel step

    // 0 shows the bottom of the content, 1 its top.
    float verticalNormalizedPosition() const;
    void setVerticalNormalizedPosition(float n);
    // 0 shows the left edge of the content, 1 its right edge.
    float horizontalNormalizedPosition() const;
    void setHorizontalNormalizedPosition(float n);
    // Moves the content by a distance in screen pixels, then clamps.
    void scrollBy(Vec2 deltaPixels);
    void clampContent();
    // The rectangle that clips the children, in screen pixels.
    UiRect viewportScreenRect() const;

    void onDrag(const PointerEvent& e) override;
    void onLateUpdate() override { clampContent(); }
};

} // namespace ws
