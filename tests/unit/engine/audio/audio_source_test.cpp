#include "engine/audio/audio.h"

#include "engine/audio/audio_backend.h"
#include "engine/scenario/scenario.h"
#include "tests/unit/support/engine_fixture.h"

#include <cmath>
#include <functional>
#include <numbers>

namespace ws {
namespace {

// A clip of exactly `seconds` of a quiet tone, at 1000 frames per second so lengths are exact.
std::shared_ptr<AudioClip> toneClip(const std::string& name, double seconds) {
    WavData w;
    w.channels = 1;
    w.sampleRate = 1000;
    w.bitsPerSample = 16;
    w.samples.resize(size_t(seconds * 1000));
    for (size_t i = 0; i < w.samples.size(); ++i) w.samples[i] = int16_t(1000 * std::sin(double(i) * 0.3));
    return AudioClip::fromWav(std::move(w), name);
}

class AudioTest : public test::EngineFixture {
public:
    void SetUp() override {
        EngineFixture::SetUp();
        scenes["Sound"] = R"({ "objects": [
            { "name": "Main Camera", "components": [ { "type": "AudioListener" },
                                                     { "type": "AudioSource", "playOnAwake": false } ] },
            { "name": "Train", "children": [
                { "name": "Buss", "components": [ { "type": "AudioSource", "clip": "engine_hum", "loop": true,
                                                    "pitch": 0.5, "volume": 0.8 } ] } ] },
            { "name": "Quiet", "active": false,
              "components": [ { "type": "AudioSource", "clip": "music_loop", "playOnAwake": false } ] }
        ] })";
        ASSERT_TRUE(engine->loadSceneNow("Sound")) << (log.empty() ? "" : log.back());
        audio = AudioModule::get();
        ASSERT_NE(audio, nullptr);
        camera = SceneObject::find("Main Camera")->getComponent<AudioSource>();
        buss = SceneObject::find("/Train/Buss")->getComponent<AudioSource>();
    }
    AudioModule* audio = nullptr;
    AudioSource* camera = nullptr;
    AudioSource* buss = nullptr;
};

TEST_F(AudioTest, HeadlessUsesTheNullBackendAndLoadsClipsFromTheAssets) {
    EXPECT_STREQ(audio->backendName(), "null");
    ASSERT_TRUE(buss->clip);
    EXPECT_EQ(buss->clip->name(), "engine_hum");
    EXPECT_EQ(buss->clip->frequency(), 22050);
    EXPECT_EQ(buss->clip->channels(), 1);
    EXPECT_NEAR(buss->clip->length(), 0.5, 1e-9);
    auto music = Assets::get<AudioClip>("music_loop");
    ASSERT_TRUE(music);
    EXPECT_EQ(music->channels(), 1);
    EXPECT_EQ(music->bitsPerSample(), 16);
    EXPECT_NEAR(music->length(), 12.0, 1e-9);
}

// The history says what played where, in order: the click, the crash and the music of the game
// are asserted through it.
TEST_F(AudioTest, HistoryRecordsPlaysAndOneShotsWithSourceClipAndPitch) {
    auto click = Assets::get<AudioClip>("click");
    auto crash = Assets::get<AudioClip>("crash");
    camera->playOneShot(click);
    buss->pitch = 0.75f;
    buss->playOneShot(crash, 0.5f);
    camera->clip = Assets::get<AudioClip>("music_loop");
    camera->mute = true;
    camera->play();
    camera->playOneShot(nullptr); // logged, not recorded

    struct Want {
        const char* path;
        const char* clip;
        bool oneShot;
        float pitch;
        float volume;
        bool loop;
    };
    const Want want[] = {
        {"/Train/Buss", "engine_hum", false, 0.5f, 0.8f, true}, // on awake
        {"/Main Camera", "click", true, 1.0f, 1.0f, false},
        {"/Train/Buss", "crash", true, 0.75f, 0.4f, false},
        {"/Main Camera", "music_loop", false, 1.0f, 0.0f, false}, // muted
    };
    auto& h = audio->history();
    ASSERT_EQ(h.size(), std::size(want));
    for (size_t i = 0; i < h.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(h[i].objectPath, want[i].path);
        EXPECT_EQ(h[i].clip, want[i].clip);
        EXPECT_EQ(h[i].oneShot, want[i].oneShot);
        EXPECT_FLOAT_EQ(h[i].pitch, want[i].pitch);
        EXPECT_NEAR(h[i].volume, want[i].volume, 1e-6);
        EXPECT_EQ(h[i].loop, want[i].loop);
        if (i > 0) {
            EXPECT_EQ(h[i].seq, h[i - 1].seq + 1);
        }
    }
    EXPECT_TRUE(logged("audio: playOneShot on /Main Camera was given no clip"));
}

TEST_F(AudioTest, DisabledOrInactiveSourcesDoNotPlay) {
    auto click = Assets::get<AudioClip>("click");
    auto* quiet = engine->activeScene().findPath("/Quiet"); // inactive: find() would not see it
    ASSERT_NE(quiet, nullptr);
    auto* q = quiet->getComponent<AudioSource>();
    size_t before = audio->history().size();
    q->play();
    q->playOneShot(click);
    camera->setEnabled(false);
    camera->playOneShot(click);
    EXPECT_EQ(audio->history().size(), before);
    EXPECT_TRUE(logged("audio: cannot play the disabled audio source on /Quiet"));
    EXPECT_TRUE(logged("audio: cannot play the disabled audio source on /Main Camera"));
    // Disabling stops what plays; enabling again plays on awake once more.
    EXPECT_TRUE(buss->isPlaying());
    buss->setEnabled(false);
    EXPECT_FALSE(buss->isPlaying());
    buss->setEnabled(true);
    EXPECT_TRUE(buss->isPlaying());
    EXPECT_EQ(audio->history().size(), before + 1);
    EXPECT_EQ(audio->history().back().clip, "engine_hum");
}

// The null backend keeps real-time play heads: a clip ends when it would have, faster at a higher
// pitch, never while it loops, and regardless of the game's time scale.
TEST_F(AudioTest, PlayHeadsFollowLengthPitchAndLoop) {
    struct Case {
        const char* name;
        float pitch;
        bool loop;
        float timeScale;
        double after;
        bool playing;
        double time;
    };
    const Case cases[] = {
        {"half way", 1.0f, false, 1, 0.25, true, 0.25},
        {"over", 1.0f, false, 1, 0.55, false, 0.0},
        {"double pitch ends at half the time", 2.0f, false, 1, 0.3, false, 0.0},
        {"half pitch still playing", 0.5f, false, 1, 0.8, true, 0.4},
        {"looping wraps", 1.0f, true, 1, 1.2, true, 0.2},
        {"the game's pause does not stop sound", 1.0f, false, 0, 0.25, true, 0.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Time::timeScale = c.timeScale;
        camera->clip = toneClip("tone", 0.5);
        camera->pitch = c.pitch;
        camera->loop = c.loop;
        camera->play();
        EXPECT_TRUE(camera->isPlaying());
        advance(c.after, 0.01f);
        EXPECT_EQ(camera->isPlaying(), c.playing);
        EXPECT_NEAR(camera->time(), c.time, 0.011);
        camera->stop();
        EXPECT_FALSE(camera->isPlaying());
    }
    Time::timeScale = 1;
}

// A voice is given its source's values at a play and at the end of every frame in which they
// changed since: a value set back within the frame of a play, to what the voice had before the
// play, still reaches it, and so does every later change.
TEST_F(AudioTest, EveryChangeOfASourceReachesItsVoice) {
    struct Step {
        const char* what;
        std::function<void()> act;
        int frames;      // of 10 ms
        double heldTime; // the main clip's play head after them
    };
    camera->clip = toneClip("tone", 10);
    camera->loop = false;
    const Step steps[] = {
        {"play at pitch 1", [&] { camera->pitch = 1, camera->play(); }, 10, 0.1},
        {"played again at 2, set back to 1 in the same frame",
         [&] { camera->pitch = 2, camera->play(), camera->pitch = 1; }, 20, 0.2},
        {"a one-shot at 3, set back to 1 in the same frame",
         [&] { camera->pitch = 3, camera->playOneShot(toneClip("click", 0.05)), camera->pitch = 1; }, 20, 0.4},
        {"pitch 3 from now", [&] { camera->pitch = 3; }, 10, 0.7},
        {"unchanged", [] {}, 10, 1.0},
        {"muted stays at pitch 3", [&] { camera->mute = true; }, 10, 1.3},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        for (int i = 0; i < s.frames; ++i) engine->frame(0.01f);
        EXPECT_NEAR(camera->time(), s.heldTime, 1e-4);
    }
    EXPECT_EQ(audio->effectiveVolume(*camera), 0.0f);
}

// In the background every sound holds where it is, also one started meanwhile, and goes on from
// there when the game comes back.
TEST_F(AudioTest, HeldSoundsStandStillAndGoOnFromThere) {
    camera->clip = toneClip("tone", 0.5);
    camera->play();
    advance(0.1, 0.01f);
    audio->setPaused(true);
    EXPECT_TRUE(audio->paused());
    const double held = camera->time();
    EXPECT_GT(held, 0.05);
    buss->clip = toneClip("hum", 0.5);
    buss->loop = false;
    buss->pitch = 1;
    buss->play();
    advance(0.3, 0.01f); // longer than what was left of the tone
    EXPECT_EQ(camera->time(), held);
    EXPECT_EQ(buss->time(), 0.0);
    EXPECT_TRUE(camera->isPlaying());
    audio->setPaused(false);
    advance(0.2, 0.01f);
    EXPECT_NEAR(camera->time(), held + 0.2, 0.021);
    EXPECT_NEAR(buss->time(), 0.2, 0.021);
}

TEST_F(AudioTest, ScenarioExpectationsMatchClipObjectOneShotAndOrder) {
    struct Case {
        const char* script;
        int passed, failed;
    };
    const Case cases[] = {
        {"call \"Main Camera\".PlayOneShot click\nexpect sound \"click\" on \"Main Camera\" oneshot\n", 1, 0},
        {"call \"Main Camera\".PlayOneShot click\nexpect sound \"click\" on /Train/Buss\n", 0, 1},
        {"expect sound \"engine_hum\" on /Train/Buss pitch 0.5\nexpect sound \"engine_hum\" oneshot\n", 1, 1},
        // The cursor moves past a match: one click satisfies one expectation.
        {"call \"Main Camera\".PlayOneShot click\nexpect sound \"click\"\nexpect sound \"click\"\n", 1, 1},
        {"call \"Main Camera\".PlayOneShot click\nexpect nosound \"crash\"\nexpect nosound \"click\"\n", 1, 1},
        // Without a clip, a loop starting does not count (music and engines run under the game);
        // a one-shot does, and naming the loop's clip catches it.
        {"expect sound \"engine_hum\"\nexpect nosound\ncall /Train/Buss.Play\nexpect nosound\n", 3, 0},
        {"call /Train/Buss.Play\ncall \"Main Camera\".PlayOneShot click\nexpect nosound\n", 0, 1},
        {"call /Train/Buss.Play\nexpect nosound \"engine_hum\"\n", 0, 1},
    };
    registerCoreScenarioCommands();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        ScenarioRunner runner(*engine);
        runner.setEcho(false);
        // Each script starts with the scene's on-awake hum in the history.
        std::string script = std::string("load Sound\n") + c.script;
        runner.runText(script);
        EXPECT_EQ(runner.passed(), c.passed);
        EXPECT_EQ(runner.failed(), c.failed);
        EXPECT_EQ(runner.errors(), 0);
    }
}

} // namespace
} // namespace ws
