/*
 * Derives an engine's pitch and volume from its train's speed and sounds the horn. Each late
 * update reads the speed from the parent's follower, moves the pitch a limited step towards its
 * target and takes the volume from the pitch reached.
 */
#include "game/movement/train_sound.h"

#include "engine/audio/audio.h"
#include "engine/core/time.h"
#include "game/movement/way_points.h"
#include "game/play/catalogue.h"

#include <algorithm>
#include <cmath>

namespace ws {

namespace {
// Reversing counts like driving forwards: -3 of 6 gives 0.5. The negated test also turns away a
// full speed that is not a number.
float progress(float speed, float fullSpeed) {
    if (!(fullSpeed > 0) || !std::isfinite(speed)) return 0;
    return std::clamp(std::abs(speed) / fullSpeed, 0.0f, 1.0f);
}
} // namespace

float TrainEngineSound::pitchFor(float speed) const {
    return idlePitch + (fullPitch - idlePitch) * progress(speed, fullSpeed);
}

float TrainEngineSound::volumeFor(float speed) const {
    return idleVolume + (fullVolume - idleVolume) * progress(speed, fullSpeed);
}

void TrainEngineSound::onLateUpdate() {
    auto* source = getComponent<AudioSource>();
    if (!source) return;
    float speed = 0;
    if (Time::timeScale > 0)
        if (SceneObject* car = object().parent())
            if (auto* follower = car->getComponent<WayPath>()) speed = follower->speed;
    // Unscaled time lets the pitch slide to idle while the game's time is stopped. A negative rate
    // counts as 0, which keeps the clamp's limits in order.
    const float step = std::max(0.0f, pitchRate) * float(Time::unscaledDeltaTime);
    const float wantPitch = pitchFor(speed);
    // The loudness rides on the pitch, so both arrive together.
    source->pitch = std::clamp(wantPitch, source->pitch - step, source->pitch + step);
    const float span = fullPitch - idlePitch;
    // A pitch of 0.925 between 0.8 and 1.45 gives about 0.19, a volume near 0.54. Equal pitches
    // would divide by 0, so they give the idle volume.
    const float t = span != 0 ? std::clamp((source->pitch - idlePitch) / span, 0.0f, 1.0f) : 0.0f;
    source->volume = idleVolume + (fullVolume - idleVolume) * t;
}

void TrainEngineSound::Horn() {
    if (auto* source = getComponent<AudioSource>(); source && horn) source->playOneShot(horn);
}

TrainEngineSound* activeTrainEngine() {
    for (SceneObject* car : SceneObject::findAllWithTag(names::TrainTag))
        if (auto* engine = car->getComponentInChildren<TrainEngineSound>()) return engine;
    return nullptr;
}

void HornButton::Sound() {
    // No horn while the game stands still under a panel.
    if (Time::timeScale <= 0) return;
    if (TrainEngineSound* engine = activeTrainEngine()) engine->Horn();
}

} // namespace ws
