/*
 * Enabled MenuMusic components are counted, and the first with a clip builds the player object
 * that later ones find by name and hand their clip and volume. The player reads the count each
 * frame: above zero it holds the volume, at zero it fades the source and stops it.
 */
#include "game/menus/menu_music.h"

#include "engine/audio/audio.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/time.h"

#include <algorithm>

namespace ws {

namespace {
int g_live = 0;
}

int MenuMusic::liveCount() { return g_live; }

void MenuMusic::onEnable() {
    // Counted before the early returns, so a menu without a clip still keeps the current loop
    // playing and onDisable has a matching count to take off.
    ++g_live;
    if (!clip || !AudioModule::get()) return;
    SceneObject* player = SceneObject::find(MenuMusicPlayer::kObjectName);
    if (!player) {
        player = &SceneObject::create(MenuMusicPlayer::kObjectName);
        SceneObject::dontDestroyOnLoad(*player);
        auto& source = player->addComponent<AudioSource>();
        source.playOnAwake = false;
        source.loop = true;
        source.channel = AudioChannel::Music;
        player->addComponent<MenuMusicPlayer>();
    }
    auto* source = player->getComponent<AudioSource>();
    auto* fade = player->getComponent<MenuMusicPlayer>();
    if (!source || !fade) return;
    fade->volume = volume;
    source->volume = volume;
    // The same loop goes on from where it is; another one (or a stopped player) starts afresh.
    if (source->clip == clip && source->isPlaying()) return;
    source->clip = clip;
    source->play();
}

void MenuMusic::onDisable() { g_live = std::max(0, g_live - 1); }

void MenuMusicPlayer::onUpdate() {
    auto* source = getComponent<AudioSource>();
    if (!source || !source->isPlaying()) return;
    if (MenuMusic::liveCount() > 0) {
        // Brings the volume back up when a menu is enabled in the middle of a fade.
        source->volume = volume;
        return;
    }
    // Unscaled: a level that starts paused still hears the menu music go.
    const float step = fadeSeconds > 0 ? volume * float(Time::unscaledDeltaTime) / fadeSeconds : volume;
    // With volume 0.55 and fadeSeconds 0.6, a frame of 0.06 s takes off 0.055, so the fade lasts
    // about ten such frames. A fadeSeconds of 0 takes off the whole volume in one.
    source->volume = std::max(0.0f, source->volume - step);
    if (source->volume <= 0) source->stop();
}

} // namespace ws
