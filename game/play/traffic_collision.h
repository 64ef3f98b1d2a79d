#pragma once
// Collision failure: sits on every traffic car and on the water. When the train's body touches it,
// the level fails; a traffic car that was hit also stops. Vibration and the crash sound come at
// most once every 4 s per watcher.
#include "engine/audio/audio_clip.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace ws {

class TrafficCollision : public Behaviour {
public:
    bool delay = true;
    std::shared_ptr<AudioClip> crashSound;

    void onStart() override { delay = true; }
    void onContactBegin(const ContactInfo& contact) override;
    // The watcher's reaction to a contact beginning with `other` (the other body's object).
    void contactWith(SceneObject& other);

private:
    Routine rearm();
};

} // namespace ws
