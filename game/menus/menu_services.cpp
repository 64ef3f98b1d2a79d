#include "game/menus/menu_services.h"

#include "engine/settings/settings.h"

namespace ws::menus {

// PENDING: wired to the audio and platform services as they land on main.
void playClick(const std::shared_ptr<AudioClip>&) {}
void openUrl(const std::string&) {}
void keepScreenAwake() {}

std::string privacyUrl() { return Settings::get().getString("privacy.url"); }

} // namespace ws::menus
