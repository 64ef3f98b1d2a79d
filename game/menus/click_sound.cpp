/*
 * Plays a clip through the main camera's audio source, silently doing nothing when either is
 * missing.
 */
#include "game/menus/click_sound.h"

#include "engine/audio/audio.h"
#include "game/play/play_services.h"

namespace ws {

void playClickSound(const std::shared_ptr<AudioClip>& clip) {
    if (AudioSource* source = mainCameraAudio(); source && clip) source->playOneShot(clip);
}

} // namespace ws
