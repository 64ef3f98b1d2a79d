/*
 * Scrolls a content widget behind a viewport by moving its anchored position. Drags go through
 * scrollBy, which moves first and then lets clampContent pull the content back over the viewport.
 * All the arithmetic is in screen pixels, so content and viewport may have different scales. The
 * normalized positions are derived from the two rectangles on each call, not stored.
 */
#include "engine/ui/scroll_rect.h"

#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"

#include <algorithm>

namespace ws {

UiRect ScrollRect::viewportScreenRect() const {
    if (auto* v = viewport.get()) return v->screenRect();
    if (auto* rt = getComponent<RectTransform>()) return rt->screenRect();
    return screenFrame(nullptr).screen();
}

namespace {
// How far the content must move on one axis to cover the viewport (or sit at its start edge
// when it is the smaller one). `topFirst` aligns small content to the far edge (the top).
float correction(float cMin, float cSize, float vMin, float vSize, bool topFirst) {
    float cMax = cMin + cSize, vMax = vMin + vSize;
    // Content that fits is pinned to one edge, so it cannot be dragged about.
    if (cSize <= vSize) return topFirst ? vMax - cMax : vMin - cMin;
    // For a viewport 0..200 and content 300 long, content at -150 ends at 150 and moves by 50;
    // content at 20 moves by -20; content at -50 already covers the viewport and stays.
    if (cMax < vMax) return vMax - cMax;
    if (cMin > vMin) return vMin - cMin;
    return 0;
}
} // namespace

void ScrollRect::clampContent() {
    auto* c = content.get();
    if (!c) return;
    UiRect cr = c->screenRect(), vr = viewportScreenRect();
    Vec2 d(0, 0);
    if (horizontal) d.x = correction(cr.x, cr.width, vr.x, vr.width, false);
    if (vertical) d.y = correction(cr.y, cr.height, vr.y, vr.height, true);
    if (d.x != 0 || d.y != 0) c->translateScreen(d);
}

void ScrollRect::scrollBy(Vec2 deltaPixels) {
    auto* c = content.get();
    if (!c) return;
    if (!horizontal) deltaPixels.x = 0;
    if (!vertical) deltaPixels.y = 0;
    c->translateScreen(deltaPixels);
    clampContent();
}

void ScrollRect::onDrag(const PointerEvent& e) { scrollBy(e.delta); }

float ScrollRect::verticalNormalizedPosition() const {
    auto* c = content.get();
    if (!c) return 0;
    UiRect cr = c->screenRect(), vr = viewportScreenRect();
    float range = cr.height - vr.height;
    // Content that fits has no range to divide by, so the answer is just 0 or 1: 1 when it reaches
    // below the viewport's bottom.
    if (range <= 0) return vr.y > cr.y ? 1.0f : 0.0f;
    // 0 shows the bottom of the content and 1 the top. With content 300 high at y -50 and a
    // viewport 100 high at 0, this is 50 / 200 = 0.25.
    return std::clamp((vr.y - cr.y) / range, 0.0f, 1.0f);
}

void ScrollRect::setVerticalNormalizedPosition(float n) {
    auto* c = content.get();
    if (!c) return;
    UiRect cr = c->screenRect(), vr = viewportScreenRect();
    float range = cr.height - vr.height;
    if (range <= 0) return;
    // Inverse of the getter: 0.25 with a range of 200 puts the content 50 pixels below the
    // viewport's bottom edge. As n is clamped, the content still covers the viewport and
    // clampContent is not needed.
    float wantY = vr.y - std::clamp(n, 0.0f, 1.0f) * range;
    c->translateScreen(Vec2(0, wantY - cr.y));
}

float ScrollRect::horizontalNormalizedPosition() const {
    auto* c = content.get();
    if (!c) return 0;
    UiRect cr = c->screenRect(), vr = viewportScreenRect();
    float range = cr.width - vr.width;
    if (range <= 0) return vr.x > cr.x ? 1.0f : 0.0f;
    // Here 0 shows the content's left edge and 1 its right edge.
    return std::clamp((vr.x - cr.x) / range, 0.0f, 1.0f);
}

void ScrollRect::setHorizontalNormalizedPosition(float n) {
    auto* c = content.get();
    if (!c) return;
    UiRect cr = c->screenRect(), vr = viewportScreenRect();
    float range = cr.width - vr.width;
    if (range <= 0) return;
    float wantX = vr.x - std::clamp(n, 0.0f, 1.0f) * range;
    c->translateScreen(Vec2(wantX - cr.x, 0));
}

} // namespace ws
