// The player's settings: what the store holds after the panel saved, read back after a restart,
// refused values brought into range, and what applying them does to the sound and the UI layout.
#include "game/menus/player_settings.h"

#include "engine/audio/audio.h"
#include "engine/input/input.h"
#include "engine/prefs/preference_store.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "game/play/catalogue.h"
#include "tests/unit/support/engine_fixture.h"

#include <cstdlib>
#include <filesystem>

namespace ws {
namespace {

namespace fs = std::filesystem;

class PlayerSettingsStore : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "ws-settings-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        Log::setStderrEnabled(false);
    }
    void TearDown() override {
        setPrefs(nullptr);
        Log::setStderrEnabled(true);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
};

TEST_F(PlayerSettingsStore, SavedSettingsSurviveARestartAndTheDefaultsHoldUntilTheFirstSave) {
    const fs::path file = dir / "prefs.sqlite3";
    {
        PreferenceStore store;
        ASSERT_TRUE(store.open(file));
        setPrefs(&store);
        // A fresh store: every key reads 0, the settings are the defaults, not silence.
        EXPECT_EQ(readPlayerSettings(), PlayerSettings{});
        // A muted music channel is a real choice and must not read as "never set".
        writePlayerSettings({0, 35, 2, 130}, true);
        setPrefs(nullptr);
    }
    PreferenceStore again;
    ASSERT_TRUE(again.open(file));
    setPrefs(&again);
    EXPECT_EQ(readPlayerSettings(), (PlayerSettings{0, 35, 2, 130}));
    EXPECT_EQ(again.getInt(keys::SettingsSaved), 1);
    EXPECT_EQ(again.getInt(keys::MusicVolume), 0);
    EXPECT_EQ(again.getInt(keys::TextSize), 130);
    // The keys of the Parts are not touched.
    EXPECT_EQ(again.typeOf(keys::Level), PreferenceStore::Type::None);
    EXPECT_EQ(again.typeOf(keys::Tutorial), PreferenceStore::Type::None);
}

TEST_F(PlayerSettingsStore, StoredValuesOutOfRangeComeBackAsTheNearestAllowedOnes) {
    struct Case {
        int saved, music, sound, view, text;
        PlayerSettings want;
    };
    const Case cases[] = {
        {1, 40, 25, 1, 115, {40, 25, 1, 115}},
        {1, -5, 250, 7, 200, {0, 100, 2, 130}},
        {1, 100, 0, -1, 104, {100, 0, 0, 100}},
        {1, 50, 50, 0, 0, {50, 50, 0, 90}}, // text size never written alone: the smallest size
        {1, 50, 50, 0, 96, {50, 50, 0, 100}},
        // Values without the saved marker (another writer, a half-restored backup) are ignored.
        {0, 10, 10, 2, 130, PlayerSettings{}},
        {2, 10, 10, 2, 130, PlayerSettings{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.saved << " " << c.music << " " << c.sound << " " << c.view << " " << c.text);
        PreferenceStore store;
        setPrefs(&store);
        store.setInt(keys::SettingsSaved, c.saved);
        store.setInt(keys::MusicVolume, c.music);
        store.setInt(keys::SoundVolume, c.sound);
        store.setInt(keys::CameraView, c.view);
        store.setInt(keys::TextSize, c.text);
        EXPECT_EQ(readPlayerSettings(), c.want);
        setPrefs(nullptr);
    }
}

TEST(PlayerSettingsNames, TextSizesHaveNamesAndAStepperOrder) {
    EXPECT_EQ(playersettings::textSizeName(90), "Small");
    EXPECT_EQ(playersettings::textSizeName(100), "Normal");
    EXPECT_EQ(playersettings::textSizeName(115), "Large");
    EXPECT_EQ(playersettings::textSizeName(130), "Largest");
    for (size_t i = 1; i < std::size(playersettings::kTextSizes); ++i)
        EXPECT_LT(playersettings::kTextSizes[i - 1], playersettings::kTextSizes[i]);
}

class PlayerSettingsApply : public test::EngineFixture {
public:
    void SetUp() override {
        EngineFixture::SetUp();
        setPrefs(nullptr);
        engine->addModule(std::make_unique<PlayerSettingsModule>());
        Input::setScreenSize(800, 480);
        scenes["Room"] = R"({ "objects": [
            { "name": "Music", "components": [ { "type": "AudioSource", "clip": "music_loop", "loop": true,
                                                 "volume": 0.5, "channel": "Music" } ] },
            { "name": "Engine", "components": [ { "type": "AudioSource", "clip": "engine_hum", "loop": true,
                                                  "volume": 0.8 } ] },
            { "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
                { "name": "Corner", "components": [ { "type": "RectTransform", "anchorMin": [1, 0],
                  "anchorMax": [1, 0], "pivot": [1, 0], "anchoredPosition": [-20, 20], "sizeDelta": [100, 50] } ] } ] }
        ] })";
    }
    void TearDown() override {
        Canvas::setUiScale(1);
        EngineFixture::TearDown();
        setPrefs(nullptr);
    }
    float heard(const char* name) {
        return AudioModule::get()->effectiveVolume(*SceneObject::find(name)->getComponent<AudioSource>());
    }
    UiRect corner() { return SceneObject::find("/Canvas/Corner")->getComponent<RectTransform>()->screenRect(); }
};

TEST_F(PlayerSettingsApply, TheStoredSettingsAreHeardAndSeenFromTheNextLoad) {
    ASSERT_TRUE(engine->loadSceneNow("Room"));
    frames(1);
    EXPECT_FLOAT_EQ(heard("Music"), 0.5f);
    EXPECT_FLOAT_EQ(heard("Engine"), 0.8f);
    const UiRect normal = corner();
    EXPECT_FLOAT_EQ(normal.width, 100);

    writePlayerSettings({40, 25, 0, 130}, false);
    // Stored but not applied: nothing changes until a load (or the panel) applies them.
    EXPECT_FLOAT_EQ(heard("Music"), 0.5f);
    ASSERT_TRUE(engine->loadSceneNow("Room"));
    frames(1);
    EXPECT_FLOAT_EQ(heard("Music"), 0.5f * 0.4f);
    EXPECT_FLOAT_EQ(heard("Engine"), 0.8f * 0.25f);
    // The plays the load started are recorded at the volumes heard.
    auto& h = AudioModule::get()->history();
    ASSERT_GE(h.size(), 2u);
    EXPECT_FLOAT_EQ(h[h.size() - 2].volume, 0.2f);
    EXPECT_EQ(h[h.size() - 2].channel, AudioChannel::Music);
    EXPECT_FLOAT_EQ(h.back().volume, 0.2f);
    // Larger text: the corner widget grows by 1.3 and keeps its place at the bottom-right corner,
    // its margin scaled with it.
    const UiRect large = corner();
    EXPECT_NEAR(large.width, 130, 1e-3);
    EXPECT_NEAR(large.height, 65, 1e-3);
    EXPECT_NEAR(large.x + large.width, 800 - 20 * 1.3f, 1e-3);
    EXPECT_NEAR(large.y, 20 * 1.3f, 1e-3);
}

TEST_F(PlayerSettingsApply, ChannelVolumesAndTheUiScaleStayInTheirRange) {
    ASSERT_TRUE(engine->loadSceneNow("Room"));
    auto* audio = AudioModule::get();
    struct Case {
        float set, want;
    };
    for (const Case c : {Case{0.3f, 0.3f}, Case{-1.0f, 0.0f}, Case{4.0f, 1.0f}, Case{std::nanf(""), 1.0f}}) {
        audio->setChannelVolume(AudioChannel::Music, c.set);
        EXPECT_FLOAT_EQ(audio->channelVolume(AudioChannel::Music), c.want) << c.set;
        EXPECT_FLOAT_EQ(audio->channelVolume(AudioChannel::Sound), 1.0f);
    }
    for (const Case c : {Case{1.15f, 1.15f}, Case{0.1f, 0.5f}, Case{9.0f, 2.0f}, Case{std::nanf(""), 1.0f}}) {
        Canvas::setUiScale(c.set);
        EXPECT_FLOAT_EQ(Canvas::uiScale(), c.want) << c.set;
    }
}

} // namespace
} // namespace ws
