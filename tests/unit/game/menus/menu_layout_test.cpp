// The bannered screens as a phone shows them: booted for real, with the ad layer's top banner up,
// on small to very wide phones at every text size. Nothing the player reads or presses may sit
// under the banner, off the screen or under another widget, and each text fits its box.
#include "engine/core/layers.h"
#include "engine/input/input.h"
#include "engine/platform/platform_services.h"
#include "engine/prefs/preference_store.h"
#include "engine/settings/settings.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/game_types.h"
#include "game/menus/player_settings.h"
#include "tests/unit/support/engine_fixture.h"

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace ws::test {
namespace {

class BanneredScreenLayout : public EngineFixture {
public:
    void SetUp() override {
        EngineFixture::SetUp();
        setPrefs(nullptr);
        registerGameTypes();
        installGameModules(*engine);
        Layers::loadFromAssets();
        Settings::get().load(WS_DEFAULT_ASSET_DIR "/settings.toml", std::filesystem::path(), {}, false);
        Application::platform = Platform::Android;
        // The boot writes the promotion cache into the data folder: one of the test's own.
        dir = std::filesystem::temp_directory_path() / ("ws-menu-layout-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        Application::dataPath = dir;
    }
    void TearDown() override {
        Canvas::setUiScale(1);
        EngineFixture::TearDown();
        setPrefs(nullptr);
        Application::platform = Platform::Desktop;
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
    UiRect rectOf(const std::string& path) {
        SceneObject* o = SceneObject::find(path);
        EXPECT_NE(o, nullptr) << path;
        auto* rt = o ? o->getComponent<RectTransform>() : nullptr;
        return rt ? rt->screenRect() : UiRect{};
    }
    static bool overlap(const UiRect& a, const UiRect& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    }
};

TEST_F(BanneredScreenLayout, NothingSitsUnderTheBannerOffTheScreenOrOverAnotherWidget) {
    const char* kBanner = "/AdOverlay/Banners/Banner0";
    struct Screen {
        const char* scene;
        std::vector<std::string> widgets;
        const char* press = nullptr; // a button pressed first, to show what it brings up
    };
    std::vector<std::string> levels = {"/Canvas/Title", "/Canvas/BackButton"};
    for (int n = 1; n <= 10; ++n) levels.push_back("/Canvas/Levels/Level" + std::to_string(n));
    const Screen kScreens[] = {
        {"MAinMenu",
         {"/Canvas/Title", "/Canvas/BackButton", "/Canvas/SettingsButton", "/Canvas/PlayButton",
          "/Canvas/MoreButton", "/Canvas/PrivacyButton", "/Canvas/ExitButton"}},
        {"Home",
         {"/Canvas/Title", "/Canvas/BackButton", "/Canvas/SettingsButton", "/Canvas/PlayButton",
          "/Canvas/MoreButton", "/Canvas/PrivacyButton", "/Canvas/ExitButton"}},
        {"CarChooseScene 1",
         {"/Canvas/Title", "/Canvas/BackButton", "/Views/AircraftPropellerred/Caption/Name",
          "/Views/AircraftPropellerred/Caption/Note", "/Canvas/PreviousButton", "/Canvas/NextButton",
          "/Canvas/PlayButton", "/Canvas/FreeModeButton", "/Canvas/HoverParkButton", "/Canvas/CareerButton",
          "/Canvas/LockButton"},
         "/Canvas/NextButton"}, // the red train is locked: its lock button stands over the model
        {"LevelSelection", levels},
        // The main menu's Back returns to the boot screen, under the banner that is already up.
        {"Loading", {"/Canvas/Title", "/Canvas/Tagline", "/Canvas/Status"}},
        {"SceneChooseScreen",
         {"/Canvas/Title", "/Canvas/BackButton", "/Canvas/Completed", "/Canvas/Open",
          "/Canvas/Trains/AircraftPropellerGreen", "/Canvas/Trains/AircraftPropellerred",
          "/Canvas/Trains/AircraftPropelleryello", "/Canvas/ContinueButton", "/Canvas/LevelsButton"}},
    };
    struct Size {
        int width, height;
    };
    // From the smallest phone we lay out for to a very wide one (19.5:9).
    const Size kSizes[] = {{800, 480}, {960, 540}, {1280, 720}, {2340, 1080}};
    ASSERT_TRUE(engine->loadSceneNow("Loading"));
    advance(4);
    ASSERT_EQ(engine->activeSceneName(), "MAinMenu");
    advance(2); // the banner's first ad arrives; it stays up over every screen below
    for (Size s : kSizes) {
        Input::setScreenSize(float(s.width), float(s.height));
        for (const Screen& screen : kScreens) {
            ASSERT_TRUE(engine->loadSceneNow(screen.scene));
            advance(1);
            if (screen.press) {
                SceneObject* pressed = SceneObject::find(screen.press);
                ASSERT_NE(pressed, nullptr) << screen.press;
                pressed->getComponent<Button>()->click();
                frames(1);
            }
            SceneObject* banner = SceneObject::find(kBanner);
            ASSERT_NE(banner, nullptr);
            ASSERT_TRUE(banner->activeInHierarchy()) << "the phone's banner is up on " << screen.scene;
            for (int percent : playersettings::kTextSizes) {
                SCOPED_TRACE(std::string(screen.scene) + " at " + std::to_string(s.width) + "x" +
                             std::to_string(s.height) + ", " + std::to_string(percent) + " %");
                Canvas::setUiScale(float(percent) / 100.0f);
                frames(1);
                const UiRect strip = rectOf(kBanner);
                EXPECT_GT(strip.height, 0);
                std::vector<UiRect> rects;
                for (const std::string& path : screen.widgets) {
                    const UiRect r = rectOf(path);
                    EXPECT_FALSE(overlap(r, strip)) << path << " is under the banner";
                    EXPECT_GE(r.x, 0) << path << " runs off the left";
                    EXPECT_GE(r.y, 0) << path << " runs off the bottom";
                    EXPECT_LE(r.x + r.width, float(s.width)) << path << " runs off the right";
                    EXPECT_LE(r.y + r.height, float(s.height)) << path << " runs off the top";
                    for (size_t j = 0; j < rects.size(); ++j)
                        EXPECT_FALSE(overlap(r, rects[j])) << path << " and " << screen.widgets[j];
                    rects.push_back(r);
                    // The widget's words (its own, or its caption's) fit in its box.
                    SceneObject* o = SceneObject::find(path);
                    Text* text = o ? o->getComponent<Text>() : nullptr;
                    if (!text && o)
                        if (SceneObject* caption = SceneObject::find(path + "/Text"))
                            text = caption->getComponent<Text>();
                    if (!text || text->text.empty()) continue;
                    auto* rt = text->object().getComponent<RectTransform>();
                    const UiRect box = rt->screenRect();
                    const Vec2 need = text->preferredSize() * rt->pixelsPerUnit().x;
                    EXPECT_LE(need.x, box.width + 0.5f)
                        << path << ": \"" << text->text << "\" is wider than its box";
                    EXPECT_LE(need.y, box.height + 0.5f)
                        << path << ": \"" << text->text << "\" is taller than its box";
                }
            }
            Canvas::setUiScale(1);
        }
    }
}

} // namespace
} // namespace ws::test
