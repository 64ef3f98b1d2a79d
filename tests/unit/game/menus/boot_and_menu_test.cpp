/*
 * Runs the boot screen and the main menu on small inline scenes and checks the way between them:
 * the wait before the menu, the listener object made on phones, the first-visit mark in the
 * preferences and where each menu button leads. The fixture puts Boot and Menu into the scene
 * table and answers prefab requests from code. Tests then open a scene, advance game time or press
 * an operation by name, and read the active scene. Time scale, platform and the kept listeners
 * outlive a scene load, so tests set them or count differences.
 */
#include "engine/scene/scene_loader.h"
#include "tests/unit/game/menus/menu_fixture.h"

namespace ws::test {
namespace {

class BootAndMenuTest : public MenuFixture {
public:
    void SetUp() override {
        MenuFixture::SetUp();
        scenes["Boot"] = R"({"objects": [
            {"name": "Boot", "components": [{"type": "Loading", "SceneName": "Menu",
                                             "Iron_Source_Manager_": "TestListener"}]}]})";
        scenes["Menu"] = R"({"objects": [)" + mainCamera() +
                         R"(, {"name": "Menu", "components": [{"type": "MainMenu", "clickSound": "click"}]}]})";
        // The listener template stands in as an inline prefab asset.
        Assets::registerKind("prefab",
                             [](const std::string& name, std::string& error) -> std::shared_ptr<Asset> {
                                 // The comma expression sets the error text first and then returns
                                 // a null asset, so a request for any other prefab fails with a
                                 // message.
                                 if (name != "TestListener") return error = "no prefab " + name, nullptr;
                                 auto p = std::make_shared<Prefab>();
                                 p->assetName = name;
                                 p->file = "TestListener.json";
                                 p->doc = nlohmann::json::parse(R"({"objects": [{"name": "Listener"}]})");
                                 return p;
                             });
        Assets::clearCache();
    }
    void TearDown() override {
        Assets::clearCache();
        MenuFixture::TearDown();
    }
    // Listener objects alive: the boot screen keeps each one across loads.
    int listeners() {
        int n = 0;
        // Adds 1 for each living root named Listener. Children and objects already marked as
        // destroyed do not count.
        engine->forEachObject(
            [&](SceneObject& o) { n += !o.parent() && !o.isDestroyed() && o.name() == "Listener"; });
        return n;
    }
};

TEST_F(BootAndMenuTest, MenuFollowsThreeSecondsOfGameTime) {
    // If the boot left the scale at 0, its wait in game time would never end; the check after
    // open() shows that it is set back to 1.
    Time::timeScale = 0; // as a paused level leaves it
    open("Boot");
    EXPECT_EQ(Time::timeScale, 1.0f);
    advance(2.9);
    EXPECT_EQ(engine->activeSceneName(), "Boot");
    advance(0.2);
    EXPECT_EQ(engine->activeSceneName(), "Menu");
}

TEST_F(BootAndMenuTest, WaitsInScaledTime) {
    open("Boot");
    // Set after open(), because the boot puts the scale back to 1. At half speed 5.5 seconds are
    // 2.75 of game time, too few; 6.2 are 3.1, past the three seconds.
    Time::timeScale = 0.5f;
    advance(5.5);
    EXPECT_EQ(engine->activeSceneName(), "Boot");
    advance(0.7);
    EXPECT_EQ(engine->activeSceneName(), "Menu");
}

TEST_F(BootAndMenuTest, ListenerTemplateOnlyOnPhones) {
    for (auto [platform, expected] : std::vector<std::pair<Platform, int>>{
             {Platform::Desktop, 0}, {Platform::Android, 1}, {Platform::IOS, 1}}) {
        Application::platform = platform;
        // Listeners from earlier rounds stay alive, so only the increase counts: the totals go 0,
        // 1, 2 while the increases are 0, 1, 1.
        const int before = listeners();
        open("Boot");
        EXPECT_EQ(listeners() - before, expected) << platformName(platform);
    }
}

TEST_F(BootAndMenuTest, FirstMenuVisitMarksTheStore) {
    open("Menu");
    EXPECT_EQ(count("Do Nothing"), 1u);
    EXPECT_EQ(prefs().getInt("ShowAddCb"), 1);
    // The second visit must log nothing, as the stored ShowAddCb already marks the first one as
    // done.
    log.clear();
    open("Menu");
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(prefs().getInt("ShowAddCb"), 1);
}

// Clicks and links of these buttons: menu_services_test.cpp.
TEST_F(BootAndMenuTest, MenuButtonsLeadWhereTheySay) {
    struct Case {
        const char* op;
        const char* scene;
        bool quits;
    };
    // Each button starts from a newly opened menu. The quitting one comes last, so a quit request
    // it leaves behind cannot reach another case.
    for (const Case& c : std::vector<Case>{
             {"PlayButton_OnClickListener", "CarChooseScene 1", false},
             {"MoreButton_OnClickListener", "Menu", false},
             {"FeedbackButton_OnClickListener", "Menu", false},
             {"SendFeedbackMail", "Menu", false},
             {"Exit_NoButton_OnClickListener", "Menu", false},
             {"Privacy", "Menu", false},
             {"back", "Loading", false},
             {"Exit_YesButton_OnClickListener", "Menu", true},
         }) {
        SCOPED_TRACE(c.op);
        open("Menu");
        press("/Menu", c.op);
        EXPECT_EQ(engine->activeSceneName(), c.scene);
        EXPECT_EQ(Application::quitRequested, c.quits);
    }
}

TEST_F(BootAndMenuTest, BackRunsTheBootSequenceAgain) {
    scenes["Menu"] = R"({"objects": [{"name": "Menu", "components": [{"type": "MainMenu"}]}]})";
    // Back leads to a scene called Loading, so the boot document is stored under that name as well
    // to close the circle.
    scenes["Loading"] = scenes["Boot"];
    Application::platform = Platform::Android;
    open("Loading");
    advance(3.1);
    ASSERT_EQ(engine->activeSceneName(), "Menu");
    EXPECT_EQ(listeners(), 1) << "the listener outlives the boot screen";
    // Going back from a paused state has to restart the clock too, or the second wait of three
    // seconds would never finish.
    Time::timeScale = 0;
    press("/Menu", "back");
    EXPECT_EQ(engine->activeSceneName(), "Loading");
    EXPECT_EQ(Time::timeScale, 1.0f);
    EXPECT_EQ(listeners(), 2) << "each boot makes its own";
    advance(3.1);
    EXPECT_EQ(engine->activeSceneName(), "Menu");
}

} // namespace
} // namespace ws::test
