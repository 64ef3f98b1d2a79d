// The main menu as a phone shows it: booted for real, with the ad layer's top banner up, at every
// text size. Nothing the player reads or presses may sit under the banner or under another widget.
#include "engine/core/layers.h"
#include "engine/input/input.h"
#include "engine/platform/platform_services.h"
#include "engine/prefs/preference_store.h"
#include "engine/settings/settings.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/game_types.h"
#include "game/menus/player_settings.h"
#include "tests/unit/support/engine_fixture.h"

#include <filesystem>
#include <iterator>

#include <unistd.h>

namespace ws::test {
namespace {

// Boots the registered game types and modules with the shipped scenes as an Android phone, because
// the desktop profile shows no ad. Platform and UI scale are global, so TearDown puts them back
// for the tests that follow.
class MainMenuLayout : public EngineFixture {
public:
    void SetUp() override {
        EngineFixture::SetUp();
        setPrefs(nullptr);
        registerGameTypes();
        installGameModules(*engine);
        Layers::loadFromAssets();
        Settings::get().load(WS_DEFAULT_ASSET_DIR "/settings.toml", std::filesystem::path(), {}, false);
        // Set before a scene is loaded, so the ad layer already finds a phone when it starts.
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
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail the test.
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
    // Screen rectangle of a widget. A missing object fails the test but does not stop it; the
    // empty rectangle lets the remaining checks run.
    UiRect rectOf(const std::string& path) {
        SceneObject* o = SceneObject::find(path);
        EXPECT_NE(o, nullptr) << path;
        auto* rt = o ? o->getComponent<RectTransform>() : nullptr;
        return rt ? rt->screenRect() : UiRect{};
    }
    static bool overlap(const UiRect& a, const UiRect& b) {
        // Strict comparisons, so widgets that only touch do not overlap: a strip from 40 to 80 and
        // one from 0 to 40 share an edge and pass.
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    }
};

TEST_F(MainMenuLayout, TheTitleAndTheCornerButtonsStayClearOfTheBannerAndOfEachOther) {
    const char* kBanner = "/AdOverlay/Banners/Banner0";
    const char* kWidgets[] = {"/Canvas/Title", "/Canvas/BackButton", "/Canvas/SettingsButton",
                              "/Canvas/PlayButton"};
    struct Size {
        int width, height;
    };
    for (Size s : {Size{800, 480}, Size{1280, 720}, Size{960, 540}}) {
        // Set before the boot, so the scene is laid out for this size from its first frame.
        Input::setScreenSize(float(s.width), float(s.height));
        ASSERT_TRUE(engine->loadSceneNow("Loading"));
        // Longer than the boot's wait, so the menu is up by then.
        advance(4);
        ASSERT_EQ(engine->activeSceneName(), "MAinMenu");
        advance(2); // the banner's first ad arrives
        SceneObject* banner = SceneObject::find(kBanner);
        ASSERT_NE(banner, nullptr);
        ASSERT_TRUE(banner->activeInHierarchy()) << "the phone's banner is up on the menu";
        for (int percent : playersettings::kTextSizes) {
            SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height) + " at " +
                         std::to_string(percent) + " %");
            // Percent becomes a factor, so 150 would give 1.5. The frame after it lets the layout
            // take up the new scale before rectangles are read.
            Canvas::setUiScale(float(percent) / 100.0f);
            frames(1);
            const UiRect strip = rectOf(kBanner);
            // An empty strip could miss the widgets without proving anything, so it has to have a
            // height first.
            EXPECT_GT(strip.height, 0);
            UiRect rects[std::size(kWidgets)];
            for (size_t i = 0; i < std::size(kWidgets); ++i) {
                rects[i] = rectOf(kWidgets[i]);
                EXPECT_FALSE(overlap(rects[i], strip)) << kWidgets[i] << " is under the banner";
                EXPECT_GE(rects[i].y, 0) << kWidgets[i] << " runs off the bottom";
                // Comparing only with earlier widgets tests each pair once: six pairs for four
                // widgets.
                for (size_t j = 0; j < i; ++j)
                    EXPECT_FALSE(overlap(rects[i], rects[j])) << kWidgets[i] << " and " << kWidgets[j];
            }
            // The title's words fit in its box, so its box is where it is drawn.
            auto* title = SceneObject::find("/Canvas/Title")->getComponent<Text>();
            // Entry 0 is the title. Its width on screen divided by its width in the layout gives
            // the drawn scale: a box of 400 shown 600 wide gives 1.5. The text's preferred size is
            // in layout units and needs the same factor before it is compared.
            const float scale = rects[0].width / title->object().getComponent<RectTransform>()->sizeDelta.x;
            const Vec2 need = title->preferredSize() * scale;
            EXPECT_LE(need.x, rects[0].width);
            EXPECT_LE(need.y, rects[0].height);
        }
        // Back to normal before the next screen size boots, so each size starts from the same
        // scale.
        Canvas::setUiScale(1);
    }
}

} // namespace
} // namespace ws::test
