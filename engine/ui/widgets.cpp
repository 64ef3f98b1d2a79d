// Buttons, toggles and sliders.
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"

#include <algorithm>
#include <cmath>

namespace ws {

// ---- Selectable -------------------------------------------------------------------------------

bool Selectable::isInteractable() const {
    if (!interactable) return false;
    // Starts at the widget's own object, so a group beside it counts too. A single enabled group
    // that is switched off blocks the widget, and a nearer group that is on cannot override it.
    for (const SceneObject* o = &object(); o; o = o->parent())
        for (auto& c : o->components())
            if (auto* g = componentAs<CanvasGroup>(c.get());
                g && !g->isDestroyed() && g->enabled() && !g->interactable)
                return false;
    return true;
}

Color Selectable::tint() const {
    // Tested before pressed_, so a widget switched off while held shows as disabled at once.
    if (!isInteractable()) return disabledColor;
    return pressed_ ? pressedColor : normalColor;
}

void Selectable::onPointerDown(const PointerEvent& e) {
    if (e.button == 0 && isInteractable()) pressed_ = true;
}

void Selectable::onPointerUp(const PointerEvent& e) {
    // Does not ask whether the widget is interactable, so one switched off while held is still
    // released.
    if (e.button == 0) pressed_ = false;
}

// ---- Button -----------------------------------------------------------------------------------

void Button::click() {
    if (!isActiveAndEnabled() || !isInteractable()) return;
    invokeAll(onClick);
    // Iterates over a copy, because a listener may add another and so reallocate the vector. The
    // added one first runs on the next click.
    auto copy = listeners_;
    for (auto& fn : copy) fn();
}

void Button::onPointerClick(const PointerEvent& e) {
    if (e.button == 0) click();
}

// ---- Toggle -----------------------------------------------------------------------------------

void Toggle::setIsOnWithoutNotify(bool on) {
    isOn_ = on;
    syncGraphic();
}

void Toggle::setIsOn(bool on) {
    // Also ends feedback loops: two toggles that set each other stop once the state is already
    // equal, since it is stored before anyone is notified.
    if (on == isOn_) return;
    setIsOnWithoutNotify(on);
    nlohmann::json arg = on;
    invokeAll(onValueChanged, &arg);
    auto copy = listeners_;
    for (auto& fn : copy) fn(on);
}

void Toggle::onPointerClick(const PointerEvent& e) {
    if (e.button != 0 || !isActiveAndEnabled() || !isInteractable()) return;
    setIsOn(!isOn_);
}

void Toggle::syncGraphic() {
    // Skips setActive when the graphic's own flag already agrees.
    if (auto* g = graphic.get(); g && g->activeSelf() != isOn_) g->setActive(isOn_);
}

// ---- Slider -----------------------------------------------------------------------------------

float Slider::clampValue(float v) const {
    // Sorted because minValue may exceed maxValue, and std::clamp requires lo <= hi.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    // Rounding can leave the range, so the result is clamped to the whole numbers inside it: with
    // 0.5 to 3.7, a value of 3.7 rounds to 4 and becomes 3.
    if (wholeNumbers) v = std::clamp(std::round(v), std::ceil(lo), std::floor(hi));
    return v;
}

void Slider::setValueWithoutNotify(float v) {
    if (!std::isfinite(v)) return;
    value_ = clampValue(v);
    updateVisuals();
}

void Slider::setValue(float v) {
    // NaN would pass through the clamp and, never comparing equal, notify on every call.
    if (!std::isfinite(v)) return;
    float nv = clampValue(v);
    // Compared after clamping, so dragging on beyond the end of the track does not notify again.
    if (nv == value_) return;
    value_ = nv;
    updateVisuals();
    nlohmann::json arg = value_;
    invokeAll(onValueChanged, &arg);
    auto copy = listeners_;
    for (auto& fn : copy) fn(value_);
}

float Slider::normalizedValue() const {
    if (maxValue == minValue) return 0;
    // Holds for a descending range too: from 10 to 0, the value 4 gives -6 / -10 = 0.6.
    return std::clamp((value_ - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::setNormalizedValue(float n) {
    if (!std::isfinite(n)) return;
    setValue(minValue + std::clamp(n, 0.0f, 1.0f) * (maxValue - minValue));
}

namespace {
bool reversed(SliderDirection d) {
    return d == SliderDirection::RightToLeft || d == SliderDirection::TopToBottom;
}
int axisOf(SliderDirection d) {
    return d == SliderDirection::LeftToRight || d == SliderDirection::RightToLeft ? 0 : 1;
}

// The area the handle or fill travels in: their parent, else the slider itself.
UiRect trackRect(const Slider& s) {
    // Uses the parent because updateVisuals moves the part itself with the value; measuring
    // against the part would shift the scale during a drag.
    for (RectTransform* part : {s.handleRect.get(), s.fillRect.get()}) {
        if (!part || !part->object().parent()) continue;
        if (auto* prt = part->object().parent()->getComponent<RectTransform>()) return prt->screenRect();
    }
    if (auto* rt = s.getComponent<RectTransform>()) return rt->screenRect();
    return {};
}
} // namespace

void Slider::setValueFromScreen(Vec2 position) {
    UiRect r = trackRect(*this);
    int a = axisOf(direction);
    float len = a == 0 ? r.width : r.height;
    if (len <= 0) return;
    // On a track from x = 100 with width 200, a press at 150 gives 0.25, or 0.75 when reversed.
    float n = ((a == 0 ? position.x - r.x : position.y - r.y)) / len;
    n = std::clamp(n, 0.0f, 1.0f);
    if (reversed(direction)) n = 1 - n;
    setNormalizedValue(n);
}

void Slider::onPointerDown(const PointerEvent& e) {
    // The override hides the base handler, which must still run to set pressed_.
    Selectable::onPointerDown(e);
    if (e.button == 0 && isActiveAndEnabled() && isInteractable()) setValueFromScreen(e.position);
}

void Slider::onDrag(const PointerEvent& e) {
    if (e.button == 0 && isActiveAndEnabled() && isInteractable()) setValueFromScreen(e.position);
}

void Slider::updateVisuals() {
    float n = normalizedValue();
    int a = axisOf(direction);
    bool rev = reversed(direction);
    if (auto* f = fillRect.get()) {
        // Both axes are reset each time, so a change of direction leaves no old anchor behind.
        f->anchorMin = Vec2(0, 0);
        f->anchorMax = Vec2(1, 1);
        if (rev)
            f->anchorMin[a] = 1 - n;
        else
            f->anchorMax[a] = n;
    }
    if (auto* h = handleRect.get()) {
        h->anchorMin = Vec2(0, 0);
        h->anchorMax = Vec2(1, 1);
        // Equal anchors leave no span along the axis, so the handle's length comes from its
        // sizeDelta, while it stretches across the other axis.
        h->anchorMin[a] = h->anchorMax[a] = rev ? 1 - n : n;
    }
}

} // namespace ws
