/*
 * Builds WAV files byte by byte in memory and checks what parseWav makes of them. Small helpers
 * nest: the put functions write numbers, chunk() wraps a body, and riff() wraps the chunks into a
 * file, with optional false sizes at both levels. Good files must yield the exact samples, and bad
 * ones no result plus a message holding a given text. Further tests cut files produced by
 * encodeWav, send samples through it and back, and read a real asset from disk.
 */
#include "engine/audio/wav.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace ws {
namespace {

using Bytes = std::vector<uint8_t>;

// WAV numbers are little-endian, so the low byte goes first: 0x1234 becomes 34 12. Bits above the
// lowest 16 are dropped.
void put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
// push_back rather than insert: GCC 12 warns falsely about inserting ranges into byte vectors.
void append(Bytes& b, const Bytes& more) {
    for (uint8_t v : more) b.push_back(v);
}
// Copies exactly four characters, so the string must have at least four; that is why "fmt "
// carries a trailing space.
void tag(Bytes& b, const char* t) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(t[i]));
}

// A chunk with its declared size (which a broken file may get wrong) and its body.
Bytes chunk(const char* id, const Bytes& body, std::optional<uint32_t> declared = std::nullopt) {
    Bytes b;
    tag(b, id);
    put32(b, declared.value_or(uint32_t(body.size())));
    append(b, body);
    // RIFF pads odd bodies to an even length without counting the pad: three bytes declare 3 but
    // take up 4. With an explicit size no pad is added, so the body ends exactly where the case
    // wants it to.
    if (!declared && (body.size() & 1)) b.push_back(0);
    return b;
}

// The cases fill this by position, as in {1, 2, 22050, 16}, so reordering the fields would
// silently change their meaning.
struct Fmt {
    uint16_t format = 1;
    uint16_t channels = 1;
    uint32_t rate = 8000;
    uint16_t bits = 16;
    int blockAlign = -1; // -1: the right one
};

Bytes fmtBody(const Fmt& f) {
    Bytes b;
    // Bytes per frame: stereo 16-bit gives 2 * (16 / 8) = 4. The division is integral, so 4-bit
    // samples would give 0, and the ADPCM case passes 256 itself.
    uint16_t align = f.blockAlign >= 0 ? uint16_t(f.blockAlign) : uint16_t(f.channels * (f.bits / 8));
    put16(b, f.format);
    put16(b, f.channels);
    put32(b, f.rate);
    // Bytes per second, taken from the align written below. In the case with a wrong block align
    // the two fields therefore still agree with each other.
    put32(b, f.rate * align);
    put16(b, align);
    put16(b, f.bits);
    return b;
}

// WAVE_FORMAT_EXTENSIBLE wrapping the sub-format tag `sub`.
Bytes extensibleBody(const Fmt& f, uint16_t sub) {
    Fmt outer = f;
    // The outer tag only says "extensible"; the format that counts is `sub`, further down.
    outer.format = 0xFFFE;
    Bytes b = fmtBody(outer);
    // The size of what follows: 2 + 4 + 2 + 14 = 22 bytes.
    put16(b, 22);     // cbSize
    put16(b, f.bits); // valid bits
    // The speaker mask: front left and right for stereo, otherwise front centre.
    put32(b, f.channels == 2 ? 3 : 4);
    put16(b, sub);
    // Together with the two bytes of `sub` this completes the 16-byte sub-format GUID. The foreign
    // GUID case changes its last byte.
    const uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                              0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    for (uint8_t v : tail) b.push_back(v);
    return b;
}

// The size counts "WAVE" and the chunks but not the eight bytes before them, so riff({}) is a
// 12-byte file that declares 4.
Bytes riff(const std::vector<Bytes>& chunks, std::optional<uint32_t> declared = std::nullopt) {
    Bytes body;
    tag(body, "WAVE");
    for (auto& c : chunks) append(body, c);
    Bytes b;
    tag(b, "RIFF");
    put32(b, declared.value_or(uint32_t(body.size())));
    append(b, body);
    return b;
}

// Negative samples are stored in two's complement: -1000 is 0xFC18 and becomes 18 FC.
Bytes pcm16(std::initializer_list<int16_t> s) {
    Bytes b;
    for (int16_t v : s) put16(b, uint16_t(v));
    return b;
}

// `bits` is the width in the file, while `samples` holds the values after widening to 16 bits,
// interleaved by channel.
struct GoodCase {
    const char* name;
    Bytes file;
    int channels, rate, bits;
    std::vector<int16_t> samples;
};

TEST(WavParse, ReadsThePcmLayoutsWeSupport) {
    Fmt mono16, stereo16{1, 2, 22050, 16}, mono8{1, 1, 11025, 8}, stereo8{1, 2, 16000, 8};
    // An 8-bit value v becomes (v - 128) * 256, so 255 gives 32512 and not 32767, and 1 gives
    // -32512. In the odd-length case the LIST chunk after the data makes the pad byte lie inside
    // the file, where it could be mistaken for a fourth sample.
    const GoodCase cases[] = {
        {"mono 16-bit",
         riff({chunk("fmt ", fmtBody(mono16)), chunk("data", pcm16({0, 1000, -1000, -32768, 32767}))}),
         1,
         8000,
         16,
         {0, 1000, -1000, -32768, 32767}},
        {"stereo 16-bit",
         riff({chunk("fmt ", fmtBody(stereo16)), chunk("data", pcm16({1, -1, 2, -2}))}),
         2,
         22050,
         16,
         {1, -1, 2, -2}},
        // 8-bit is unsigned around 128 and widens to the 16-bit range.
        {"mono 8-bit",
         riff({chunk("fmt ", fmtBody(mono8)), chunk("data", Bytes{128, 0, 255, 129})}),
         1,
         11025,
         8,
         {0, -32768, 32512, 256}},
        {"mono 8-bit, odd length: the pad byte is not a sample",
         riff({chunk("fmt ", fmtBody(mono8)), chunk("data", Bytes{128, 0, 255}), chunk("LIST", Bytes{9, 9})}),
         1,
         11025,
         8,
         {0, -32768, 32512}},
        {"stereo 8-bit",
         riff({chunk("fmt ", fmtBody(stereo8)), chunk("data", Bytes{128, 128, 0, 255, 1, 2})}),
         2,
         16000,
         8,
         {0, 0, -32768, 32512, -32512, -32256}},
        {"chunks before data are skipped, odd ones with their pad byte",
         riff({chunk("LIST", Bytes{'a', 'b', 'c'}), chunk("fmt ", fmtBody(mono16)),
               chunk("fact", Bytes{1, 0, 0, 0}), chunk("data", pcm16({7, 8}))}),
         1,
         8000,
         16,
         {7, 8}},
        {"extensible PCM",
         riff({chunk("fmt ", extensibleBody(stereo16, 1)), chunk("data", pcm16({3, 4}))}),
         2,
         22050,
         16,
         {3, 4}},
        {"fmt chunk with an extra size field",
         riff({chunk("fmt ",
                     [&] {
                         Bytes b = fmtBody(mono16);
                         // An extension size of 0 makes the chunk 18 bytes instead of 16, which
                         // must still be read as plain PCM.
                         put16(b, 0);
                         return b;
                     }()),
               chunk("data", pcm16({5}))}),
         1,
         8000,
         16,
         {5}},
        // A RIFF size larger than the file (a cut download) is fine while the data chunk is whole.
        {"RIFF size beyond the file",
         riff({chunk("fmt ", fmtBody(mono16)), chunk("data", pcm16({9, 9}))}, 100000),
         1,
         8000,
         16,
         {9, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string err;
        auto wav = parseWav(c.file, err);
        ASSERT_TRUE(wav) << err;
        EXPECT_EQ(wav->channels, c.channels);
        EXPECT_EQ(wav->sampleRate, c.rate);
        EXPECT_EQ(wav->bitsPerSample, c.bits);
        EXPECT_EQ(wav->samples, c.samples);
        // A frame is one sample per channel: the six stereo 8-bit samples make three frames.
        EXPECT_EQ(wav->frameCount(), c.samples.size() / size_t(c.channels));
    }
}

// `errorPart` needs to occur somewhere in the message, so the rest of the wording may change
// freely.
struct BadCase {
    const char* name;
    Bytes file;
    const char* errorPart;
};

TEST(WavParse, RefusesTruncatedMalformedAndUnsupportedFiles) {
    Fmt mono16;
    const Bytes data4 = pcm16({1, 2});
    // Holds 4 bytes of data but declares 100; the expected message quotes both numbers.
    Bytes cutData = riff({chunk("fmt ", fmtBody(mono16)), chunk("data", data4, 100)});
    // Declares the full 16 bytes but the file ends after 6. The 12-byte case below differs: its
    // chunk is complete, only too small for PCM.
    Bytes shortFmt = riff({chunk("fmt ", Bytes{1, 0, 1, 0, 0x40, 0x1f}, 16)});
    // Bodies are mostly sized to fit their format, so that the named fault is the one found: three
    // 16-bit channels get 6 bytes, one whole frame. "half a frame" does the opposite, with 6 bytes
    // against a frame of 4. The 4 GB claim is the largest 32-bit size, where adding the chunk's
    // offset in 32 bits would wrap around.
    const BadCase cases[] = {
        {"empty", {}, "not a WAV"},
        {"shorter than the header", Bytes{'R', 'I', 'F', 'F', 0, 0}, "not a WAV"},
        {"not RIFF",
         [] {
             Bytes b = riff({});
             b[0] = 'X';
             return b;
         }(),
         "no RIFF/WAVE"},
        {"RIFF but not WAVE",
         [] {
             Bytes b = riff({});
             // Byte 8 is the W of "WAVE", after the four-byte tag and the four-byte size.
             b[8] = 'A';
             return b;
         }(),
         "no RIFF/WAVE"},
        {"no chunks", riff({}), "no fmt chunk"},
        {"fmt chunk cut short", shortFmt, "fmt chunk cut short"},
        {"fmt chunk smaller than PCM needs", riff({chunk("fmt ", Bytes(12, 0)), chunk("data", data4)}),
         "fmt chunk cut short"},
        {"no data chunk", riff({chunk("fmt ", fmtBody(mono16))}), "no data chunk"},
        {"data before fmt", riff({chunk("data", data4), chunk("fmt ", fmtBody(mono16))}),
         "data chunk before fmt"},
        {"data chunk cut short", cutData, "truncated WAV: data chunk holds 4 of 100 bytes"},
        {"unknown chunk claiming 4 GB",
         riff({chunk("fmt ", fmtBody(mono16)), chunk("junk", Bytes{1, 2}, 0xFFFFFFFFu)}), "no data chunk"},
        {"float samples", riff({chunk("fmt ", fmtBody({3, 1, 8000, 32})), chunk("data", Bytes(8, 0))}),
         "format 3 is not PCM"},
        {"ADPCM", riff({chunk("fmt ", fmtBody({2, 1, 8000, 4, 256})), chunk("data", Bytes(256, 0))}),
         "format 2 is not PCM"},
        {"extensible float",
         riff({chunk("fmt ", extensibleBody({1, 1, 8000, 32}, 3)), chunk("data", Bytes(8, 0))}),
         "format 3 is not PCM"},
        {"extensible with a foreign GUID",
         riff({chunk("fmt ",
                     [&] {
                         Bytes b = extensibleBody(mono16, 1);
                         // The tag in front still says PCM, so a reader that looked only at those
                         // two bytes would accept the file.
                         b.back() ^= 0xFF;
                         return b;
                     }()),
               chunk("data", data4)}),
         "unknown sub-format"},
        {"24-bit", riff({chunk("fmt ", fmtBody({1, 1, 8000, 24})), chunk("data", Bytes(6, 0))}),
         "24-bit samples"},
        {"three channels", riff({chunk("fmt ", fmtBody({1, 3, 8000, 16})), chunk("data", Bytes(6, 0))}),
         "3 channels"},
        {"no channels", riff({chunk("fmt ", fmtBody({1, 0, 8000, 16})), chunk("data", data4)}), "0 channels"},
        {"sample rate 0", riff({chunk("fmt ", fmtBody({1, 1, 0, 16})), chunk("data", data4)}), "sample rate 0"},
        {"block align wrong", riff({chunk("fmt ", fmtBody({1, 2, 8000, 16, 2})), chunk("data", data4)}),
         "block align"},
        {"half a frame", riff({chunk("fmt ", fmtBody({1, 2, 8000, 16})), chunk("data", pcm16({1, 2, 3}))}),
         "not a whole number of frames"},
        {"no samples", riff({chunk("fmt ", fmtBody(mono16)), chunk("data", {})}), "no samples"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string err;
        auto wav = parseWav(c.file, err);
        EXPECT_FALSE(wav);
        EXPECT_NE(err.find(c.errorPart), std::string::npos) << err;
    }
}

// Every cut of a good file is refused: the reader never reads past what it was given (the
// sanitizer preset would catch an overread) and never takes a partial file for a whole one.
TEST(WavParse, EveryTruncationOfAGoodFileIsRefused) {
    std::vector<int16_t> s(64);
    // The index is unsigned, so the subtraction wraps for small i, and the cast to int16_t brings
    // back the negative value: i = 0 gives -9000, i = 63 gives 9900.
    for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t(i * 300 - 9000);
    for (int bits : {8, 16}) {
        Bytes file = encodeWav(2, 8000, bits, s);
        std::string err;
        // The whole file has to parse first; otherwise the refusals below would prove nothing
        // about the cuts.
        ASSERT_TRUE(parseWav(file, err)) << err;
        // Starts with the empty file and stops one byte short of the whole one.
        for (size_t n = 0; n < file.size(); ++n) {
            auto cut = std::span<const uint8_t>(file).first(n);
            EXPECT_FALSE(parseWav(cut, err)) << bits << "-bit file cut to " << n << " bytes";
        }
    }
}

TEST(WavParse, EncodeThenParseKeepsTheSamples) {
    std::vector<int16_t> s{-32768, -256, 0, 255, 256, 32767};
    std::string err;
    auto w16 = parseWav(encodeWav(1, 44100, 16, s), err);
    ASSERT_TRUE(w16) << err;
    EXPECT_EQ(w16->samples, s);
    EXPECT_DOUBLE_EQ(w16->duration(), 6.0 / 44100);
    // 8 bits keep the top byte only.
    auto w8 = parseWav(encodeWav(2, 8000, 8, s), err);
    ASSERT_TRUE(w8) << err;
    // 255 falls to 0 because its top byte is 0, and 32767 to 127 * 256 = 32512. Multiples of 256
    // such as -256 and 256 survive unchanged.
    EXPECT_EQ(w8->samples, (std::vector<int16_t>{-32768, -256, 0, 0, 256, 32512}));
    // The same six samples were written as stereo this time, hence three frames.
    EXPECT_EQ(w8->frameCount(), 3u);
}

TEST(WavFile, RefusesMissingAndOversizedFilesBeforeReading) {
    std::string err;
    EXPECT_FALSE(readWavFile("/nonexistent/x.wav", err));
    EXPECT_NE(err.find("cannot open"), std::string::npos) << err;
    // Relies on this asset being larger than 100 bytes and recorded at 22050 Hz, so replacing the
    // sound can break the checks below.
    std::string path = std::string(WS_DEFAULT_ASSET_DIR) + "/audio/click.wav";
    EXPECT_FALSE(readWavFile(path, err, 100));
    EXPECT_NE(err.find("larger than 100 bytes"), std::string::npos) << err;
    // The same path without the limit of 100 succeeds, which shows that the refusal above came
    // from the size and not from the file.
    auto ok = readWavFile(path, err);
    ASSERT_TRUE(ok) << err;
    EXPECT_EQ(ok->sampleRate, 22050);
}

} // namespace
} // namespace ws
