#pragma once
// Sound clips: PCM loaded from assets/audio/<name>.wav, shared and immutable once loaded.
#include "engine/audio/wav.h"
#include "engine/core/registry.h"

#include <memory>
#include <string>

namespace ws {

class AudioClip : public Asset {
public:
    static const char* assetKind() { return "audio clip"; }

    // Loads assets/audio/<name>.wav (through the asset cache: Assets::get<AudioClip>(name)).
    static std::shared_ptr<AudioClip> fromFile(const std::string& path, std::string& error);
    static std::shared_ptr<AudioClip> fromWav(WavData wav, std::string name);

    const std::string& name() const { return assetName; }
    int channels() const { return pcm_.channels; }
    int frequency() const { return pcm_.sampleRate; }
    int bitsPerSample() const { return pcm_.bitsPerSample; }
    size_t frames() const { return pcm_.frameCount(); }
    double length() const { return pcm_.duration(); } // seconds
    const std::vector<int16_t>& samples() const { return pcm_.samples; }

private:
    WavData pcm_;
};

// Registers the "audio clip" asset kind (called by registerAudioTypes).
void registerAudioClipLoader();

} // namespace ws
