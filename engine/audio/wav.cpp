/*
 * Turns WAV bytes into interleaved 16-bit samples and back again. On the way in, readWavFile loads
 * the whole file and passes it to parseWav, which checks the header, walks the chunks until it has
 * the format and the sample data, and only then validates the format and converts. Each failure
 * leaves through one helper that fills in the error text and returns an empty result. On the way
 * out, encodeWav builds header and samples in a single buffer. The functions share no state.
 */
#include "engine/audio/wav.h"

#include <cstring>
#include <fstream>

namespace ws {

namespace {

// Built from single bytes, so neither alignment nor the byte order of the host matters: 0x44 0xAC
// gives 0xAC44, which is 44100. The caller must make sure that the bytes exist.
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
    // Each byte is widened before its shift; as a plain int, a high byte of 0x80 or more would
    // overflow when shifted by 24.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
// The array type accepts only four-character literals; the terminator is the fifth element and is
// not compared.
bool tagIs(const uint8_t* p, const char (&tag)[5]) { return std::memcmp(p, tag, 4) == 0; }

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// The GUID tail every WAVE_FORMAT_EXTENSIBLE sub-format shares; the first two bytes hold the tag.
constexpr uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                   0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

std::optional<WavData> fail(std::string& error, std::string why) {
    error = std::move(why);
    return std::nullopt;
}

} // namespace

std::optional<WavData> parseWav(std::span<const uint8_t> bytes, std::string& error) {
    const size_t n = bytes.size();
    const uint8_t* b = bytes.data();
    if (n < 12) return fail(error, "not a WAV file: shorter than its RIFF header");
    if (!tagIs(b, "RIFF") || !tagIs(b + 8, "WAVE")) return fail(error, "not a WAV file: no RIFF/WAVE header");
    // The RIFF size may exceed the file (a truncated download); the chunk walk below is bounded by
    // what is really there, and a data chunk cut short is reported as truncation.
    size_t end = n;
    // Added in 64 bits so that a size near the 32-bit limit cannot wrap. A RIFF size smaller than
    // the file ends the walk early, leaving trailing bytes unread.
    if (uint64_t riffEnd = uint64_t(le32(b + 4)) + 8; riffEnd < end) end = size_t(riffEnd);

    bool haveFmt = false;
    uint16_t format = 0, channels = 0, bits = 0, blockAlign = 0;
    uint32_t rate = 0;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;

    size_t pos = 12;
    // The condition guarantees a full 8-byte chunk header, so `end - body` below cannot go under
    // zero.
    while (pos + 8 <= end && !data) {
        const uint8_t* chunk = b + pos;
        const size_t size = le32(chunk + 4);
        const size_t body = pos + 8;
        const size_t avail = end - body;
        if (tagIs(chunk, "fmt ")) {
            if (size < 16 || size > avail) return fail(error, "truncated WAV: fmt chunk cut short");
            format = le16(chunk + 8);
            channels = le16(chunk + 10);
            rate = le32(chunk + 12);
            blockAlign = le16(chunk + 20);
            bits = le16(chunk + 22);
            if (format == kFormatExtensible) {
                if (size < 40) return fail(error, "malformed WAV: extensible fmt chunk too short");
                // The GUID starts 24 bytes into the chunk body and is 16 bytes long, hence the
                // minimum of 40. Its first two bytes replace the extensible tag, so the PCM check
                // after the loop treats both header forms alike.
                const uint8_t* guid = chunk + 8 + 24;
                if (std::memcmp(guid + 2, kGuidTail, sizeof kGuidTail) != 0)
                    return fail(error, "unsupported WAV: unknown sub-format");
                format = le16(guid);
            }
            haveFmt = true;
        } else if (tagIs(chunk, "data")) {
            if (!haveFmt) return fail(error, "malformed WAV: data chunk before fmt chunk");
            if (size > avail)
                return fail(error, "truncated WAV: data chunk holds " + std::to_string(avail) + " of " +
                                       std::to_string(size) + " bytes");
            data = chunk + 8;
            dataSize = size;
            break;
        }
        // Chunks are padded to an even length; skip the ones we do not read (LIST, fact, cue...).
        const size_t step = size + (size & 1);
        // Compared before it is added, so pos never passes the end. A chunk of 5 bytes takes a
        // step of 6. Leaving here with something missing leads to one of the errors below.
        if (step > avail) break;
        pos = body + step;
    }
    if (!haveFmt) return fail(error, "malformed WAV: no fmt chunk");
    if (!data) return fail(error, "truncated WAV: no data chunk");
    if (format != kFormatPcm)
        return fail(error, "unsupported WAV: format " + std::to_string(format) + " is not PCM");
    if (channels != 1 && channels != 2)
        return fail(error, "unsupported WAV: " + std::to_string(channels) + " channels (mono or stereo only)");
    if (bits != 8 && bits != 16)
        return fail(error, "unsupported WAV: " + std::to_string(bits) + "-bit samples (8 or 16 only)");
    if (rate < 1000 || rate > 384000)
        return fail(error, "unsupported WAV: sample rate " + std::to_string(rate));
    // One sample for each channel: 16-bit stereo gives 4 bytes. The checks above keep this at 1 or
    // more, so the remainder below never divides by zero.
    const size_t frameBytes = size_t(channels) * (bits / 8);
    if (blockAlign != frameBytes) return fail(error, "malformed WAV: block align does not match the format");
    if (dataSize % frameBytes != 0) return fail(error, "malformed WAV: data is not a whole number of frames");
    if (dataSize == 0) return fail(error, "empty WAV: no samples");

    WavData out;
    out.channels = channels;
    out.sampleRate = int(rate);
    out.bitsPerSample = bits;
    // Counts samples, not frames: 8 bytes of 16-bit stereo are 4 samples in 2 frames.
    const size_t count = dataSize / (bits / 8);
    out.samples.resize(count);
    if (bits == 8) {
        // 8-bit WAV samples are unsigned with silence at 128: 0 becomes -32768, 128 becomes 0 and
        // 255 becomes 32512.
        for (size_t i = 0; i < count; ++i) out.samples[i] = int16_t((int(data[i]) - 128) * 256);
    } else {
        for (size_t i = 0; i < count; ++i) out.samples[i] = int16_t(le16(data + 2 * i));
    }
    return out;
}

std::optional<WavData> readWavFile(const std::string& path, std::string& error, size_t maxBytes) {
    // Opened at its end, so tellg gives the size before anything is read or allocated.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return fail(error, "cannot open " + path);
    const std::streamoff size = in.tellg();
    if (size < 0) return fail(error, "cannot read " + path);
    if (uint64_t(size) > maxBytes)
        return fail(error, path + " is larger than " + std::to_string(maxBytes) + " bytes");
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return fail(error, "cannot read " + path);
    auto wav = parseWav(bytes, error);
    if (!wav) error = path + ": " + error;
    return wav;
}

std::vector<uint8_t> encodeWav(int channels, int sampleRate, int bitsPerSample,
                               std::span<const int16_t> samples) {
    // The caller must pass 8 or 16 bits: the loop below writes two bytes for each sample unless
    // the depth is 8, and the header has to agree with that.
    const uint32_t bytesPer = uint32_t(bitsPerSample / 8);
    const uint32_t dataSize = uint32_t(samples.size()) * bytesPer;
    std::vector<uint8_t> out;
    out.reserve(44 + dataSize + 1);
    auto put16 = [&](uint32_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    auto put32 = [&](uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(t[i]));
    };
    tag("RIFF");
    // Counts what follows the first 8 bytes, pad byte included. Three 8-bit mono samples give 36 +
    // 3 + 1 = 40, in a file of 48 bytes, while the data chunk still states 3.
    put32(36 + dataSize + (dataSize & 1));
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(kFormatPcm);
    put16(uint32_t(channels));
    put32(uint32_t(sampleRate));
    put32(uint32_t(sampleRate) * uint32_t(channels) * bytesPer);
    put16(uint32_t(channels) * bytesPer);
    put16(uint32_t(bitsPerSample));
    tag("data");
    put32(dataSize);
    for (int16_t s : samples) {
        if (bitsPerSample == 8)
            out.push_back(uint8_t((s >> 8) + 128));
        else
            put16(uint16_t(s));
    }
    if (dataSize & 1) out.push_back(0);
    return out;
}

} // namespace ws
