// Writes the game's sounds under assets/audio, all synthesised here: the button click, the crash,
// the menu music, the three trains' engines and horns, the station chime, the passengers'
// footsteps, and the plain engine hum the framework tests use. Deterministic, so running it again
// gives the same files.
//   make_sounds [OUTPUT_FOLDER]   (default: assets/audio)
//
// Loops are rendered into a ring (every voice's tail wraps round to the start, filters run twice
// round), so they join without a click however they are pitched.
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
constexpr int kRate = 22050;

using Buffer = std::vector<double>;

// Small fixed-seed noise; std's distributions differ between library versions.
struct Noise {
    uint32_t state = 0x2545F491u;
    explicit Noise(uint32_t seed = 0x2545F491u) : state(seed) {}
    double next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return double(state) / 2147483648.0 - 1.0;
    }
};

size_t samples(double seconds) { return size_t(std::lround(seconds * kRate)); }

// Adds v at sample i; in a loop the index wraps round.
void add(Buffer& b, size_t i, double v, bool ring) {
    if (ring)
        b[i % b.size()] += v;
    else if (i < b.size())
        b[i] += v;
}

// A one-pole low-pass; in a ring it runs twice round and keeps the second pass, so the state at
// the loop point is the state the loop really has there.
void lowpass(Buffer& b, double cutoffHz, bool ring) {
    const double a = 1.0 - std::exp(-kTau * cutoffHz / kRate);
    double y = 0;
    const int passes = ring ? 2 : 1;
    for (int p = 0; p < passes; ++p)
        for (size_t i = 0; i < b.size(); ++i) {
            y += (b[i] - y) * a;
            if (p == passes - 1) b[i] = y;
        }
}

void highpass(Buffer& b, double cutoffHz, bool ring) {
    Buffer low = b;
    lowpass(low, cutoffHz, ring);
    for (size_t i = 0; i < b.size(); ++i) b[i] -= low[i];
}

Buffer noise(size_t n, uint32_t seed) {
    Noise r(seed);
    Buffer b(n);
    for (auto& v : b) v = r.next();
    return b;
}

// Scales to the given peak.
void normalize(Buffer& b, double peak) {
    double m = 0;
    for (double v : b) m = std::max(m, std::abs(v));
    if (m > 0)
        for (double& v : b) v *= peak / m;
}

std::vector<int16_t> pcm(const Buffer& b) {
    std::vector<int16_t> s(b.size());
    for (size_t i = 0; i < b.size(); ++i) s[i] = int16_t(std::lround(std::clamp(b[i], -1.0, 1.0) * 32767.0));
    return s;
}

// Fades a one-shot in and out over a few milliseconds so it never starts or ends on a step.
void edges(Buffer& b, double inS = 0.002, double outS = 0.02) {
    size_t in = std::min(b.size(), samples(inS)), out = std::min(b.size(), samples(outS));
    for (size_t i = 0; i < in; ++i) b[i] *= double(i) / double(in);
    for (size_t i = 0; i < out; ++i) b[b.size() - 1 - i] *= double(i) / double(out);
}

double midi(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// ---- one-shots ---------------------------------------------------------------------------------

// A soft wooden tick.
Buffer click() {
    Buffer b(samples(0.06));
    Noise r(7);
    for (size_t i = 0; i < b.size(); ++i) {
        double t = double(i) / kRate;
        b[i] = 0.7 * std::sin(kTau * 1400 * t) * std::exp(-t * 95) +
               0.25 * std::sin(kTau * 2650 * t) * std::exp(-t * 160) + 0.3 * r.next() * std::exp(-t * 900);
    }
    normalize(b, 0.6);
    edges(b, 0.0005, 0.01);
    return b;
}

Buffer crash() {
    Buffer b = noise(samples(0.7), 11);
    lowpass(b, 1400, false);
    for (size_t i = 0; i < b.size(); ++i) {
        double t = double(i) / kRate;
        b[i] = (1.6 * b[i] + 0.5 * std::sin(kTau * 60 * t) * std::exp(-t * 8)) * std::exp(-t * 5);
    }
    normalize(b, 0.8);
    edges(b);
    return b;
}

// An envelope: rises over `a`, holds, falls over `r` to end at `len`.
double env(double t, double a, double len, double r) {
    if (t < 0 || t > len) return 0;
    double up = a > 0 ? std::min(1.0, t / a) : 1.0;
    double down = r > 0 ? std::min(1.0, (len - t) / r) : 1.0;
    return std::sin(0.5 * std::numbers::pi * up) * std::sin(0.5 * std::numbers::pi * down);
}

// Steam whistle: a breathy major chord that swells in and sighs out.
Buffer hornWhistle() {
    const double len = 1.35;
    Buffer b(samples(len + 0.05));
    Buffer breath = noise(b.size(), 21);
    highpass(breath, 900, false);
    lowpass(breath, 3200, false);
    const double f[] = {midi(74), midi(78), midi(81)}; // D, F#, A
    for (size_t i = 0; i < b.size(); ++i) {
        double t = double(i) / kRate;
        double e = env(t, 0.09, len, 0.35);
        double vib = 1.0 + 0.003 * std::sin(kTau * 5.2 * t);
        double v = 0;
        for (double hz : f) v += std::sin(kTau * hz * vib * t) + 0.18 * std::sin(kTau * 2 * hz * vib * t);
        b[i] = e * (0.3 * v + 0.55 * breath[i]);
    }
    normalize(b, 0.75);
    edges(b);
    return b;
}

// Band-limited sawtooth of a few harmonics.
double saw(double phase, int harmonics) {
    double v = 0;
    for (int h = 1; h <= harmonics; ++h) v += std::sin(phase * h) / h;
    return v;
}

// Diesel: two reeds a minor third apart, blown together.
Buffer hornDiesel() {
    const double len = 1.2;
    Buffer b(samples(len + 0.05));
    const double f[] = {311.1, 370.0};
    for (size_t i = 0; i < b.size(); ++i) {
        double t = double(i) / kRate;
        double e = env(t, 0.05, len, 0.22);
        b[i] = e * (saw(kTau * f[0] * t, 10) + 0.9 * saw(kTau * f[1] * t, 10));
    }
    lowpass(b, 2600, false);
    normalize(b, 0.7);
    edges(b);
    return b;
}

// Modern unit: a bright two-note call, high then low.
Buffer hornElectric() {
    const double note = 0.42, gap = 0.04;
    Buffer b(samples(2 * note + gap + 0.05));
    const double f[] = {midi(81), midi(76)}; // A, E
    for (int n = 0; n < 2; ++n) {
        double start = n * (note + gap);
        for (size_t i = samples(start); i < b.size(); ++i) {
            double t = double(i) / kRate - start;
            if (t > note) break;
            double e = env(t, 0.025, note, 0.09);
            double ph = kTau * f[n] * t;
            b[i] += e * (std::sin(ph) + 0.33 * std::sin(3 * ph) + 0.15 * std::sin(5 * ph) +
                         0.08 * std::sin(2 * ph));
        }
    }
    lowpass(b, 4000, false);
    normalize(b, 0.65);
    edges(b);
    return b;
}

// A bell: a few inharmonic partials that ring down at their own rates.
void bell(Buffer& b, double start, double hz, double gain) {
    const double ratio[] = {1.0, 2.0, 2.76, 4.07, 5.4};
    const double amp[] = {1.0, 0.45, 0.22, 0.12, 0.06};
    const double decay[] = {1.6, 2.4, 3.6, 5.0, 7.0};
    for (size_t i = samples(start); i < b.size(); ++i) {
        double t = double(i) / kRate - start;
        double v = 0;
        for (int p = 0; p < 5; ++p) v += amp[p] * std::sin(kTau * hz * ratio[p] * t) * std::exp(-t * decay[p]);
        b[i] += gain * v * std::min(1.0, t / 0.002);
    }
}

// The station's arrival chime: three bells stepping down a major triad.
Buffer stationChime() {
    Buffer b(samples(3.2));
    bell(b, 0.0, midi(79), 1.0);  // G
    bell(b, 0.42, midi(76), 0.9); // E
    bell(b, 0.84, midi(72), 1.0); // C
    normalize(b, 0.7);
    edges(b, 0.001, 0.3);
    return b;
}

// ---- loops -------------------------------------------------------------------------------------

// Steam: four chuffs a second (at pitch 1), each a puff of dark noise, over a low rumble.
Buffer engineSteam() {
    const double len = 1.0;
    Buffer b(samples(len));
    Buffer puff = noise(b.size(), 31);
    lowpass(puff, 900, true);
    highpass(puff, 120, true);
    Buffer rumble = noise(b.size(), 32);
    lowpass(rumble, 160, true);
    const double accent[] = {1.0, 0.62, 0.85, 0.58};
    for (size_t i = 0; i < b.size(); ++i) {
        double t = double(i) / kRate;
        double e = 0;
        for (int c = 0; c < 4; ++c) {
            // The distance since chuff c, round the ring.
            double since = std::fmod(t - c * len / 4 + len, len);
            e += accent[c] * std::min(1.0, since / 0.012) * std::exp(-since * 13);
        }
        b[i] = 1.3 * e * puff[i] + 0.9 * rumble[i] + 0.06 * std::sin(kTau * 52 * t);
    }
    normalize(b, 0.7);
    return b;
}

// Diesel: a throbbing low firing note with its harmonics and a little exhaust noise.
Buffer engineDiesel() {
    const double len = 0.5; // 38 Hz fits 19 times, the 8 Hz throb 4 times
    Buffer b(samples(len));
    Buffer exhaust = noise(b.size(), 41);
    lowpass(exhaust, 500, true);
    Noise phases(42);
    double phase[12];
    for (double& p : phase) p = (phases.next() + 1) * std::numbers::pi;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = double(i) / kRate;
        double v = 0;
        for (int h = 1; h <= 12; ++h) v += std::sin(kTau * 38 * h * t + phase[h - 1]) / std::pow(h, 0.85);
        double throb = 0.75 + 0.25 * std::sin(kTau * 8 * t);
        b[i] = throb * (0.55 * v + 1.4 * exhaust[i]);
    }
    lowpass(b, 1800, true);
    normalize(b, 0.7);
    return b;
}

// Electric: a mains hum under the traction motors' whine, with a breath of air.
Buffer engineElectric() {
    const double len = 1.0;
    Buffer b(samples(len));
    Buffer air = noise(b.size(), 51);
    lowpass(air, 1200, true);
    highpass(air, 200, true);
    for (size_t i = 0; i < b.size(); ++i) {
        double t = double(i) / kRate;
        double hum =
            std::sin(kTau * 100 * t) + 0.35 * std::sin(kTau * 200 * t) + 0.12 * std::sin(kTau * 300 * t);
        double whine = 0.22 * std::sin(kTau * 740 * t) + 0.08 * std::sin(kTau * 1110 * t) +
                       0.05 * std::sin(kTau * 1480 * t);
        double swell = 0.85 + 0.15 * std::sin(kTau * 2 * t);
        b[i] = 0.5 * hum + swell * whine + 0.9 * air[i];
    }
    normalize(b, 0.6);
    return b;
}

// The plain hum the framework tests play: whole cycles of 60 Hz and its harmonics in 0.5 s.
Buffer engineHum() {
    Buffer b(samples(0.5));
    for (size_t i = 0; i < b.size(); ++i) {
        double t = double(i) / kRate;
        double v = 0;
        for (int h = 1; h <= 6; ++h) v += std::sin(kTau * 60 * h * t) / h;
        b[i] = 0.35 * v;
    }
    return b;
}

// Footsteps of a few people on a platform: soft heel thumps and scuffs at uneven times.
Buffer footsteps() {
    const double len = 1.2;
    Buffer b(samples(len));
    const double at[] = {0.0, 0.22, 0.39, 0.61, 0.8, 0.99};
    const double gain[] = {1.0, 0.7, 0.85, 0.6, 0.95, 0.72};
    for (int s = 0; s < 6; ++s) {
        Buffer grit = noise(samples(0.12), 60 + uint32_t(s));
        lowpass(grit, 1700 + 300 * (s % 3), false);
        for (size_t i = 0; i < grit.size(); ++i) {
            double t = double(i) / kRate;
            double heel =
                grit[i] * std::exp(-t * 60) + 0.5 * std::sin(kTau * (85 + 10 * s) * t) * std::exp(-t * 45);
            double scuff = t > 0.05 ? 0.35 * grit[i] * std::exp(-(t - 0.05) * 70) : 0.0;
            add(b, samples(at[s]) + i, gain[s] * (heel + scuff) * std::min(1.0, t / 0.002), true);
        }
    }
    lowpass(b, 3000, true);
    normalize(b, 0.55);
    return b;
}

// A plucked note (kalimba-like): the fundamental and a soft fourth harmonic, ringing down.
void pluck(Buffer& b, double start, double hz, double gain, double decay) {
    const size_t n = samples(std::min(3.0, 6.0 / decay));
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        double v = std::sin(kTau * hz * t) + 0.2 * std::sin(kTau * 4 * hz * t) * std::exp(-t * 8) +
                   0.1 * std::sin(kTau * 2 * hz * t);
        add(b, samples(start) + i, gain * v * std::exp(-t * decay) * std::min(1.0, t / 0.004), true);
    }
}

// A held chord of soft, slightly detuned tones.
void pad(Buffer& b, double start, double len, const std::vector<int>& notes, double gain) {
    const size_t n = samples(len + 0.6);
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        double e = env(t, 0.35, len + 0.6, 0.9);
        double v = 0;
        for (int note : notes) {
            double hz = midi(note);
            v += std::sin(kTau * hz * 0.9985 * t) + std::sin(kTau * hz * 1.0015 * t) +
                 0.25 * std::sin(kTau * 2 * hz * t);
        }
        add(b, samples(start) + i, gain * e * v, true);
    }
}

// The menus' music: four bars at 80 beats a minute over C, A minor, F and G, a soft pad, a
// plucked bass and an arpeggio on top, with a quiet shaker on the off-beats. 12 s, seamless.
Buffer musicLoop() {
    const double beat = 0.75, bar = 4 * beat;
    Buffer b(samples(4 * bar));
    struct Chord {
        int root;
        std::vector<int> tones;
    };
    const Chord chords[] = {
        {48, {60, 64, 67}}, // C
        {45, {57, 60, 64}}, // A minor
        {41, {57, 60, 65}}, // F
        {43, {59, 62, 67}}, // G
    };
    // The arpeggio's steps through the chord (index into tones, octave up), in eighth notes.
    const int steps[8] = {0, 1, 2, 4, 1, 2, 0, 2};
    for (int c = 0; c < 4; ++c) {
        const double t0 = c * bar;
        pad(b, t0, bar, chords[c].tones, 0.05);
        pluck(b, t0, midi(chords[c].root), 0.42, 2.4);
        pluck(b, t0 + 2 * beat, midi(chords[c].root + 7), 0.3, 2.8);
        for (int e = 0; e < 8; ++e) {
            int k = steps[e];
            int note = k == 4 ? chords[c].tones[0] + 24 : chords[c].tones[size_t(k)] + 12;
            // The last bar climbs back towards the top of the loop.
            if (c == 3 && e >= 6) note = chords[0].tones[size_t(e - 5)] + 12;
            pluck(b, t0 + e * beat / 2, midi(note), e % 2 ? 0.14 : 0.2, 4.5);
        }
    }
    for (int e = 0; e < 32; ++e) {
        Buffer s = noise(samples(0.06), 90 + uint32_t(e));
        highpass(s, 5000, false);
        for (size_t i = 0; i < s.size(); ++i) {
            double t = double(i) / kRate;
            add(b, samples((e + 0.5) * beat / 2) + i, (e % 2 ? 0.05 : 0.08) * s[i] * std::exp(-t * 70), true);
        }
    }
    normalize(b, 0.7);
    return b;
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
    struct Sound {
        const char* name;
        Buffer (*make)();
    };
    const Sound sounds[] = {
        {"click", click},
        {"crash", crash},
        {"music_loop", musicLoop},
        {"engine_hum", engineHum},
        {"engine_steam", engineSteam},
        {"engine_diesel", engineDiesel},
        {"engine_electric", engineElectric},
        {"horn_whistle", hornWhistle},
        {"horn_diesel", hornDiesel},
        {"horn_electric", hornElectric},
        {"station_chime", stationChime},
        {"footsteps", footsteps},
    };
    bool ok = true;
    for (auto& s : sounds)
        ok = write(dir / (std::string(s.name) + ".wav"), ws::encodeWav(1, kRate, 16, pcm(s.make()))) && ok;
    return ok ? 0 : 1;
}
