/*
 * Plays one clip at a time on an object. Starting a clip rewinds the clock and writes its first
 * pose at once; each step then advances the clock, writes the sampled pose, sends the events
 * passed and drops a clip that has run out. A null playing_ is the stopped state. AnimModule steps
 * the component only while it is registered, from onEnable to onDisable.
 */
#include "engine/anim/animation.h"

#include "engine/anim/anim_module.h"
#include "engine/core/time.h"
#include "engine/log/log.h"

namespace ws {

const AnimationClip* Animation::findClip(const std::string& name) const {
    if (clip && clip->name() == name) return clip.get();
    for (auto& c : clips)
        if (c && c->name() == name) return c.get();
    return nullptr;
}

bool Animation::play() {
    if (!clip) {
        logError("Animation on {}: no default clip to play", object().path());
        return false;
    }
    return play(clip->name());
}

bool Animation::play(const std::string& name) {
    std::shared_ptr<AnimationClip> found;
    if (clip && clip->name() == name) found = clip;
    for (auto& c : clips)
        if (!found && c && c->name() == name) found = c;
    if (!found) {
        logError("Animation on {}: no clip named \"{}\"", object().path(), name);
        return false;
    }
    playing_ = found;
    time_ = 0;
    // Below zero because fireClipEvents sends only events later than the previous time; starting
    // from 0 would skip an event keyed at 0.
    eventsFrom_ = -1;
    startFrame_ = Time::frameCount;
    binding_.apply(*found, object(), 0);
    return true;
}

void Animation::stop() { playing_ = nullptr; }

bool Animation::isPlaying(const std::string& name) const { return playing_ && playing_->name() == name; }

void Animation::step(float dt) {
    auto current = playing_; // events below may play another clip or switch the object off
    if (!current) return;
    // The frame that started the clip shows its first key; time runs from the next one.
    if (startFrame_ != Time::frameCount) time_ += dt;
    binding_.apply(*current, object(), current->wrapTime(time_));
    if (!isActiveAndEnabled()) return; // the clip switched its own object off
    float from = eventsFrom_;
    eventsFrom_ = time_;
    fireClipEvents(*current, from, time_, object());
    bool ends = current->wrap == WrapMode::Once || current->length <= 0;
    // An event may have started another clip, which must not be cleared here. An event that
    // restarted this same clip has set time_ back to 0, so that one goes on too.
    if (ends && time_ >= current->length && playing_ == current) playing_ = nullptr;
}

void Animation::onEnable() {
    if (auto* m = AnimModule::get()) m->add(*this);
    if (playAutomatically && clip) play();
}

void Animation::onDisable() {
    if (auto* m = AnimModule::get()) m->remove(*this);
}

void Animation::onDestroy() {
    if (auto* m = AnimModule::get()) m->remove(*this);
}

} // namespace ws
