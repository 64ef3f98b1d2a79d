// The OpenAL path, without needing a sound card. OpenAL Soft reads ALSOFT_DRIVERS once, at its
// first call, so each case runs in a fresh copy of this test program (gtest's "threadsafe" death
// test style re-executes the binary) with the driver chosen before anything touches OpenAL.
#include "engine/audio/audio.h"
#include "engine/audio/audio_backend.h"
#include "engine/log/log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace ws {
namespace {

std::shared_ptr<AudioClip> shortClip(int channels) {
    WavData w;
    w.channels = channels;
    w.sampleRate = 8000;
    w.bitsPerSample = 16;
    w.samples.assign(size_t(8000 * channels), 0); // one second of silence
    return AudioClip::fromWav(std::move(w), "silence");
}

// Exits the child at once: 0 when every check held, else 1 after saying which failed. _Exit
// skips OpenAL's and the leak checker's exit handlers, which have nothing to say about our code.
[[noreturn]] void finish(const char* failed) {
    if (failed) std::fprintf(stderr, "check failed: %s\n", failed);
    std::fflush(stderr);
    std::_Exit(failed ? 1 : 0);
}
#define CHILD_CHECK(cond)                                                                                      \
    do {                                                                                                       \
        if (!(cond)) finish(#cond);                                                                            \
    } while (0)

void playsThroughTheSilentDevice() {
    setenv("ALSOFT_DRIVERS", "null", 1);
    Log::setStderrEnabled(false);
    std::string why;
    auto backend = makeOpenAlAudioBackend(why);
    CHILD_CHECK(backend != nullptr);
    CHILD_CHECK(std::string(backend->name()) == "openal");
    int a = backend->addSource(), b = backend->addSource();
    CHILD_CHECK(a != b);
    VoiceParams p;
    p.pitch = 0; // below what OpenAL takes: clamped, not an error
    backend->play(a, shortClip(1), p);
    CHILD_CHECK(backend->isPlaying(a));
    CHILD_CHECK(!backend->isPlaying(b));
    p.spatial = true;
    p.position = Vec3(3, 0, 4);
    backend->setParams(a, p);
    for (int i = 0; i < 40; ++i) backend->playOneShot(b, shortClip(2), 0.5f, VoiceParams{}); // beyond the pool
    backend->setListener(Vec3(0, 1, 0), Quat(1, 0, 0, 0), 0.7f);
    backend->update(0.016);
    backend->stop(a);
    CHILD_CHECK(!backend->isPlaying(a));
    backend->update(0.016); // buffers of the dropped clips are released here
    backend->removeSource(a);
    backend->removeSource(b);
    CHILD_CHECK(!backend->isPlaying(a));
    backend.reset();
    finish(nullptr);
}

// Held, the device mixes nothing: a playing source's offset stands still, and runs on after.
void holdsEverySoundWhilePaused() {
    setenv("ALSOFT_DRIVERS", "null", 1);
    Log::setStderrEnabled(false);
    std::string why;
    auto backend = makeOpenAlAudioBackend(why);
    CHILD_CHECK(backend != nullptr);
    int a = backend->addSource();
    WavData w;
    w.channels = 1;
    w.sampleRate = 8000;
    w.bitsPerSample = 16;
    w.samples.assign(size_t(8000 * 5), 0); // five seconds
    backend->play(a, AudioClip::fromWav(std::move(w), "long"), VoiceParams{});
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    backend->setPaused(true);
    const double held = backend->playhead(a);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    CHILD_CHECK(backend->playhead(a) == held);
    CHILD_CHECK(backend->isPlaying(a));
    backend->setPaused(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    CHILD_CHECK(backend->playhead(a) > held);
    backend.reset();
    finish(nullptr);
}

void fallsBackToSilenceWithoutADevice() {
    setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
    Log::setStderrEnabled(false);
    std::vector<std::string> lines;
    Log::subscribe([&](const LogMessage& m) { lines.push_back(m.text); });
    auto module = AudioModule::create(false);
    CHILD_CHECK(module != nullptr);
    CHILD_CHECK(std::string(module->backendName()) == "null");
    CHILD_CHECK(lines.size() == 1);
    CHILD_CHECK(lines[0] == "audio: no sound device, playing silently");
    int id = module->backend().addSource();
    module->backend().play(id, shortClip(1), VoiceParams{});
    CHILD_CHECK(module->backend().isPlaying(id));
    finish(nullptr);
}

class OpenAlBackend : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(OpenAlBackend, PlaysStopsAndReleasesOnTheSilentDevice) {
    EXPECT_EXIT(playsThroughTheSilentDevice(), ::testing::ExitedWithCode(0), "");
}

TEST_F(OpenAlBackend, PausedDeviceHoldsEverySound) {
    EXPECT_EXIT(holdsEverySoundWhilePaused(), ::testing::ExitedWithCode(0), "");
}

TEST_F(OpenAlBackend, NoDeviceMeansTheNullBackendAndOneInformationLine) {
    EXPECT_EXIT(fallsBackToSilenceWithoutADevice(), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace ws
