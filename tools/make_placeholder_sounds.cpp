// Writes the placeholder sounds under assets/audio: a button click, a crash, a music loop and an
// engine hum. Deterministic, so running it again gives the same files.
//   make_placeholder_sounds [OUTPUT_FOLDER]   (default: assets/audio)
#include "engine/audio/wav.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kTau = 2 * std::numbers::pi;

int16_t toSample(double v) {
    return int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0));
}

// Small fixed-seed noise; std's distributions differ between library versions.
struct Noise {
    uint32_t state = 0x2545F491u;
    double next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return double(state) / 2147483648.0 - 1.0;
    }
};

std::vector<int16_t> click(int rate) {
    std::vector<int16_t> s(size_t(rate * 0.04));
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / rate;
        s[i] = toSample(0.8 * std::sin(kTau * 2000 * t) * std::exp(-t * 120));
    }
    return s;
}

std::vector<int16_t> crash(int rate) {
    Noise noise;
    std::vector<int16_t> s(size_t(rate * 0.7));
    double low = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / rate;
        low += (noise.next() - low) * 0.2; // darker noise
        double thump = std::sin(kTau * 60 * t) * std::exp(-t * 8);
        s[i] = toSample((0.7 * low + 0.4 * thump) * std::exp(-t * 5));
    }
    return s;
}

// Four soft notes, each fading in and out, so the loop point is silent.
std::vector<int16_t> musicLoop(int rate) {
    const double notes[4] = {261.63, 329.63, 392.00, 329.63};
    const size_t perNote = size_t(rate / 2);
    std::vector<int16_t> s(perNote * 4 * 2);
    for (size_t n = 0; n < 4; ++n)
        for (size_t i = 0; i < perNote; ++i) {
            double t = double(i) / rate;
            double env = std::sin(std::numbers::pi * double(i) / double(perNote));
            double tone = std::sin(kTau * notes[n] * t) + 0.3 * std::sin(kTau * 2 * notes[n] * t);
            double left = 0.45 * env * tone;
            double right =
                0.45 * env *
                (std::sin(kTau * notes[n] * 1.002 * t) + 0.3 * std::sin(kTau * notes[(n + 2) % 4] * t));
            size_t k = (n * perNote + i) * 2;
            s[k] = toSample(left);
            s[k + 1] = toSample(right);
        }
    return s;
}

// Whole cycles of 60 Hz and its harmonics in 0.5 s: loops without a click.
std::vector<int16_t> engineHum(int rate) {
    std::vector<int16_t> s(size_t(rate / 2));
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / rate;
        double v = 0;
        for (int h = 1; h <= 6; ++h)
            v += std::sin(kTau * 60 * h * t) / h;
        s[i] = toSample(0.35 * v);
    }
    return s;
}

bool write(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", file.string().c_str());
        return false;
    }
    std::printf("%s: %zu bytes\n", file.string().c_str(), bytes.size());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::filesystem::path dir = argc > 1 ? argv[1] : "assets/audio";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    bool ok = write(dir / "click.wav", ws::encodeWav(1, 22050, 16, click(22050)));
    ok = write(dir / "crash.wav", ws::encodeWav(1, 22050, 16, crash(22050))) && ok;
    ok = write(dir / "music_loop.wav", ws::encodeWav(2, 16000, 8, musicLoop(16000))) && ok;
    ok = write(dir / "engine_hum.wav", ws::encodeWav(1, 22050, 16, engineHum(22050))) && ok;
    return ok ? 0 : 1;
}
