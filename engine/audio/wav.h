#pragma once
// WAV (RIFF/WAVE) reading: uncompressed PCM, 8- or 16-bit, mono or stereo. Every length in the
// file is checked against the bytes actually present, so a short or lying file is an error, never
// a read past the end.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ws {

struct WavData {
    int channels = 0;      // 1 or 2
    int sampleRate = 0;    // frames per second
    int bitsPerSample = 0; // as stored in the file: 8 or 16
    // Interleaved signed 16-bit samples; 8-bit files are widened so every backend takes one form.
    std::vector<int16_t> samples;

    size_t frameCount() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
    double duration() const { return sampleRate > 0 ? double(frameCount()) / sampleRate : 0.0; }
};

// Parses a whole file held in memory. On failure returns nullopt and says why in `error`.
std::optional<WavData> parseWav(std::span<const uint8_t> bytes, std::string& error);
// Reads and parses a file; files above maxBytes are refused before they are read.
std::optional<WavData> readWavFile(const std::string& path, std::string& error, size_t maxBytes = 64u << 20);

// Encodes PCM as a canonical 44-byte-header WAV file (tests and the placeholder-sound tool).
// bitsPerSample 8 stores (sample >> 8) + 128 per sample.
std::vector<uint8_t> encodeWav(int channels, int sampleRate, int bitsPerSample,
                               std::span<const int16_t> samples);

} // namespace ws
