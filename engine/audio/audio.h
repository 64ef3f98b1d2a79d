#pragma once
// Sound: audio sources on objects, the listener, and the module that owns the backend.
//
//   auto* src = camera.getComponent<AudioSource>();
//   src->playOneShot(clickSound);     // a click over whatever the source plays
//   src->pitch = 0.75f;               // takes effect this frame
//
// Headless (and with no sound device) a null backend plays silently but keeps play heads, so
// isPlaying() and time() behave; either way the module records every play in history(), which
// tests and the scenario expectation `expect sound "CLIP" [on TARGET]` read.
#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ws {

class AudioBackend;
class AudioModule;

// Which of the player's two volume settings a source follows.
enum class AudioChannel { Sound, Music };
std::vector<std::pair<std::string, AudioChannel>> enumNames(AudioChannel);

class AudioSource : public Behaviour {
public:
    // Scene-set fields.
    std::shared_ptr<AudioClip> clip;
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool playOnAwake = true;
    bool mute = false;
    bool spatial = false; // attenuated by distance to the listener (mono clips only)
    AudioChannel channel = AudioChannel::Sound;

    ~AudioSource() override;

    void play();
    void stop();
    void playOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale = 1.0f);
    bool isPlaying() const; // the main clip; one-shots do not count
    double time() const;    // seconds into the main clip

    // Operations for bindings and scenarios.
    void Play() { play(); }
    void Stop() { stop(); }
    void PlayOneShot(std::shared_ptr<AudioClip> c) { playOneShot(c); }

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    friend class AudioModule;
    AudioModule* module_ = nullptr; // set while registered
    int voice_ = 0;
    VoiceParams sent_; // what the voice was last given
};

class AudioListener : public Behaviour {
public:
    // Master volume of everything heard.
    float volume = 1;
    void onEnable() override;
    void onDisable() override;
};

struct PlayRecord {
    long long seq = 0; // position in the whole run's sequence of plays
    long long frame = 0;
    double time = 0;        // unscaled time of the play
    std::string objectPath; // object of the source
    std::string clip;       // clip asset name
    bool oneShot = false;
    float pitch = 1;
    float volume = 1; // effective: 0 when muted; includes the channel's volume and a one-shot's scale
    bool loop = false;
    AudioChannel channel = AudioChannel::Sound;
};

class AudioModule : public EngineModule {
public:
    explicit AudioModule(std::unique_ptr<AudioBackend> backend);
    ~AudioModule() override;
    // Window mode opens the sound device through OpenAL, falling back to the null backend (with
    // one information line) when there is none; headless always uses the null backend.
    static std::unique_ptr<AudioModule> create(bool headless);
    // The running engine's audio module, or nullptr.
    static AudioModule* get();

    const char* moduleName() const override { return "audio"; }
    void afterLateUpdate() override;

    // Silences everything heard while something takes the screen from the game (a full-screen
    // ad); the sources keep their own state and are heard again when unmuted.
    void setMuted(bool muted) { muted_ = muted; }
    bool muted() const { return muted_; }
    // Holds every sound where it is while the game is in the background (the window lost focus)
    // and lets them go on when it comes back.
    void setPaused(bool paused);
    bool paused() const { return paused_; }

    // The player's volume for a channel, 0..1 (1 until set); multiplies every source on it.
    void setChannelVolume(AudioChannel c, float volume);
    float channelVolume(AudioChannel c) const { return channelVolume_[int(c)]; }
    // What a source's voice is given now: its volume times its channel's, 0 when muted.
    float effectiveVolume(const AudioSource& s) const;

    AudioBackend& backend() { return *backend_; }
    const char* backendName() const;

    // Every play since the start (or the last clearHistory), oldest first. Bounded: the oldest
    // entries go once it holds kHistoryLimit; seq keeps counting.
    const std::deque<PlayRecord>& history() const { return history_; }
    long long nextSeq() const { return nextSeq_; }
    void clearHistory() { history_.clear(); }
    static constexpr size_t kHistoryLimit = 10000;

    // For the components.
    void addSource(AudioSource& s);
    void removeSource(AudioSource& s);
    void play(AudioSource& s);
    void playOneShot(AudioSource& s, const std::shared_ptr<AudioClip>& clip, float volumeScale);
    void stop(AudioSource& s);
    bool isPlaying(const AudioSource& s) const;
    double time(const AudioSource& s) const;
    void addListener(AudioListener& l);
    void removeListener(AudioListener& l);
    size_t sourceCount() const { return sources_.size(); }

private:
    void record(const AudioSource& s, const AudioClip& clip, bool oneShot, float volume);
    std::unique_ptr<AudioBackend> backend_;
    std::vector<AudioSource*> sources_;
    std::vector<AudioListener*> listeners_;
    std::deque<PlayRecord> history_;
    long long nextSeq_ = 0;
    bool muted_ = false;
    bool mutedApplied_ = false;
    bool paused_ = false;
    float channelVolume_[2] = {1, 1};
};

// Registers AudioSource, AudioListener and the clip asset kind, and the scenario commands.
void registerAudioTypes();

} // namespace ws
