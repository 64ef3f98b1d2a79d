#pragma once
// Rectangles of UI widgets. A widget's rectangle is laid out inside its parent's: the anchors
// pick a part of the parent (0..1 on each axis), the pivot is the widget's own reference point,
// anchoredPosition moves the pivot from the anchors, and sizeDelta is the size beyond the anchored
// span. Units are canvas units (the 800 x 480 reference, scaled to the screen by the Canvas);
// y grows upwards and the origin is the bottom-left, as for screen positions.
//
// The object's Transform localScale (x, y) scales a widget and its children around its pivot;
// its position and rotation are not used by UI layout.
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace ws {

class Canvas;

struct UiRect {
    float x = 0, y = 0, width = 0, height = 0;

    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    Vec2 size() const { return {width, height}; }
    // Half-open on the far edges, so neighbouring widgets never both contain a point.
    bool contains(Vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    UiRect intersect(const UiRect& o) const;
    static UiRect fromMinMax(Vec2 mn, Vec2 mx) { return {mn.x, mn.y, mx.x - mn.x, mx.y - mn.y}; }
    bool operator==(const UiRect&) const = default;
};

// Where a widget sits: its rectangle in its parent's local canvas units, and the mapping of those
// units to screen pixels (screen = local * scale + offset).
struct UiFrame {
    UiRect local;
    Vec2 scale{1, 1};
    Vec2 offset{0, 0};
    UiRect toScreen(const UiRect& r) const {
        return {r.x * scale.x + offset.x, r.y * scale.y + offset.y, r.width * scale.x, r.height * scale.y};
    }
    Vec2 toScreen(Vec2 p) const { return p * scale + offset; }
    Vec2 toLocal(Vec2 screen) const { return (screen - offset) / scale; }
    UiRect screen() const { return toScreen(local); }
};

class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};

    // Rectangle in screen pixels (origin bottom-left), computed from the current values up the
    // parent chain.
    UiRect screenRect() const;
    // Rectangle in canvas units, in its parent's local space.
    UiRect rect() const;
    // Screen pixels per canvas unit on each axis (canvas scale times the transforms' scales).
    Vec2 pixelsPerUnit() const;
    // The pivot in screen pixels; setting it moves anchoredPosition so the pivot lands there.
    Vec2 position() const;
    void setPosition(Vec2 screenPixels);
    // Moves the widget by a distance in screen pixels (a drag delta).
    void translateScreen(Vec2 deltaPixels);

    // Edges relative to the anchors, in canvas units.
    Vec2 offsetMin() const { return anchoredPosition - sizeDelta * pivot; }
    Vec2 offsetMax() const { return anchoredPosition + sizeDelta * (Vec2(1, 1) - pivot); }
    void setOffsets(Vec2 offMin, Vec2 offMax);
    // Stretches over the whole parent.
    void fillParent();

    // The root canvas this widget belongs to, or nullptr.
    Canvas* canvas() const;
    UiFrame frame() const;
};

// Lays out one object inside its parent's frame. Objects without a RectTransform fill their parent.
UiFrame layoutChild(const SceneObject& obj, const UiFrame& parent);
UiFrame layoutChild(const SceneObject& obj, const RectTransform* rt, const UiFrame& parent);
// The frame of the screen for a root canvas (or for widgets outside any canvas).
UiFrame screenFrame(const Canvas* canvas);

} // namespace ws
