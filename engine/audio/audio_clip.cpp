/*
 * Turns WAV files into clips: the registered loader builds a path from the asset name, fromFile
 * reads it, and fromWav takes over the samples.
 */
#include "engine/audio/audio_clip.h"

namespace ws {

std::shared_ptr<AudioClip> AudioClip::fromFile(const std::string& path, std::string& error) {
    auto wav = readWavFile(path, error);
    if (!wav) return nullptr;
    // The clip leaves here with an empty name.
    return fromWav(std::move(*wav), {});
}

std::shared_ptr<AudioClip> AudioClip::fromWav(WavData wav, std::string name) {
    auto clip = std::make_shared<AudioClip>();
    clip->pcm_ = std::move(wav);
    clip->assetName = std::move(name);
    return clip;
}

void registerAudioClipLoader() {
    Assets::registerKind(AudioClip::assetKind(),
                         [](const std::string& name, std::string& error) -> std::shared_ptr<Asset> {
                             // Names carry no extension: "door" loads audio/door.wav.
                             return AudioClip::fromFile(Assets::path("audio/" + name + ".wav"), error);
                         });
}

} // namespace ws
