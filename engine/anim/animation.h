#pragma once
// Clip animation: a set of named clips on an object, one of them the default, played by name.
// Playing a clip stops the one before; the object keeps the values of the last sample when a clip
// stops or ends. The animation module advances playing clips after the frame's updates.
#include "engine/anim/animation_clip.h"
#include "engine/core/object.h"

#include <memory>
#include <string>
#include <vector>

namespace ws {

class Animation : public Behaviour {
public:
    // Scene-set fields.
    std::shared_ptr<AnimationClip> clip;               // the default clip
    std::vector<std::shared_ptr<AnimationClip>> clips; // the clips playable by name
    bool playAutomatically = true;                     // play the default clip when enabled
    bool unscaledTime = false;                         // run on while the game is paused

    // Plays the default clip from its start. False when there is none.
    bool play();
    // Plays the named clip (the default clip or one of `clips`) from its start. Logs and returns
    // false when the object has no clip of that name.
    bool play(const std::string& name);
    void stop();
    bool isPlaying() const { return playing_ != nullptr; }
    bool isPlaying(const std::string& name) const;
    const AnimationClip* playingClip() const { return playing_.get(); }
    float time() const { return time_; } // playing time since play, before wrapping
    const AnimationClip* findClip(const std::string& name) const;

    // Advances the playing clip; called by the animation module.
    void step(float dt);

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    // Operations for bindings and messages.
    void Play() { play(); }
    void Stop() { stop(); }
    void PlayClip(const std::string& name) { play(name); }

private:
    std::shared_ptr<AnimationClip> playing_;
    float time_ = 0;
    float eventsFrom_ = -1;
    long long startFrame_ = -1;
    ClipBinding binding_;
};

} // namespace ws
