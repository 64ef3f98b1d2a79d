#include "game/menus/menu_services.h"

#include "engine/audio/audio.h"
#include "engine/platform/platform_services.h"
#include "engine/settings/settings.h"

namespace ws::menus {

// The main camera is the object tagged "MainCamera"; a scene without one, or a screen without a
// click clip, stays silent.
void playClick(const std::shared_ptr<AudioClip>& clip) {
    if (!clip) return;
    SceneObject* camera = SceneObject::findWithTag("MainCamera");
    if (auto* source = camera ? camera->getComponent<AudioSource>() : nullptr) source->playOneShot(clip);
}

void openUrl(const std::string& url) {
    UrlOpener::open(url);
}

void keepScreenAwake() {
    Screen::setSleepTimeout(Screen::NeverSleep);
}

std::string privacyUrl() {
    return Settings::get().getString("privacy.url");
}

} // namespace ws::menus
