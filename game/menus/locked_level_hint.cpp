/*
 * Answers a press on a locked level with a timed hint panel and a short shake of its button. A
 * press records the start of the shake and the end of the hint, and onUpdate plays both out
 * independently. One button shakes at a time, and its resting x is kept so that it can be put back
 * exactly.
 */
#include "game/menus/locked_level_hint.h"

#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/prefs/preference_store.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/play/catalogue.h"

#include <fmt/format.h>

#include <cmath>

namespace ws {

namespace lockhint {

std::string text(int level) {
    return fmt::format("Level {} is locked: complete level {} to open it.", level, level - 1);
}

float shakeOffset(double t) {
    if (t < 0 || t >= kShakeSeconds) return 0;
    // The swing fades linearly from 8 units to nothing: at t = 0.25 the fade is 0.375 and the sine
    // is at its peak, giving an offset of 3.
    const double fade = 1.0 - t / kShakeSeconds;
    return float(8.0 * fade * std::sin(t * 2.0 * 3.14159265 * 9.0));
}

} // namespace lockhint

void LockedLevelHint::Pressed(int level) {
    // The highest open level counts as open: with 4 stored, level 4 returns here and level 5 gets
    // the hint.
    if (level < 1 || level > kLevelCount || level <= prefs().getInt(keys::UnlockedLevels)) return;
    if (Text* hint = Hint.get()) hint->text = lockhint::text(level);
    if (SceneObject* panel = Panel.get()) panel->setActive(true);
    hintUntil_ = Time::unscaledTime + showSeconds;
    // Must come before the new resting x is read. Otherwise a second press in mid-shake would take
    // the shifted position as the resting one, and the button would stay displaced.
    if (RectTransform* was = shaking_.get()) was->anchoredPosition.x = restX_;
    shaking_ = size_t(level - 1) < Buttons.size() ? Buttons[size_t(level - 1)] : Handle<RectTransform>();
    if (RectTransform* r = shaking_.get()) restX_ = r->anchoredPosition.x;
    shakeSince_ = Time::unscaledTime;
}

void LockedLevelHint::onUpdate() {
    if (RectTransform* r = shaking_.get()) {
        const double t = Time::unscaledTime - shakeSince_;
        r->anchoredPosition.x = restX_ + lockhint::shakeOffset(t);
        // The offset is already 0 by this time, so the line above has put the button back at
        // restX_ before it is let go.
        if (t >= lockhint::kShakeSeconds) shaking_ = {};
    }
    // A negative hintUntil_ means no hint is up; a further press on a locked level moves the
    // deadline on.
    if (hintUntil_ >= 0 && Time::unscaledTime >= hintUntil_) {
        hintUntil_ = -1;
        if (SceneObject* panel = Panel.get()) panel->setActive(false);
    }
}

void registerLockedLevelHint() {
    types()
        .add<LockedLevelHint>("LockedLevelHint")
        .field("Panel", &LockedLevelHint::Panel)
        .field("Hint", &LockedLevelHint::Hint)
        .field("Buttons", &LockedLevelHint::Buttons)
        .field("showSeconds", &LockedLevelHint::showSeconds)
        .op("Pressed", &LockedLevelHint::Pressed);
}

} // namespace ws
