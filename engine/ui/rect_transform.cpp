/*
 * Works out where widgets sit on screen. A frame is built from the top down: screenFrame gives the
 * outermost one, and layoutChild derives each child's rectangle and scale from its parent's. The
 * RectTransform getters recompute the whole chain on each call, so a changed field takes effect at
 * once and nothing needs invalidating.
 */
#include "engine/ui/rect_transform.h"

#include "engine/input/input.h"
#include "engine/ui/canvas.h"

#include <algorithm>

namespace ws {

UiRect UiRect::intersect(const UiRect& o) const {
    Vec2 mn = glm::max(min(), o.min());
    Vec2 mx = glm::min(max(), o.max());
    // Rectangles that do not meet give zero size instead of a negative one: spans 0..10 and 20..30
    // yield x 20, width 0.
    mx = glm::max(mx, mn);
    return fromMinMax(mn, mx);
}

UiFrame screenFrame(const Canvas* canvas) {
    float s = canvas ? canvas->scale() : 1.0f;
    Vec2 screen = Input::screenSize();
    UiFrame f;
    // Dividing by the scale gives canvas units: a 1600 x 960 screen at scale 2 is 800 x 480.
    f.local = {0, 0, screen.x / s, screen.y / s};
    f.scale = Vec2(s, s);
    f.offset = Vec2(0, 0);
    return f;
}

UiFrame layoutChild(const SceneObject& obj, const UiFrame& parent) {
    return layoutChild(obj, obj.getComponent<RectTransform>(), parent);
}

UiFrame layoutChild(const SceneObject& obj, const RectTransform* rt, const UiFrame& parent) {
    if (!rt) return parent;
    const UiRect& p = parent.local;
    Vec2 aMin = p.min() + rt->anchorMin * p.size();
    Vec2 aMax = p.min() + rt->anchorMax * p.size();
    Vec2 size = (aMax - aMin) + rt->sizeDelta;
    // With a parent of 800 x 480 at the origin and the default fields, the pivot lands at (400,
    // 240) and the corner at (350, 190).
    Vec2 pivotPos = aMin + (aMax - aMin) * rt->pivot + rt->anchoredPosition;
    Vec2 mn = pivotPos - size * rt->pivot;
    Vec2 s(obj.transform().localScale().x, obj.transform().localScale().y);
    UiFrame f;
    f.local = {mn.x, mn.y, size.x, size.y};
    f.scale = parent.scale * s;
    // Chosen so the pivot maps to the same pixel as in the parent's frame. With parent scale 2, s
    // 0.5 and pivot 400, the offset is 400, and 400 * 1 + 400 equals 400 * 2.
    f.offset = parent.offset + parent.scale * pivotPos * (Vec2(1, 1) - s);
    return f;
}

namespace {
UiFrame frameOf(const SceneObject& o) {
    // An enabled root canvas ends the climb and takes the screen's frame; its own RectTransform
    // plays no part.
    if (auto* c = o.getComponent<Canvas>(); c && c->enabled() && c->isRoot()) return screenFrame(c);
    if (!o.parent()) return layoutChild(o, screenFrame(nullptr));
    return layoutChild(o, frameOf(*o.parent()));
}
UiFrame parentFrameOf(const SceneObject& o) {
    if (auto* c = o.getComponent<Canvas>(); c && c->enabled() && c->isRoot()) return screenFrame(c);
    return o.parent() ? frameOf(*o.parent()) : screenFrame(nullptr);
}
} // namespace

UiFrame RectTransform::frame() const { return frameOf(object()); }
UiRect RectTransform::screenRect() const { return frame().screen(); }
UiRect RectTransform::rect() const { return frame().local; }
Vec2 RectTransform::pixelsPerUnit() const { return frame().scale; }

Vec2 RectTransform::position() const {
    UiFrame f = frame();
    return f.toScreen(f.local.min() + f.local.size() * pivot);
}

void RectTransform::setPosition(Vec2 screenPixels) { translateScreen(screenPixels - position()); }

void RectTransform::translateScreen(Vec2 deltaPixels) {
    UiFrame pf = parentFrameOf(object());
    // anchoredPosition is in the parent's units, so the widget's own localScale must stay out of
    // this: 30 pixels under a parent scale of 2 are 15 units.
    anchoredPosition += deltaPixels / pf.scale;
}

void RectTransform::setOffsets(Vec2 offMin, Vec2 offMax) {
    sizeDelta = offMax - offMin;
    // Inverse of offsetMin() and offsetMax(): offsets (10, 10) and (-10, -10) give sizeDelta (-20,
    // -20), an inset of 10 on each side.
    anchoredPosition = offMin + sizeDelta * pivot;
}

void RectTransform::fillParent() {
    anchorMin = Vec2(0, 0);
    anchorMax = Vec2(1, 1);
    anchoredPosition = Vec2(0, 0);
    sizeDelta = Vec2(0, 0);
}

Canvas* RectTransform::canvas() const {
    Canvas* root = nullptr;
    // Keeps climbing after a match, so the outermost enabled canvas wins over nested ones.
    for (const SceneObject* o = &object(); o; o = o->parent())
        if (auto* c = o->getComponent<Canvas>(); c && c->enabled()) root = c;
    return root;
}

} // namespace ws
