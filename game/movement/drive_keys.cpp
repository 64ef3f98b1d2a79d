#include "game/movement/drive_keys.h"

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/slider.h"
#include "game/menus/settings_panel.h"

#include <algorithm>
#include <string_view>

namespace ws {

namespace {

bool shown(const Handle<SceneObject>& h) { return h && h->activeInHierarchy(); }

bool press(const Handle<SceneObject>& h) {
    if (!shown(h)) return false;
    auto* b = h->getComponent<Button>();
    if (!b || !b->isInteractable()) return false;
    b->click();
    return true;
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
    // The window went to the background mid-level: pause as the pause button does, so the player
    // comes back to the pause panel rather than to a train already moving.
    const bool lostFocus = focused_ && !Application::focused;
    focused_ = Application::focused;
    if (lostFocus && !shown(pausePanel) && !shown(helpPanel)) {
        press(pauseButton);
        return;
    }
    // Escape and the controller's B go back; Start pauses where there is a pause to go to.
    const bool start = pausePanel && Input::getKeyDown("controller start");
    for (const char* key : {"escape", "controller b", "controller start"}) {
        if (!Input::getKeyDown(key) || (std::string_view(key) == "controller start" && !start)) continue;
        // Over the settings panel the keys are the panel's (its Done is the back widget).
        if (SettingsPanel::holdsEscape()) return;
        bool done = false;
        if (shown(helpPanel))
            done = press(helpOkButton);
        else if (shown(pausePanel))
            done = press(resumeButton);
        else
            done = press(pauseButton);
        // Taken: the menu navigation must not press a second button for the same key.
        if (done) Input::useKeyDown(key);
        return;
    }
    // While the game stands still (pause, help) the throttle under the panel is out of reach.
    if (Time::timeScale <= 0) return;
    if (Input::getKeyDown("h") || Input::getKeyDown("controller y")) press(hornButton);
    Slider* s = throttle ? throttle.get() : getComponent<Slider>();
    if (!s || !s->isActiveAndEnabled() || !s->isInteractable()) return;
    float p = push();
    // Up and down drive here; the menu navigation keeps left and right for the buttons.
    for (const char* key : {"up", "down", "w", "s"}) Input::useKeyDown(key);
    if (p == 0) return;
    float range = s->maxValue - s->minValue;
    s->setValue(s->value() + p * rate * range * Time::unscaledDeltaTime);
}

} // namespace ws
