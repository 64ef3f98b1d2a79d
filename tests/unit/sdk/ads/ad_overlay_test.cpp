// The test-ad overlay as the player meets it: buttons pressed through the UI, headless.
#include "engine/ui/ui.h"
#include "sdk/ads/mediation.h"
#include "sdk/ads/mobile_ads.h"
#include "sdk/ads/video_ads.h"
#include "tests/unit/sdk/ads/ad_sdk_fixture.h"

namespace ws::test {
namespace {

using Events = std::vector<std::string>;

// Presses real overlay buttons instead of driving the simulator, so layout, hit testing and button
// timing are part of what is checked. The journal works as in the network tests.
class AdOverlay : public AdSdkFixture {
public:
    // Goes through the event system, so a covered target refuses the tap and why names the reason.
    // The null check comes first because the overlay's button getters return null while a button
    // is not on screen.
    void tap(SceneObject* o) {
        ASSERT_NE(o, nullptr) << "the button is not on screen";
        std::string why;
        ASSERT_TRUE(EventSystem::current()->tap(*o, why)) << why;
    }
    // Returns a marker with the path when the object or its Text is missing, so a failed
    // comparison tells which node was absent instead of crashing.
    std::string textOf(const std::string& path) {
        auto* o = SceneObject::find(path);
        auto* t = o ? o->getComponent<Text>() : nullptr;
        return t ? t->text : "<none: " + path + ">";
    }
    // Leaves a rewarded ad on screen at the start of its countdown. Only reward and close are
    // subscribed, so the journal stays free of the load and opening events. The last frame lets
    // the overlay build its objects before a test looks for them.
    void showRewarded() {
        auto& rv = mobileads::RewardedVideoService::instance();
        rv.onAdRewarded.subscribe(
            [this](const mobileads::Reward& r) { events.push_back("rewarded " + r.type); });
        rv.onAdClosed.subscribe(note("closed"));
        rv.loadAd(mobileads::AdRequest::Builder().build(), "unit-3");
        wait(2.05);
        rv.show();
        frames(1);
    }
};

// The close button appears after two seconds: the text goes from 2 to 1, and after roughly 1 +
// 1.05 s the button can be tapped.
TEST_F(AdOverlay, InterstitialClosesOnlyAfterItsDelay) {
    auto ad = mobileads::InterstitialAd::create("unit-2");
    ad->onAdClosed.subscribe(note("closed"));
    ad->onAdLeftApplication.subscribe(note("left application"));
    ad->loadAd(mobileads::AdRequest::Builder().build());
    wait(1.6);
    ad->show();
    frames(1);
    EXPECT_EQ(textOf("/AdOverlay/FullScreenAd/Panel/Title"), "Test Ad");
    EXPECT_EQ(textOf("/AdOverlay/FullScreenAd/Panel/Network"), "AdMob \u00b7 Interstitial");
    EXPECT_EQ(textOf("/AdOverlay/FullScreenAd/Panel/Placement"), "Placement: unit-2");
    EXPECT_EQ(textOf("/AdOverlay/FullScreenAd/Panel/Countdown"), "Close in 2 s");
    EXPECT_EQ(adsim::closeButton(), nullptr);
    EXPECT_EQ(adsim::skipButton(), nullptr) << "interstitials have no Skip";
    // A click-through does not end the ad. The countdown goes on afterwards, and the event is
    // delivered during the following wait.
    tap(adsim::clickThroughButton());
    wait(1);
    EXPECT_EQ(textOf("/AdOverlay/FullScreenAd/Panel/Countdown"), "Close in 1 s");
    wait(1.05);
    tap(adsim::closeButton());
    EXPECT_TRUE(events == Events{"left application"}) << "nothing of the close is delivered inside the tap";
    frames(1);
    EXPECT_EQ(events, (Events{"left application", "closed"}));
    // Both views of the ad must be gone after one frame: the simulator's state and the object in
    // the scene tree.
    EXPECT_FALSE(adsim::overlay().fullScreen);
    EXPECT_FALSE(SceneObject::find("/AdOverlay/FullScreenAd"));
}

TEST_F(AdOverlay, RewardedSkipGivesNoReward) {
    showRewarded();
    EXPECT_EQ(textOf("/AdOverlay/FullScreenAd/Panel/Countdown"), "Reward in 6 s");
    // Skip and close exclude each other on a rewarded ad: while the reward is pending there is
    // only Skip, and once it is granted there is only Close.
    EXPECT_EQ(adsim::closeButton(), nullptr);
    wait(3);
    // Tapped about halfway through the six seconds. A skip still reports "closed", so a game must
    // decide on the reward event and not on the close.
    tap(adsim::skipButton());
    frames(1);
    EXPECT_EQ(events, Events{"closed"});
}

TEST_F(AdOverlay, RewardedWatchedToTheEndPaysThenCloses) {
    showRewarded();
    wait(6.05);
    // The reward arrives while the ad is still open, before any tap.
    EXPECT_EQ(events, Events{"rewarded coins"});
    EXPECT_EQ(textOf("/AdOverlay/FullScreenAd/Panel/Countdown"), "Reward granted");
    EXPECT_EQ(adsim::skipButton(), nullptr);
    tap(adsim::closeButton());
    frames(1);
    EXPECT_EQ(events, (Events{"rewarded coins", "closed"}));
}

TEST_F(AdOverlay, TheGameBelowGetsNoTouchAndNoTime) {
    // The game's button fills the whole canvas, so wherever the ad stands it lies over the button.
    scenes["Game"] = R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Play", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
                                         "sizeDelta": [0, 0]}, {"type": "Image"}, {"type": "Button"}]}]}]})";
    ASSERT_TRUE(engine->loadSceneNow("Game"));
    int presses = 0;
    SceneObject::find("/Canvas/Play")->getComponent<Button>()->addListener([&] { ++presses; });
    showRewarded();
    std::string why;
    // The refused tap must not reach the game's handler. The final count of 1 confirms this,
    // because it comes from the later tap alone.
    EXPECT_FALSE(EventSystem::current()->tap(*SceneObject::find("/Canvas/Play"), why));
    EXPECT_NE(why.find("covered by /AdOverlay/FullScreenAd"), std::string::npos) << why;
    double game = Time::time;
    // Two seconds keep the ad within its countdown, so the Skip button needed below is still
    // there.
    wait(2);
    EXPECT_DOUBLE_EQ(Time::time, game);
    tap(adsim::skipButton());
    frames(2);
    EXPECT_GT(Time::time, game);
    tap(SceneObject::find("/Canvas/Play"));
    EXPECT_EQ(presses, 1);
}

// Follows one banner strip through placement, a scene change, a tap and hiding.
TEST_F(AdOverlay, BannerStripsStandWhereTheGamePutThemAndSurviveLoads) {
    auto banner =
        mobileads::BannerView::create("unit-1", mobileads::AdSize::SmartBanner, mobileads::AdPosition::Top);
    banner->onAdOpening.subscribe(note("opening"));
    banner->onAdLeftApplication.subscribe(note("left application"));
    banner->loadAd(mobileads::AdRequest::Builder().build());
    wait(1.05);
    frames(1);
    auto* strip = SceneObject::find("/AdOverlay/Banners/Banner0");
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(textOf("/AdOverlay/Banners/Banner0/Label"), "Test Ad \u00b7 AdMob banner");
    UiRect r = strip->getComponent<RectTransform>()->screenRect();
    UiRect screen = screenFrame(nullptr).screen();
    EXPECT_FLOAT_EQ(r.width, screen.width) << "a smart banner spans the screen";
    // Screen rectangles have y growing upwards, so the top edge is y + height. A strip at the
    // bottom would instead share the screen's y.
    EXPECT_FLOAT_EQ(r.y + r.height, screen.y + screen.height) << "pinned to the top";

    scenes["Other"] = R"({"objects": [{"name": "Thing"}]})";
    ASSERT_TRUE(engine->loadSceneNow("Other"));
    frames(1);
    // The strip is looked up again by path instead of using the earlier pointer, so the check does
    // not depend on the old object still existing.
    ASSERT_NE(SceneObject::find("/AdOverlay/Banners/Banner0"), nullptr) << "the overlay outlives the scene";
    tap(SceneObject::find("/AdOverlay/Banners/Banner0"));
    frames(1);
    EXPECT_EQ(events, (Events{"opening", "left application"}));
    banner->hide();
    // The scene object goes with the next frame after hide(), so a lookup straight after the call
    // could still find it.
    frames(1);
    EXPECT_EQ(SceneObject::find("/AdOverlay/Banners/Banner0"), nullptr);
}

TEST_F(AdOverlay, AFullScreenAdCoversTheBanners) {
    auto banner =
        mobileads::BannerView::create("unit-1", mobileads::AdSize::Banner, mobileads::AdPosition::Bottom);
    banner->loadAd(mobileads::AdRequest::Builder().build());
    auto ad = mobileads::InterstitialAd::create("unit-2");
    ad->loadAd(mobileads::AdRequest::Builder().build());
    // Covers both loads, which run side by side: the banner needs about 1 s and the interstitial
    // about 1.5 s.
    wait(1.6);
    ad->show();
    frames(1);
    auto* strip = SceneObject::find("/AdOverlay/Banners/Banner0");
    // The strip stays in the scene under the ad and keeps its place. It is covered, not hidden,
    // and so the tap below is refused for the same reason as a tap on the game.
    ASSERT_NE(strip, nullptr);
    UiRect r = strip->getComponent<RectTransform>()->screenRect();
    UiRect screen = screenFrame(nullptr).screen();
    EXPECT_FLOAT_EQ(r.y, screen.y) << "at the bottom";
    EXPECT_LT(r.width, screen.width) << "a standard banner is narrower than the screen";
    std::string why;
    EXPECT_FALSE(EventSystem::current()->tap(*strip, why));
    EXPECT_NE(why.find("covered by /AdOverlay/FullScreenAd"), std::string::npos) << why;
}

} // namespace
} // namespace ws::test
