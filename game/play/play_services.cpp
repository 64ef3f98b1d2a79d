/*
 * Walks the objects tagged as main camera and returns the first audio source found on one.
 */
#include "game/play/play_services.h"

#include "engine/audio/audio.h"
#include "game/play/catalogue.h"

namespace ws {

AudioSource* mainCameraAudio() {
    for (SceneObject* cam : SceneObject::findAllWithTag(names::MainCameraTag))
        if (auto* source = cam->getComponent<AudioSource>()) return source;
    return nullptr;
}

} // namespace ws
