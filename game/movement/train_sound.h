#pragma once
// The train's voice. `TrainEngineSound` sits on a child of the locomotive with a looping audio
// source: its pitch and loudness follow the speed the throttle writes into the locomotive's
// follower (the cars are moved by position, so no rigid-body speed would show), sliding there at a
// bounded rate so a jab at the slider sounds like an engine winding up. While the game stands still
// (pause, help) the engine falls back to idle. `Horn()` sounds the train's horn over it.
// `HornButton` is the HUD's horn: it sounds the horn of the train in play.
#include "engine/core/object.h"

#include <memory>

namespace ws {

class AudioClip;

class TrainEngineSound : public Behaviour {
public:
    float idlePitch = 0.8f;
    float fullPitch = 1.45f;
    float fullSpeed = 6.0f; // the throttle's top speed: the pitch reaches fullPitch there
    float idleVolume = 0.45f;
    float fullVolume = 0.9f;
    float pitchRate = 1.2f; // pitch per second the engine winds up or down at most
    std::shared_ptr<AudioClip> horn;

    void onLateUpdate() override;
    void Horn();

    // The pitch and volume of a train running at `speed`, before the slide towards them.
    float pitchFor(float speed) const;
    float volumeFor(float speed) const;
};

class HornButton : public Behaviour {
public:
    void Sound();
};

// The engine sound of the train in play (on an active train), or nullptr.
TrainEngineSound* activeTrainEngine();

} // namespace ws
