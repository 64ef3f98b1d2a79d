#pragma once
// What the audio module asks of a sound backend. One backend voice slot per audio source (its
// main clip) plus any number of one-shots layered on it. Backends: OpenAL (a real device) and null
// (no device: keeps play heads so isPlaying/time behave, and makes no sound).
#include "engine/core/math.h"

#include <memory>
#include <string>

namespace ws {

class AudioClip;

struct VoiceParams {
    float volume = 1; // already 0 when the source is muted
    float pitch = 1;
    bool loop = false;
    bool spatial = false; // false: plays as is, wherever the listener is
    Vec3 position{0, 0, 0};
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual const char* name() const = 0;

    virtual int addSource() = 0;
    virtual void removeSource(int id) = 0; // stops everything it plays
    virtual void setParams(int id, const VoiceParams& p) = 0;
    // Plays clip as the source's main clip from the start, replacing what it played.
    virtual void play(int id, const std::shared_ptr<const AudioClip>& clip, const VoiceParams& p) = 0;
    // Layers a clip over whatever the source plays; volumeScale multiplies the source volume.
    virtual void playOneShot(int id, const std::shared_ptr<const AudioClip>& clip, float volumeScale,
                             const VoiceParams& p) = 0;
    virtual void stop(int id) = 0;             // main clip and one-shots
    virtual bool isPlaying(int id) const = 0;  // main clip only
    virtual double playhead(int id) const = 0; // seconds into the main clip

    virtual void setListener(const Vec3& position, const Quat& rotation, float gain) = 0;
    // Once a frame, with the unscaled frame time: sound runs in real time, also while paused.
    virtual void update(double dt) = 0;
    // Holds every sound where it is (the game went to the background) or lets them go on; sounds
    // started while held wait too.
    virtual void setPaused(bool paused) = 0;
};

std::unique_ptr<AudioBackend> makeNullAudioBackend();
// Opens the default OpenAL device; nullptr when there is none (no sound card, no driver).
std::unique_ptr<AudioBackend> makeOpenAlAudioBackend(std::string& why);

} // namespace ws
