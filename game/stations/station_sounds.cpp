/*
 * Plays a stop's sounds: one chime on the main camera's source, and a footstep loop steered by how
 * far the walkers moved since the previous late update. Enabling records the starting positions;
 * each later frame measures against the stored position and then replaces it.
 */
#include "game/stations/station_sounds.h"

#include "engine/audio/audio.h"
#include "engine/core/time.h"
#include "game/play/play_services.h"

#include <algorithm>

namespace ws {

void StationChime::onEnable() {
    if (AudioSource* source = mainCameraAudio(); source && chime) source->playOneShot(chime);
}

namespace {
Vec3 ground(const Vec3& p) { return Vec3(p.x, 0, p.z); }
} // namespace

void PassengerFootsteps::onEnable() {
    last_.assign(Walkers.size(), Vec3(0, 0, 0));
    for (size_t i = 0; i < Walkers.size(); ++i)
        if (SceneObject* w = Walkers[i].get()) last_[i] = ground(w->transform().position());
    walking_ = 0;
    quietFor_ = 0;
}

void PassengerFootsteps::onLateUpdate() {
    auto* source = getComponent<AudioSource>();
    if (!source) return;
    const float dt = Time::deltaTime;
    walking_ = 0;
    for (size_t i = 0; i < Walkers.size() && i < last_.size(); ++i) {
        SceneObject* w = Walkers[i].get();
        if (!w) continue;
        const Vec3 now = ground(w->transform().position());
        // The threshold scales with frame time: at 0.3 units per second, a 0.02 s frame needs a
        // move of more than 0.006 units.
        if (dt > 0 && w->activeInHierarchy() && glm::length(now - last_[i]) > walkingSpeed * dt) ++walking_;
        // Stored for inactive walkers too, so one switched on again is not measured from a stale
        // place.
        last_[i] = now;
    }
    if (walking_ > 0) {
        quietFor_ = 0;
        // One walker gives 0.70 of the set volume, two 0.85, three or more the full value.
        source->volume = volume * std::min(1.0f, 0.55f + 0.15f * float(walking_));
        if (!source->isPlaying()) source->play();
        return;
    }
    // Paused (no game time) or everyone standing: the steps stop, after a short grace in play.
    quietFor_ += dt > 0 ? dt : holdSeconds;
    if (quietFor_ >= holdSeconds && source->isPlaying()) source->stop();
}

void PassengerFootsteps::onDisable() { walking_ = 0; }

} // namespace ws
