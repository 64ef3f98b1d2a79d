#pragma once
// The platform services the menu screens use, kept in one place: the button click, the URL
// handler and the screen sleep setting.
#include <memory>
#include <string>

namespace ws {

class AudioClip;

namespace menus {

// Plays the clip once, as a one-shot, on the audio source of the scene's main camera.
void playClick(const std::shared_ptr<AudioClip>& clip);
void openUrl(const std::string& url);
void keepScreenAwake();
std::string privacyUrl();

} // namespace menus
} // namespace ws
