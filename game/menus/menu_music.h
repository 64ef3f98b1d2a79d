#pragma once
// The menus' music. Each menu scene carries a `MenuMusic` naming its loop; the loop plays on one
// player object kept across loads, so walking from the main menu to the pickers does not restart
// it. A scene without `MenuMusic` (a level) fades it out and stops it; the next menu starts it from
// the top again. It plays on the music channel, at the player's music volume.
#include "engine/core/object.h"

#include <memory>

namespace ws {

class AudioClip;

class MenuMusic : public Behaviour {
public:
    std::shared_ptr<AudioClip> clip;
    float volume = 0.55f;

    void onEnable() override;
    void onDisable() override;

    // How many MenuMusic are enabled now (the player keeps playing while one is).
    static int liveCount();
};

// On the player object "MenuMusicPlayer": fades the loop out once no menu wants it.
class MenuMusicPlayer : public Behaviour {
public:
    float fadeSeconds = 0.6f;
    float volume = 0.55f; // the loop's own volume while it plays

    void onUpdate() override;

    static constexpr const char* kObjectName = "MenuMusicPlayer";
};

} // namespace ws
