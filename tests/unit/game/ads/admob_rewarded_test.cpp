// The stand-alone mobile-ads rewarded controller: one per run (adopted from the loaded scenes, else
// made on "_admob_rewarded" kept across loads; a later one removes its own object), and callbacks
// that only log, alongside the facade's own on the shared service.
#include "engine/settings/settings.h"
#include "game/ads/ad_network.h"
#include "game/ads/admob_rewarded.h"
#include "game/game_types.h"
#include "sdk/ads/ad_sim.h"
#include "tests/unit/support/ad_game_fixture.h"

namespace ws::test {
namespace {

using Lines = std::vector<std::string>;

// Covers the controller component beside the facade. Both use one mobile-ads service, so the tests
// watch the calls made to it as well as the log and the announced rewards.
class AdmobRewardedTest : public AdGameFixture {
public:
    void SetUp() override {
        AdGameFixture::SetUp();
        startAds();
        // "Empty" has no controller, so instance() has to make one; "Placed" brings its own, to be
        // adopted or turned away depending on which came first.
        scenes["Empty"] = R"({"objects": [{"name": "Thing"}]})";
        scenes["Placed"] = R"({"objects": [{"name": "Rewarded", "components": [{"type": "Admob_Rewarded"}]}]})";
        ASSERT_TRUE(engine->loadSceneNow("Empty"));
    }
    size_t live() {
        size_t n = 0;
        engine->forEachObject([&](SceneObject& o) {
            // Destroyed objects may still be visited, so they are skipped; otherwise a controller
            // that has just removed its object could still be counted.
            if (!o.isDestroyed()) n += o.getComponents<Admob_Rewarded>().size();
        });
        return n;
    }
    // Returns call names without arguments and then clears the whole record, so each check starts
    // from nothing.
    Lines mobileAdsCalls() {
        Lines out;
        for (auto& r : adsim::calls())
            if (r.network == adsim::Network::MobileAds) out.push_back(r.call);
        adsim::clearCalls();
        return out;
    }
    void drive(const char* state, std::vector<std::string> args = {}) {
        std::string why;
        ASSERT_TRUE(adsim::drive("admob", "rewarded", state, args, why)) << why;
    }
};

TEST_F(AdmobRewardedTest, MadeOnceOnItsOwnObjectAndKeptAcrossLoads) {
    Application::platform = Platform::Android;
    Admob_Rewarded* first = Admob_Rewarded::instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->object().name(), "_admob_rewarded");
    EXPECT_TRUE(first->object().dontDestroy());
    // On a phone, making the controller also starts it: it holds the service at once, and the one
    // "initialize" call below comes from that.
    EXPECT_EQ(first->rewardBasedVideo, &mobileads::RewardedVideoService::instance());
    EXPECT_EQ(mobileAdsCalls(), (Lines{"initialize"}));
    // A scene that brings its own controller: that one removes its object as it is made.
    ASSERT_TRUE(engine->loadSceneNow("Placed"));
    // Gives the scene's own controller time to be made and its object to go before the live ones
    // are counted.
    frames(2);
    EXPECT_EQ(Admob_Rewarded::instance(), first);
    EXPECT_EQ(live(), 1u);
    EXPECT_TRUE(mobileAdsCalls().empty()) << "started once";
}

TEST_F(AdmobRewardedTest, AdoptsOneFoundInTheLoadedScenes) {
    // The scene must be loaded before instance() is first called, or a new object would be made
    // instead of this one being found.
    ASSERT_TRUE(engine->loadSceneNow("Placed"));
    frames(1);
    Admob_Rewarded* c = Admob_Rewarded::instance();
    ASSERT_NE(c, nullptr);
    // The scene's object name, not "_admob_rewarded", proves that the controller was adopted.
    // Adoption also marks the object to survive later loads.
    EXPECT_EQ(c->object().name(), "Rewarded");
    EXPECT_TRUE(c->object().dontDestroy());
    EXPECT_EQ(live(), 1u);
    c->Show_Admob_Rewarded(); // adopted, never started: nothing to ask
    c->RequestRewardBasedVideo();
    EXPECT_TRUE(mobileAdsCalls().empty());
}

TEST_F(AdmobRewardedTest, RequestShowAndCallbacksThatOnlyLog) {
    Application::platform = Platform::Android;
    AdNetwork::Rewarded_ad_Announcements += Rewarded_video_delegate(&recordReward);
    Admob_Rewarded* c = Admob_Rewarded::instance();
    // Called only to throw away the "initialize" record from creation.
    mobileAdsCalls();
    c->Show_Admob_Rewarded(); // before any request: only the question
    EXPECT_EQ(mobileAdsCalls(), (Lines{"isRewardedVideoLoaded"}));
    c->RequestRewardBasedVideo();
    // A reference to the live record, so its arguments have to be read before clearCalls() below
    // empties it.
    const auto& calls = adsim::calls();
    ASSERT_EQ(calls.size(), 1u);
    const auto& s = AdNetwork::settings();
    EXPECT_EQ(calls[0].args, (Lines{s.AD_Rewarded_ID, "testDevice=SIMULATOR", "testDevice=" + s.testDeviceId}));
    adsim::clearCalls();
    // Once a video is loaded the same show call gets past its question, where the earlier one
    // stopped.
    drive("loaded");
    frames(1);
    c->Show_Admob_Rewarded();
    EXPECT_EQ(mobileAdsCalls(), (Lines{"isRewardedVideoLoaded", "showRewardedVideo"}));
    // The amount is passed as text and comes back as 2.5 in the logged line. Both reports are
    // delivered in the frames after the log is cleared.
    drive("rewarded", {"2.5", "coins"});
    drive("finished");
    log.clear();
    frames(2);
    for (const char* line : {"HandleRewardBasedVideoRewarded event received for 2.5 coins", "reward_admob_rew",
                             "HandleRewardBasedVideoClosed event received"})
        EXPECT_TRUE(logged(line)) << line;
    // The delegate is attached to the facade, but the facade made no request in this test, so its
    // handlers are not on the service and nothing reaches the delegate.
    EXPECT_TRUE(rewards.empty()) << "this controller announces nothing";
    EXPECT_TRUE(mobileAdsCalls().empty()) << "and requests no next video";
}

TEST_F(AdmobRewardedTest, SharedServiceReachesTheFacadesCallbacksToo) {
    Application::platform = Platform::Android;
    AdNetwork::Rewarded_ad_Announcements += Rewarded_video_delegate(&recordReward);
    Admob_Rewarded::instance();
    // This request puts the facade's handlers on the service next to the controller's, so from
    // here each report is heard twice.
    AdNetwork::Admob_Rewarded_Request_RewardVideo();
    drive("loaded");
    log.clear();
    frames(1);
    // One load gives three lines: two from the controller, which adds "loaaded", and one from the
    // facade.
    EXPECT_EQ(log, (Lines{"HandleRewardBasedVideoLoaded event received", "HandleRewardBasedVideoLoaded loaaded",
                          "HandleRewardBasedVideoLoaded event received"}));
    AdNetwork::Admob_Rewarded_Show_Video();
    drive("rewarded", {"10", "gems"});
    frames(1);
    // Both sides hear the grant but only the facade announces it, so there is one entry, with the
    // value 1 and the amount of 10 inside the name.
    EXPECT_EQ(rewards, (Lines{"1 HandleRewardBasedVideoRewarded---- event received for 10 gems"}));
}

} // namespace
} // namespace ws::test
