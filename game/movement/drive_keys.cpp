#include "game/movement/drive_keys.h"

#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/slider.h"
#include "game/menus/settings_panel.h"

#include <algorithm>

namespace ws {

namespace {

bool shown(const Handle<SceneObject>& h) { return h && h->activeInHierarchy(); }

void press(const Handle<SceneObject>& h) {
    if (!shown(h)) return;
    if (auto* b = h->getComponent<Button>()) b->click();
}

} // namespace

float DriveKeys::push() {
    float up = (Input::getKey("up") || Input::getKey("w")) ? 1.0f : 0.0f;
    float down = (Input::getKey("down") || Input::getKey("s")) ? 1.0f : 0.0f;
    up = std::max(up, Input::getAxis("triggerright"));
    down = std::max(down, Input::getAxis("triggerleft"));
    return std::clamp(up - down, -1.0f, 1.0f);
}

void DriveKeys::onUpdate() {
    // Escape over the settings panel closes that panel only.
    if (Input::getKeyDown("escape") && !SettingsPanel::holdsEscape()) {
        if (shown(helpPanel)) press(helpOkButton);
        else if (shown(pausePanel)) press(resumeButton);
        else press(pauseButton);
        return;
    }
    // While the game stands still (pause, help) the throttle under the panel is out of reach.
    if (Time::timeScale <= 0) return;
    if (Input::getKeyDown("h") || Input::getKeyDown("controller y")) press(hornButton);
    Slider* s = throttle ? throttle.get() : getComponent<Slider>();
    if (!s || !s->isActiveAndEnabled() || !s->isInteractable()) return;
    float p = push();
    if (p == 0) return;
    float range = s->maxValue - s->minValue;
    s->setValue(s->value() + p * rate * range * Time::unscaledDeltaTime);
}

} // namespace ws
