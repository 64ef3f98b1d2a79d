// The menus' feedback through the real services: the click is a one-shot on the main camera's
// audio source, links go to the URL opener, the boot screen keeps the screen awake.
#include "engine/audio/audio.h"
#include "engine/platform/platform_services.h"
#include "engine/settings/settings.h"
#include "game/ads/ad_network.h"
#include "tests/unit/game/menus/menu_fixture.h"

namespace ws::test {
namespace {

class MenuServicesTest : public MenuFixture {
public:
    void SetUp() override {
        MenuFixture::SetUp();
        Settings::get().load(Assets::path("settings.toml"), std::filesystem::path(), {}, false);
        AdNetwork::resetForNewRun();
        UrlOpener::clearOpened();
        scenes["Menu"] = R"({"objects": [
            {"name": "Main Camera", "tag": "MainCamera",
             "components": [{"type": "AudioSource", "playOnAwake": false}]},
            {"name": "Menu", "components": [{"type": "MainMenu", "clickSound": "click"}]}]})";
    }
    size_t clicks() const {
        size_t n = 0;
        for (auto& r : AudioModule::get()->history())
            n += r.clip == "click" && r.oneShot && r.objectPath == "/Main Camera";
        return n;
    }
};

TEST_F(MenuServicesTest, MainMenuButtonsClickAndOpenLinks) {
    struct Case {
        const char* op;
        bool click;
        const char* opened; // as asked; nullptr: nothing
    };
    const Case cases[] = {
        {"PlayButton_OnClickListener", true, nullptr},
        {"MoreButton_OnClickListener", true, "market://search?q=pub:WhistlestopGames"},
        {"FeedbackButton_OnClickListener", true, nullptr},
        {"SendFeedbackMail", false, nullptr},
        {"Exit_YesButton_OnClickListener", true, nullptr},
        {"Exit_NoButton_OnClickListener", true, nullptr},
        {"Privacy", false, "https://example.invalid/privacy"},
        {"back", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.op);
        open("Menu");
        UrlOpener::clearOpened();
        size_t before = clicks();
        press("/Menu", c.op);
        EXPECT_EQ(clicks(), before + (c.click ? 1 : 0));
        ASSERT_EQ(UrlOpener::opened().size(), c.opened ? 1u : 0u);
        if (c.opened) {
            EXPECT_EQ(UrlOpener::opened()[0].url, c.opened);
        }
        Application::quitRequested = false;
    }
    // The More link is a store link: on the desktop it opens the store's search page.
    open("Menu");
    UrlOpener::clearOpened();
    press("/Menu", "MoreButton_OnClickListener");
    ASSERT_EQ(UrlOpener::opened().size(), 1u);
    EXPECT_EQ(UrlOpener::opened()[0].address,
              "https://play.example.invalid/store/search?q=pub:WhistlestopGames");
}

TEST_F(MenuServicesTest, BootScreenKeepsTheScreenAwake) {
    scenes["Boot"] =
        R"({"objects": [{"name": "Boot", "components": [{"type": "Loading", "SceneName": "Menu"}]}]})";
    Screen::setSleepTimeout(Screen::SystemSetting);
    open("Boot");
    EXPECT_EQ(Screen::sleepTimeout(), Screen::NeverSleep);
}

} // namespace
} // namespace ws::test
