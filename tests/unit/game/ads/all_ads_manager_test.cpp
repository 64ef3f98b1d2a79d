// The scene ad switchboard's start steps in their fixed order, its one subscription to the reward
// announcement, and the test panel's buttons (the desktop profile: no network has an ad).
#include "engine/core/registry.h"
#include "engine/settings/settings.h"
#include "game/ads/ad_controller_types.h"
#include "game/ads/ad_network.h"
#include "game/ads/admob_banner.h"
#include "game/ads/all_ads_manager.h"
#include "game/ads/test_panel.h"
#include "game/play/catalogue.h"
#include "tests/unit/support/engine_fixture.h"

#include <filesystem>

namespace ws::test {
namespace {

using Lines = std::vector<std::string>;

// Fixture for the switchboard and test panel tests. AdNetwork keeps its state in static members,
// so it is reset before and after each test; otherwise a listener or flag left by one test would
// show up in the next.
class AllAdsManagerTest : public EngineFixture {
public:
    void SetUp() override {
        EngineFixture::SetUp();
        Settings::get().load(Assets::path("settings.toml"), std::filesystem::path(), {}, false);
        AdNetwork::resetForNewRun();
        registerAdControllerTypes();
        // Empty has an object without components, so loading it serves to push another scene out.
        // Panel holds a lone Test1 at /AdTest, where the panel tests look it up.
        scenes["Empty"] = R"({"objects": [{"name": "Thing", "components": []}]})";
        scenes["Panel"] = R"({"objects": [{"name": "AdTest", "components": [{"type": "Test1"}]}]})";
    }
    void TearDown() override {
        AdNetwork::resetForNewRun();
        EngineFixture::TearDown();
    }
    // Loads a scene with one switchboard set as given and runs its start.
    All_Ads_Manager* start(const std::string& switches) {
        // The switches are a raw JSON fragment pasted behind the type, so "is_Rewarded_Add": true
        // gives {"type": "All_Ads_Manager", "is_Rewarded_Add": true}. The comma is added only for
        // a non-empty fragment, since a trailing one would make the scene invalid JSON.
        scenes["Ads"] = R"({"objects": [{"name": "AdsManager", "components": [{"type": "All_Ads_Manager")" +
                        (switches.empty() ? "" : ", " + switches) + "}]}]}";
        EXPECT_TRUE(engine->loadSceneNow("Ads"));
        // One frame lets the component's start run, so callers can check the log as soon as this
        // returns.
        frames(1);
        auto* o = engine->activeScene().findPath("/AdsManager");
        // Null when the scene has no such object; tests that use the pointer assert on it first.
        return o ? o->getComponent<All_Ads_Manager>() : nullptr;
    }
    // Names of the live roots in the persistent scene. Destroyed roots can still be listed there
    // until they are released, so they are skipped.
    std::vector<std::string> persistentNames() {
        std::vector<std::string> out;
        for (auto& r : engine->persistentScene().roots())
            if (!r->isDestroyed()) out.push_back(r->name());
        return out;
    }
};

TEST_F(AllAdsManagerTest, StartStepsRunInTheirFixedOrder) {
    struct Case {
        const char* switches;
        Lines lines;
    };
    // The three lines expected from show_Pause_Gameover_Add, kept apart so the last case can put
    // the preload line in front of them.
    const Lines opt3 = {"kestrel backfil", "no instance found-cross promo-",
                        "_is_AlternateAd_counter:0:fb_ShowInterstitial_Kestrel_backfill"};
    // The last two cases name the later step first in their JSON: hide_Banner stands before
    // show_Banner, yet show is logged before hide. The order therefore comes from the start code
    // and not from the scene data.
    const Case cases[] = {
        {"", {}},
        {R"("show_Banner": false, "hide_Banner": false, "is_Rewarded_Add": false, "preload_Admob_Interstitial": false,
            "preload_Iron_Interstitial": false, "preload_fb_Interstitial": false, "preload_fb_Rewarded": false,
            "show_Pause_Gameover_Add": false)",
         {}},
        {R"("hide_Banner": true, "show_Banner": true)",
         {"[AdmobBanner]-> InstentiateBanner ()", "[AdmobBanner]-> show ()", "[AdmobBanner]-> hide ()"}},
        {R"("show_Pause_Gameover_Add": true, "preload_Admob_Interstitial": true)",
         {"[AdmobInterstitial]-> instantiateInterstitital ()", opt3[0], opt3[1], opt3[2]}},
    };
    for (auto& c : cases) {
        // Each case begins with fresh ad state and an empty log. The log must be cleared before
        // start(), because the expected lines are written while it runs.
        AdNetwork::resetForNewRun();
        log.clear();
        start(c.switches);
        EXPECT_EQ(log, c.lines) << c.switches;
    }
}

TEST_F(AllAdsManagerTest, ASwitchboardWithEverySwitchOffMakesNoAdCall) {
    start("");
    // Extra frames catch a call that would come from a later update and not from the start itself.
    frames(5);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(persistentNames().empty()); // no controller was made
    EXPECT_TRUE(AdNetwork::Rewarded_ad_Announcements.empty());
}

TEST_F(AllAdsManagerTest, ListensOnceAndLeavesOnDisableForGood) {
    auto* ads = start(R"("is_Rewarded_Add": true)");
    ASSERT_NE(ads, nullptr);
    auto& announcements = AdNetwork::Rewarded_ad_Announcements;
    // A reference to the static list, so the later size checks see each change without fetching it
    // again.
    EXPECT_EQ(announcements.size(), 1u);
    frames(3); // started once: no second entry
    EXPECT_EQ(announcements.size(), 1u);
    // Announces with the switchboard subscribed, so its handler runs; the empty log shows that it
    // reports nothing.
    AdNetwork::Rewarded_Ad_Event_Announcements(1, "name");
    EXPECT_TRUE(log.empty()); // the reward carries no effect

    // Disabling removes the entry and enabling does not put it back, because subscribing belongs
    // to the start step, which runs once per component.
    ads->setEnabled(false);
    EXPECT_TRUE(announcements.empty());
    ads->setEnabled(true);
    frames(3);
    EXPECT_TRUE(announcements.empty()); // enabled again, still not listening

    // A switchboard that leaves with its scene takes its entry with it.
    start(R"("is_Rewarded_Add": true)");
    EXPECT_EQ(announcements.size(), 1u);
    // Here nobody disables the component: replacing the scene has to be enough, or the static list
    // would keep an entry for a receiver that is gone.
    ASSERT_TRUE(engine->loadSceneNow("Empty"));
    EXPECT_TRUE(announcements.empty());
}

TEST_F(AllAdsManagerTest, PlayRewardedVideosAsksTheRewardedChainAndKeepsTheKind) {
    auto* ads = start("");
    ASSERT_NE(ads, nullptr);
    // Goes through the type registry by name and not through a direct C++ call, so the test also
    // fails if the operation is not registered.
    const OpInfo* op = TypeRegistry::op(ads->type(), "Play_Rewarded_Videos");
    ASSERT_NE(op, nullptr);
    // The argument travels as JSON and has to arrive as the integer 3 in Rewarded_video_type,
    // checked below.
    nlohmann::json arg = 3;
    ResolveContext ctx;
    ASSERT_TRUE(op->invoke(*ads, &arg, ctx));
    EXPECT_EQ(log, (Lines{"Play_Rewarded_Videos ", "showCal"}));
    EXPECT_EQ(ads->Rewarded_video_type, 3);
}

TEST_F(AllAdsManagerTest, TestPanelButtonsWithNoEffectChangeNothingAndLogNothing) {
    ASSERT_TRUE(engine->loadSceneNow("Panel"));
    frames(1);
    EXPECT_TRUE(log.empty()); // the panel does nothing until a button is pressed
    auto* panel = engine->activeScene().findPath("/AdTest")->getComponent<Test1>();
    for (const char* name :
         {"Show_Interstitial", "Show_cb", "Show_cb_Rewarded", "Show_Adcolony", "iron_rewar"}) {
        const OpInfo* op = TypeRegistry::op(panel->type(), name);
        ASSERT_NE(op, nullptr) << name;
        ResolveContext ctx;
        ASSERT_TRUE(op->invoke(*panel, nullptr, ctx)) << name;
        // Two frames give a delayed effect, such as a scene load or a new persistent object, time
        // to appear before the checks.
        frames(2);
        EXPECT_TRUE(log.empty()) << name;
        EXPECT_TRUE(persistentNames().empty()) << name;
        EXPECT_EQ(engine->activeSceneName(), "Panel") << name;
        // Both flags are expected at true, the value they hold after the reset in SetUp; a button
        // that toggled one would be caught here.
        EXPECT_TRUE(AdNetwork::_is_AlternateAd) << name;
        EXPECT_TRUE(AdNetwork::_is_AlternateAd_custome) << name;
        EXPECT_TRUE(AdNetwork::Rewarded_ad_Announcements.empty()) << name;
    }
}

TEST_F(AllAdsManagerTest, TestPanelButtonsReachTheirFacadeOperations) {
    ASSERT_TRUE(engine->loadSceneNow("Panel"));
    frames(1);
    auto* panel = engine->activeScene().findPath("/AdTest")->getComponent<Test1>();
    struct Case {
        const char* op;
        Lines lines;
    };
    // The cases share one run and build on each other, so their order matters. The first
    // pause_over turns the alternate flag from true to False and logs a missing promo instance;
    // the second turns it back to True and logs no such line. Hide_Banner likewise needs the
    // banner that Show_Banner made.
    const Case cases[] = {
        {"admbr", {"showCal"}},
        {"Show_Banner", {"[AdmobBanner]-> InstentiateBanner ()", "[AdmobBanner]-> show ()"}},
        {"Hide_Banner", {"[AdmobBanner]-> hide ()"}},
        {"Request_Interstitial", {"[AdmobInterstitial]-> instantiateInterstitital ()"}},
        {"pause_over", {"no instance found-cross promo-", "_is_AlternateAd--False"}},
        {"pause_over", {"_is_AlternateAd--True"}},
        {"show_kestrel_vid", {"no instance found-cross promo-"}},
    };
    for (auto& c : cases) {
        log.clear();
        ResolveContext ctx;
        ASSERT_TRUE(TypeRegistry::op(panel->type(), c.op)->invoke(*panel, nullptr, ctx)) << c.op;
        EXPECT_EQ(log, c.lines) << c.op;
    }
    // The banner made by Show_Banner is hidden, not destroyed, so its instance is still there
    // after the last case.
    EXPECT_NE(AdmobBanner::instance(), nullptr);
}

TEST_F(AllAdsManagerTest, TestPanelLoadsAtOnceAndItsDelayWaitsHalfASecond) {
    scenes[scenes::AdTest] = scenes["Panel"];
    ASSERT_TRUE(engine->loadSceneNow("Panel"));
    frames(1);
    auto* panel = engine->activeScene().findPath("/AdTest")->getComponent<Test1>();
    panel->Load("Empty");
    frames(1);
    EXPECT_EQ(engine->activeSceneName(), "Empty");

    ASSERT_TRUE(engine->loadSceneNow("Panel"));
    frames(1);
    // Looked up again because the first panel went away with its scene when Empty was loaded.
    panel = engine->activeScene().findPath("/AdTest")->getComponent<Test1>();
    panel->startRoutine(panel->delay("Empty"));
    // The two steps bracket the half second: at 0.45 the panel scene is still active, at 0.55 the
    // load has happened.
    advance(0.45);
    EXPECT_EQ(engine->activeSceneName(), "Panel");
    advance(0.1);
    EXPECT_EQ(engine->activeSceneName(), "Empty");
}

} // namespace
} // namespace ws::test
