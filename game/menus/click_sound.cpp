#include "game/menus/click_sound.h"

#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "game/play/catalogue.h"

namespace ws {

void playClickSound(const std::shared_ptr<AudioClip>& clip) {
    if (!clip) return;
    SceneObject* camera = SceneObject::findWithTag(names::MainCameraTag);
    if (!camera) return;
    if (auto* source = camera->getComponent<AudioSource>()) source->playOneShot(clip);
}

} // namespace ws
