/*
 * Connects the audio sources and listeners on objects to a single sound backend. Enabling a source
 * registers it with the module, which gets it a voice from the backend; the source's calls are
 * forwarded to the module only while it is registered. Starting a sound hands over the clip with
 * parameters computed from the source's fields at that moment, and adds a record to the history.
 * Once a frame afterLateUpdate sends on fields that have changed, then the listener, and finally
 * advances the backend.
 */
#include "engine/audio/audio.h"

#include "engine/audio/audio_backend.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/log/log.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ws {

// ---- AudioSource ------------------------------------------------------------------------------

AudioSource::~AudioSource() {
    // The module keeps a raw pointer to the source, so it has to be dropped before the memory
    // goes. Unregistering clears module_, so disable, destroy and this destructor can follow one
    // another and only the first does the work.
    if (module_) module_->removeSource(*this);
}

void AudioSource::onEnable() {
    // Registration has to come before play(), which without module_ only warns and returns.
    if (auto* m = AudioModule::get()) m->addSource(*this);
    if (playOnAwake && clip) play();
}
void AudioSource::onDisable() {
    if (module_) module_->removeSource(*this);
}
void AudioSource::onDestroy() {
    if (module_) module_->removeSource(*this);
}

namespace {
// A source that is not registered is disabled or inactive, which is worth a warning, unless the
// engine has no audio at all (tools).
void warnNotPlaying(const AudioSource& s) {
    if (s.isDestroyed() || !AudioModule::get()) return;
    Log::warning("audio: cannot play the disabled audio source on " + s.object().path());
}
} // namespace

void AudioSource::play() {
    if (!module_) {
        warnNotPlaying(*this);
        return;
    }
    if (clip) module_->play(*this);
}
void AudioSource::stop() {
    if (module_) module_->stop(*this);
}
void AudioSource::playOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale) {
    if (!c) {
        logError("audio: playOneShot on {} was given no clip",
                 isDestroyed() ? std::string("?") : object().path());
        return;
    }
    if (!module_) {
        warnNotPlaying(*this);
        return;
    }
    module_->playOneShot(*this, c, volumeScale);
}
bool AudioSource::isPlaying() const { return module_ && module_->isPlaying(*this); }
double AudioSource::time() const { return module_ ? module_->time(*this) : 0.0; }

// ---- AudioListener ------------------------------------------------------------------------------

void AudioListener::onEnable() {
    if (auto* m = AudioModule::get()) m->addListener(*this);
}
void AudioListener::onDisable() {
    if (auto* m = AudioModule::get()) m->removeListener(*this);
}

// ---- AudioModule ------------------------------------------------------------------------------

namespace {

VoiceParams paramsOf(const AudioSource& s, float channelVolume) {
    VoiceParams p;
    // A negative volume counts as 0, but there is no upper limit here. A source at 0.8 on a
    // channel at 0.5 gives 0.4.
    p.volume = s.mute ? 0.0f : std::max(0.0f, s.volume) * channelVolume;
    p.pitch = s.pitch;
    p.loop = s.loop;
    p.spatial = s.spatial;
    // A source that is not spatial keeps the default position, so moving its object does not make
    // the parameters differ and causes no backend call.
    if (s.spatial && !s.isDestroyed()) p.position = s.transform().position();
    return p;
}

// Bit for bit: a changed sign of zero or NaN is passed on too.
bool sameParams(const VoiceParams& a, const VoiceParams& b) {
    // Compared field by field because padding bytes in the struct could differ between equal
    // values. Comparing bits also means an unchanged NaN pitch counts as equal and is not sent
    // again every frame.
    return std::memcmp(&a.volume, &b.volume, sizeof a.volume) == 0 &&
           std::memcmp(&a.pitch, &b.pitch, sizeof a.pitch) == 0 && a.loop == b.loop && a.spatial == b.spatial &&
           std::memcmp(&a.position, &b.position, sizeof a.position) == 0;
}

} // namespace

AudioModule::AudioModule(std::unique_ptr<AudioBackend> backend) : backend_(std::move(backend)) {
    // From here on backend_ is never null, so the other methods use it unchecked.
    if (!backend_) backend_ = makeNullAudioBackend();
}

AudioModule::~AudioModule() {
    // Sources outliving the module (held elsewhere) must not call back into it.
    for (auto* s : sources_) s->module_ = nullptr;
}

std::unique_ptr<AudioModule> AudioModule::create(bool headless) {
    if (headless) return std::make_unique<AudioModule>(makeNullAudioBackend());
    std::string why;
    auto backend = makeOpenAlAudioBackend(why);
    if (!backend) {
        Log::info("audio: " + why + ", playing silently");
        backend = makeNullAudioBackend();
    }
    return std::make_unique<AudioModule>(std::move(backend));
}

AudioModule* AudioModule::get() { return Engine::exists() ? Engine::get().module<AudioModule>() : nullptr; }

void AudioModule::setChannelVolume(AudioChannel c, float volume) {
    // The finite check is needed because clamp lets NaN through, which would reach the sources on
    // the channel. 1.7 becomes 1, -0.2 becomes 0, and NaN or infinity becomes 1. Registered
    // sources pick the change up in the next afterLateUpdate.
    channelVolume_[int(c)] = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
}

float AudioModule::effectiveVolume(const AudioSource& s) const {
    return paramsOf(s, channelVolume(s.channel)).volume;
}

const char* AudioModule::backendName() const { return backend_->name(); }

void AudioModule::addSource(AudioSource& s) {
    if (s.module_ == this) return;
    // voice_ is an id in the old module's backend, so that module must release it before it is
    // overwritten.
    if (s.module_) s.module_->removeSource(s);
    s.module_ = this;
    s.voice_ = backend_->addSource();
    // sent_ must mirror what the voice was given, as afterLateUpdate skips a source whose
    // parameters equal it.
    s.sent_ = paramsOf(s, channelVolume(s.channel));
    backend_->setParams(s.voice_, s.sent_);
    sources_.push_back(&s);
}

void AudioModule::removeSource(AudioSource& s) {
    if (s.module_ != this) return;
    backend_->removeSource(s.voice_);
    // Changes sources_, so a source must not be removed from inside the loop in afterLateUpdate.
    std::erase(sources_, &s);
    s.module_ = nullptr;
    s.voice_ = 0;
}

void AudioModule::play(AudioSource& s) {
    if (s.module_ != this || !s.clip) return;
    // Computed afresh rather than taken from sent_, so fields set just before play() already apply
    // when the clip starts.
    VoiceParams p = paramsOf(s, channelVolume(s.channel));
    backend_->play(s.voice_, s.clip, p);
    s.sent_ = p;
    record(s, *s.clip, false, p.volume);
}

void AudioModule::playOneShot(AudioSource& s, const std::shared_ptr<AudioClip>& clip, float volumeScale) {
    if (s.module_ != this || !clip) return;
    VoiceParams p = paramsOf(s, channelVolume(s.channel));
    backend_->playOneShot(s.voice_, clip, volumeScale, p);
    s.sent_ = p;
    // The backend gets the scale separately, while the record holds the product: 0.4 at scale 0.5
    // is recorded as 0.2.
    record(s, *clip, true, p.volume * std::max(0.0f, volumeScale));
}

void AudioModule::stop(AudioSource& s) {
    if (s.module_ == this) backend_->stop(s.voice_);
}
bool AudioModule::isPlaying(const AudioSource& s) const {
    return s.module_ == this && backend_->isPlaying(s.voice_);
}
double AudioModule::time(const AudioSource& s) const {
    return s.module_ == this ? backend_->playhead(s.voice_) : 0.0;
}

void AudioModule::addListener(AudioListener& l) {
    // Enabling twice adds no second entry. Order matters: the front listener is the one heard
    // through, and the next takes over when it leaves.
    if (std::find(listeners_.begin(), listeners_.end(), &l) == listeners_.end()) listeners_.push_back(&l);
}
void AudioModule::removeListener(AudioListener& l) { std::erase(listeners_, &l); }

void AudioModule::record(const AudioSource& s, const AudioClip& clip, bool oneShot, float volume) {
    PlayRecord r;
    r.seq = nextSeq_++;
    r.frame = Time::frameCount;
    r.time = Time::unscaledTime;
    r.objectPath = s.isDestroyed() ? std::string() : s.object().path();
    r.clip = clip.name();
    r.oneShot = oneShot;
    r.pitch = s.pitch;
    r.volume = volume;
    // A one-shot on a looping source is recorded as not looping, so `expect nosound` without a
    // clip still counts it.
    r.loop = oneShot ? false : s.loop;
    r.channel = s.channel;
    history_.push_back(std::move(r));
    // After 10001 plays the record with seq 0 is dropped and 1 to 10000 remain.
    if (history_.size() > kHistoryLimit) history_.pop_front();
}

void AudioModule::setPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    backend_->setPaused(paused);
}

void AudioModule::afterLateUpdate() {
    // Fields changed this frame (the engine pitch follows the speed) reach the voices here; a voice
    // keeps what it was given, so one whose source did not change is left alone.
    for (auto* s : sources_) {
        const VoiceParams p = paramsOf(*s, channelVolume(s->channel));
        if (sameParams(p, s->sent_)) continue;
        backend_->setParams(s->voice_, p);
        s->sent_ = p;
    }
    if (!listeners_.empty()) {
        AudioListener& l = *listeners_.front();
        // Muting acts on the listener's gain, so source volumes and the recorded ones stay as they
        // are.
        backend_->setListener(l.transform().position(), l.transform().rotation(), muted_ ? 0.0f : l.volume);
    } else if (muted_ != mutedApplied_) {
        // With no listener the gain is sent only when muting flips, from a fixed place at the
        // origin.
        backend_->setListener(Vec3(0, 0, 0), Quat(1, 0, 0, 0), muted_ ? 0.0f : 1.0f);
    }
    mutedApplied_ = muted_;
    // Comes last so that the backend advances with this frame's parameters and listener.
    backend_->update(Time::unscaledDeltaTime);
}

// ---- registration ------------------------------------------------------------------------------

std::vector<std::pair<std::string, AudioChannel>> enumNames(AudioChannel) {
    // Only the parameter's type matters: it selects the overload for this enum.
    return {{"Sound", AudioChannel::Sound}, {"Music", AudioChannel::Music}};
}

void registerAudioScenarioCommands();

void registerAudioTypes() {
    registerAudioClipLoader();
    types()
        .add<AudioSource>("AudioSource")
        .field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("pitch", &AudioSource::pitch)
        .field("loop", &AudioSource::loop)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .field("mute", &AudioSource::mute)
        .field("spatial", &AudioSource::spatial)
        .field("channel", &AudioSource::channel)
        .op("Play", &AudioSource::Play)
        .op("Stop", &AudioSource::Stop)
        .op("PlayOneShot", &AudioSource::PlayOneShot);
    types().add<AudioListener>("AudioListener").field("volume", &AudioListener::volume);
    registerAudioScenarioCommands();
}

} // namespace ws
