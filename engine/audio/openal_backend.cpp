// The OpenAL Soft backend: one AL source per audio source for its main clip, a small recycled pool
// of AL sources for one-shots, one AL buffer per clip (made on first play, kept while the clip
// lives).
#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clip.h"
#include "engine/log/log.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <map>
#include <vector>

namespace ws {

namespace {

// More simultaneous one-shots than this and the oldest is cut: clicks and crashes are short.
constexpr size_t kMaxOneShots = 24;

// The weak reference tells a living clip from a dead one without keeping it alive. The map key
// alone cannot do that, because it is only an address and a later clip may be given the same one.
struct ClipBuffer {
    std::weak_ptr<const AudioClip> clip;
    ALuint buffer = 0;
};

struct OneShot {
    // The entry is in use while owner is non-zero. Owner 0 marks a source that is free for the
    // next one-shot, which works because ids start at 1.
    ALuint source = 0;
    int owner = 0;
    // Kept so that setParams can apply a new volume without losing the shot's own factor: volume
    // 0.5 with scale 0.4 gives a gain of 0.2.
    float volumeScale = 1;
};

class OpenAlAudioBackend final : public AudioBackend {
public:
    OpenAlAudioBackend(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {}
    ~OpenAlAudioBackend() override {
        // Sources go before buffers, since OpenAL refuses to delete a buffer that is still
        // attached to a source. All of these calls need the current context, so the context is
        // dropped and destroyed after them, and the device closes last.
        for (auto& [id, src] : sources_) alDeleteSources(1, &src);
        for (auto& o : oneShots_) alDeleteSources(1, &o.source);
        for (auto& [key, b] : buffers_) alDeleteBuffers(1, &b.buffer);
        for (ALuint b : retired_) alDeleteBuffers(1, &b);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        alcCloseDevice(device_);
    }

    const char* name() const override { return "openal"; }

    int addSource() override {
        ALuint src = 0;
        // Clears any earlier error, so that the check below speaks only for alGenSources.
        alGetError();
        alGenSources(1, &src);
        if (alGetError() != AL_NO_ERROR) {
            if (!warnedSources_) logError("audio: cannot create another OpenAL source");
            warnedSources_ = true;
            // The id is handed out even when no source could be made. The other methods take
            // source 0 as a main voice that stays silent, while one-shots for this id still work,
            // as they use the pool.
            src = 0;
        }
        int id = next_++;
        sources_[id] = src;
        return id;
    }
    void removeSource(int id) override {
        // Must come before the id is erased: it also silences the one-shots this id owns and frees
        // their pool entries.
        stop(id);
        if (auto it = sources_.find(id); it != sources_.end()) {
            if (it->second) alDeleteSources(1, &it->second);
            sources_.erase(it);
        }
    }
    void setParams(int id, const VoiceParams& p) override {
        ALuint src = source(id);
        // Only the main voice takes the loop flag. A looping one-shot would never reach the
        // stopped state, so update could never free it.
        if (src) apply(src, p, 1.0f, p.loop);
        for (auto& o : oneShots_)
            if (o.owner == id) apply(o.source, p, o.volumeScale, false);
    }
    void play(int id, const std::shared_ptr<const AudioClip>& clip, const VoiceParams& p) override {
        ALuint src = source(id);
        if (!src || !clip) return;
        ALuint buf = bufferFor(clip);
        if (!buf) return;
        // OpenAL does not let the buffer of a playing source be changed, so the stop has to come
        // before the new buffer is attached.
        alSourceStop(src);
        alSourcei(src, AL_BUFFER, ALint(buf));
        apply(src, p, 1.0f, p.loop);
        alSourcePlay(src);
    }
    void playOneShot(int id, const std::shared_ptr<const AudioClip>& clip, float volumeScale,
                     const VoiceParams& p) override {
        if (!clip) return;
        // Looked up before a pool source is taken: freeOneShot removes its entry from the list, so
        // returning after that call without pushing it back would lose the source.
        ALuint buf = bufferFor(clip);
        if (!buf) return;
        ALuint src = freeOneShot();
        if (!src) return;
        alSourcei(src, AL_BUFFER, ALint(buf));
        apply(src, p, volumeScale, false);
        alSourcePlay(src);
        // Appending keeps the list in order of starting, which is what lets freeOneShot cut the
        // oldest from the front.
        oneShots_.push_back({src, id, volumeScale});
    }
    void stop(int id) override {
        if (ALuint src = source(id)) alSourceStop(src);
        for (auto& o : oneShots_)
            if (o.owner == id) {
                alSourceStop(o.source);
                // Freed at once, so the source can serve another one-shot before the next update.
                o.owner = 0;
            }
    }
    bool isPlaying(int id) const override {
        ALuint src = source(id);
        if (!src) return false;
        ALint state = AL_STOPPED;
        alGetSourcei(src, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }
    double playhead(int id) const override {
        ALuint src = source(id);
        if (!src) return 0;
        ALfloat sec = 0;
        alGetSourcef(src, AL_SEC_OFFSET, &sec);
        return sec;
    }
    void setListener(const Vec3& position, const Quat& rotation, float gain) override {
        Vec3 fwd = rotation * Vec3(0, 0, 1);
        Vec3 up = rotation * Vec3(0, 1, 0);
        // Our forward is +z; OpenAL's "at" vector is where the listener looks.
        ALfloat orient[6] = {fwd.x, fwd.y, fwd.z, up.x, up.y, up.z};
        alListener3f(AL_POSITION, position.x, position.y, position.z);
        alListenerfv(AL_ORIENTATION, orient);
        // Stored even while paused, so that resuming brings back the latest gain and not the one
        // from before the pause.
        gainBeforePause_ = std::max(0.0f, gain);
        alListenerf(AL_GAIN, paused_ && !pauseDevice_ ? 0.0f : gainBeforePause_);
    }
    void setPaused(bool paused) override {
        if (paused == paused_) return;
        paused_ = paused;
        // The whole device stops mixing where it is (OpenAL Soft's pause extension); without it
        // the listener is silenced instead.
        if (!pauseChecked_) {
            // The extension is looked up once, on the first change of the pause state; later calls
            // reuse the result.
            pauseChecked_ = true;
            if (alcIsExtensionPresent(device_, "ALC_SOFT_pause_device")) {
                pauseDevice_ =
                    reinterpret_cast<LPALCDEVICEPAUSESOFT>(alcGetProcAddress(device_, "alcDevicePauseSOFT"));
                resumeDevice_ =
                    reinterpret_cast<LPALCDEVICERESUMESOFT>(alcGetProcAddress(device_, "alcDeviceResumeSOFT"));
            }
        }
        // Both entry points are needed. With only one of them the device could not be both paused
        // and resumed, so the gain is used instead.
        if (pauseDevice_ && resumeDevice_) {
            (paused ? pauseDevice_ : resumeDevice_)(device_);
            return;
        }
        alListenerf(AL_GAIN, paused ? 0.0f : gainBeforePause_);
    }
    void update(double) override {
        // Hand finished one-shot sources back to the pool.
        for (auto& o : oneShots_) {
            if (!o.owner) continue;
            ALint state = AL_STOPPED;
            alGetSourcei(o.source, AL_SOURCE_STATE, &state);
            // The entry stays in the list with its AL source; only the owner is cleared, so the
            // next one-shot can take it without creating a source.
            if (state == AL_STOPPED || state == AL_INITIAL) o.owner = 0;
        }
        // Buffers of clips nobody holds any more, once no source plays them.
        for (auto it = buffers_.begin(); it != buffers_.end();) {
            if (it->second.clip.expired()) {
                // Only moved aside here, because a source may still be playing the samples after
                // the clip has died. The deletion itself is left to release.
                retired_.push_back(it->second.buffer);
                it = buffers_.erase(it);
            } else {
                ++it;
            }
        }
        // A buffer that is still playing stays in the list and is tried again on the next update.
        std::erase_if(retired_, [this](ALuint buf) { return release(buf); });
    }

private:
    ALuint source(int id) const {
        auto it = sources_.find(id);
        return it == sources_.end() ? 0 : it->second;
    }
    static void apply(ALuint src, const VoiceParams& p, float volumeScale, bool loop) {
        alSourcef(src, AL_GAIN, std::max(0.0f, p.volume * volumeScale));
        // OpenAL refuses a pitch of zero or below; the slowest it will play stands in for it.
        alSourcef(src, AL_PITCH, std::max(0.001f, p.pitch));
        alSourcei(src, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        alSourcei(src, AL_SOURCE_RELATIVE, p.spatial ? AL_FALSE : AL_TRUE);
        if (p.spatial)
            alSource3f(src, AL_POSITION, p.position.x, p.position.y, p.position.z);
        else
            alSource3f(src, AL_POSITION, 0, 0, 0);
    }
    // Finds or makes the AL buffer of a clip; 0 means failure. A failure is not cached, so the
    // next play of the clip tries again.
    ALuint bufferFor(const std::shared_ptr<const AudioClip>& clip) {
        auto key = clip.get();
        if (auto it = buffers_.find(key); it != buffers_.end()) {
            if (!it->second.clip.expired()) return it->second.buffer;
            // A new clip at the address of a dead one: that buffer is stale.
            retired_.push_back(it->second.buffer);
            buffers_.erase(it);
        }
        ALuint buf = 0;
        alGetError();
        alGenBuffers(1, &buf);
        ALenum format = clip->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
        const auto& s = clip->samples();
        // The size is in bytes: one second of stereo at 44100 Hz is 88200 samples, or 176400
        // bytes. OpenAL copies the data, so the buffer stays playable after the clip is gone.
        alBufferData(buf, format, s.data(), ALsizei(s.size() * sizeof(int16_t)), ALsizei(clip->frequency()));
        // One check covers both the creation of the buffer and the upload, as the error flag holds
        // the first error until it is read.
        if (alGetError() != AL_NO_ERROR) {
            logError("audio: OpenAL refused the samples of clip \"{}\"", clip->name());
            alDeleteBuffers(1, &buf);
            return 0;
        }
        buffers_[key] = {clip, buf};
        return buf;
    }
    // Deletes a buffer unless a source still plays it; stopped sources let go of it first, as
    // OpenAL keeps an attached buffer alive.
    bool release(ALuint buf) {
        std::vector<ALuint> all;
        for (auto& [id, src] : sources_)
            if (src) all.push_back(src);
        // Free pool entries are included, because a finished one-shot source still has its last
        // buffer attached.
        for (auto& o : oneShots_) all.push_back(o.source);
        for (ALuint src : all) {
            ALint b = 0, state = AL_STOPPED;
            alGetSourcei(src, AL_BUFFER, &b);
            if (ALuint(b) != buf) continue;
            alGetSourcei(src, AL_SOURCE_STATE, &state);
            if (state == AL_PLAYING || state == AL_PAUSED) return false;
            alSourcei(src, AL_BUFFER, 0);
        }
        alDeleteBuffers(1, &buf);
        return true;
    }
    // Gives a source for a one-shot: first a free entry, then a new source, then the oldest one in
    // use. The entry leaves the list in each case, so the caller must push a new one for the
    // returned source.
    ALuint freeOneShot() {
        for (auto it = oneShots_.begin(); it != oneShots_.end(); ++it)
            if (!it->owner) {
                ALuint src = it->source;
                oneShots_.erase(it);
                return src;
            }
        // No entry is free at this point, so the size counts the one-shots in use. With 24 of
        // them, the 25th cuts the one at the front.
        if (oneShots_.size() < kMaxOneShots) {
            ALuint src = 0;
            alGetError();
            alGenSources(1, &src);
            // If OpenAL has no more sources to give, the code falls through and reuses the oldest
            // one, even below the limit.
            if (alGetError() == AL_NO_ERROR) return src;
        }
        if (oneShots_.empty()) return 0;
        // Pool full: cut the oldest one-shot.
        ALuint src = oneShots_.front().source;
        alSourceStop(src);
        oneShots_.erase(oneShots_.begin());
        return src;
    }

    ALCdevice* device_;
    ALCcontext* context_;
    // Maps an id to its AL source, or to 0 when none could be created.
    std::map<int, ALuint> sources_;
    std::vector<OneShot> oneShots_;
    std::map<const AudioClip*, ClipBuffer> buffers_;
    // Buffers whose clip has died, waiting until no source plays them.
    std::vector<ALuint> retired_;
    int next_ = 1;
    bool warnedSources_ = false;
    bool paused_ = false, pauseChecked_ = false;
    // Both stay null until the first pause change, and for good if the device lacks the extension.
    LPALCDEVICEPAUSESOFT pauseDevice_ = nullptr;
    LPALCDEVICERESUMESOFT resumeDevice_ = nullptr;
    ALfloat gainBeforePause_ = 1;
};

} // namespace

// Opens the default device. On failure it gives back what it had acquired, context before device,
// and puts the reason in `why`; on success the backend owns both.
std::unique_ptr<AudioBackend> makeOpenAlAudioBackend(std::string& why) {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) {
        why = "no sound device";
        return nullptr;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
        why = "the sound device gave no context";
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return nullptr;
    }
    return std::make_unique<OpenAlAudioBackend>(device, context);
}

} // namespace ws
