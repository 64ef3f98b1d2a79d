// The scene's sky, fog and ambient light, headless.
#include "engine/core/registry.h"
#include "engine/platform/screen.h"
#include "engine/render/render_settings.h"
#include "tests/unit/support/engine_fixture.h"

#include <filesystem>

#include <unistd.h>

namespace ws::test {
namespace {

// Stands in for the game's objectives manager: picks the level's sky when its object is created.
class SkyPicker : public Behaviour {
public:
    std::shared_ptr<Material> sky;
    // The pick happens while the scene's objects are being created, so the order of objects in the
    // JSON decides whether it comes before or after the scene's own RenderSettings.
    void onCreate() override { RenderSettings::setSkybox(sky); }
};

class SceneLook : public EngineFixture {
public:
    void SetUp() override {
        EngineFixture::SetUp();
        // Registration lets the scene JSON name this type and fill its sky from an asset name. It
        // follows the base set-up and must come before a test loads a scene that uses the picker.
        types().add<SkyPicker>("SkyPicker").field("sky", &SkyPicker::sky);
    }
    std::string skyInUse() const { return RenderSettings::skyboxInUse()->assetName; }
};

TEST_F(SceneLook, TheGamesSkyWinsOverTheSceneFileWhicheverIsCreatedFirst) {
    const char* settings =
        R"({"name": "Look", "components": [{"type": "RenderSettings", "skybox": "SkyDay"}]})";
    const char* picker = R"({"name": "Picker", "components": [{"type": "SkyPicker", "sky": "SkyNight"}]})";
    // The same two objects in both orders: the pick has to survive settings created after it as
    // well as replace those created before it.
    scenes["SettingsFirst"] = std::string(R"({"objects": [)") + settings + ", " + picker + "]}";
    scenes["PickerFirst"] = std::string(R"({"objects": [)") + picker + ", " + settings + "]}";
    scenes["PickerOnly"] = std::string(R"({"objects": [)") + picker + "]}";
    scenes["SettingsOnly"] = std::string(R"({"objects": [)") + settings + "]}";
    scenes["Bare"] = R"({"objects": [{"name": "Nothing"}]})";
    struct Step {
        const char* scene;
        const char* sky;
        bool hasSettings;
    };
    // The order of the steps is part of the test, because one engine loads them all. SettingsOnly
    // and Bare each follow a scene whose picker chose SkyNight, so a pick that outlived its scene
    // would show up there as the wrong sky.
    const Step steps[] = {
        {"SettingsFirst", "SkyNight", true}, {"PickerFirst", "SkyNight", true},
        {"PickerOnly", "SkyNight", false},   {"SettingsOnly", "SkyDay", true}, // the last scene's pick is gone
        {"PickerOnly", "SkyNight", false},   {"Bare", "(default sky)", false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.scene);
        ASSERT_TRUE(engine->loadSceneNow(s.scene));
        frames(1);
        EXPECT_EQ(skyInUse(), s.sky);
        // This has to be an ASSERT: the field check below dereferences active(), which is null for
        // PickerOnly and Bare.
        ASSERT_EQ(RenderSettings::active() != nullptr, s.hasSettings);
        // The choice shows in the settings' own field, where scenarios and dumps read it.
        if (s.hasSettings) {
            EXPECT_EQ(RenderSettings::active()->skybox->assetName, s.sky);
        }
    }
}

TEST_F(SceneLook, FogAndAmbientFollowTheSkyUnlessTheSceneSetsItsOwn) {
    auto night = Assets::get<Material>("SkyNight");
    // The table below reads its expected values from this material, so a missing asset must end
    // the test here.
    ASSERT_TRUE(night);
    struct Case {
        const char* fields;
        float fogDensity;
        float fogRed;
        float ambientRed;
    };
    // Fog and ambient are overridden separately: each case changes one and expects the other to
    // keep the night sky's values. Custom ambient is colour times intensity, 0.8 * 0.5 = 0.4 in
    // red. Intensity without a custom colour scales the sky's own ambient, so 2 doubles it. Fog
    // that is off reports a black colour as well as zero density.
    const Case cases[] = {
        {R"("fog": "Sky")", night->sky.fogDensity, night->sky.fogColor.r, night->sky.ambientSky.r},
        {R"("fog": "Off")", 0.0f, 0.0f, night->sky.ambientSky.r},
        {R"("fog": "Custom", "fogColor": [0.5, 0.1, 0.1], "fogDensity": 0.02)", 0.02f, 0.5f,
         night->sky.ambientSky.r},
        {R"("ambientMode": "Custom", "ambientColor": [0.8, 0.2, 0.2], "ambientIntensity": 0.5)",
         night->sky.fogDensity, night->sky.fogColor.r, 0.4f},
        {R"("ambientIntensity": 2)", night->sky.fogDensity, night->sky.fogColor.r, night->sky.ambientSky.r * 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        scenes["Look"] =
            std::string(
                R"({"objects": [{"name": "Look", "components": [{"type": "RenderSettings", "skybox": "SkyNight", )") +
            c.fields + "}]}]}";
        ASSERT_TRUE(engine->loadSceneNow("Look")) << (log.empty() ? "" : log.back());
        RenderSettings::Look look = RenderSettings::look();
        EXPECT_FLOAT_EQ(look.fogDensity, c.fogDensity);
        EXPECT_FLOAT_EQ(look.fogColor.x, c.fogRed);
        EXPECT_FLOAT_EQ(look.ambientSky.x, c.ambientRed);
        // Pointers are compared, not names: the look must refer to the very material that Assets
        // handed out, not to a copy of it.
        EXPECT_EQ(look.sky, night.get());
    }
    // A surface material handed over as the sky cannot draw a sky: the default stands in.
    RenderSettings::setSkybox(Assets::get<Material>("Grass"));
    EXPECT_EQ(RenderSettings::look().sky->assetName, "(default sky)");
}

TEST_F(SceneLook, HeadlessScreenCaptureLogsAnErrorAndWritesNothing) {
    auto file =
        std::filesystem::temp_directory_path() / ("ws-headless-capture-" + std::to_string(getpid()) + ".png");
    // A file left behind by an earlier process with the same id would make the exists check below
    // fail for no reason.
    std::filesystem::remove(file);
    EXPECT_FALSE(Screen::capture(file.string()));
    EXPECT_FALSE(std::filesystem::exists(file));
    // Exactly one message is expected, so a capture that logs twice fails too. The ASSERT also
    // guards the log[0] below.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("headless"), std::string::npos) << log[0];
}

} // namespace
} // namespace ws::test
