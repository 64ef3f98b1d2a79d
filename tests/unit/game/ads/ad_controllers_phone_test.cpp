// The ad controllers on the phone profile, against the simulated networks: what each operation
// asks of its SDK, the callbacks' lines, and the edge cases of loads, shows and closes.
#include "engine/platform/screen.h"
#include "game/ads/ad_controller_types.h"
#include "game/ads/ad_network.h"
#include "game/ads/admob_banner.h"
#include "game/ads/admob_interstitial.h"
#include "game/ads/audience_network_ads.h"
#include "sdk/ads/ad_sim.h"
#include "tests/unit/sdk/ads/ad_sdk_fixture.h"

#include <algorithm>

namespace ws::test {
namespace {

using Lines = std::vector<std::string>;

// Each test starts a new ad run with an empty call record and log. Tests usually trigger an
// operation, take the SDK calls and log lines it caused, and compare them; wait() gives the
// simulated networks time to answer a load.
class AdControllersOnPhone : public AdSdkFixture {
public:
    void SetUp() override {
        AdSdkFixture::SetUp();
        // The ad state is static, so it is reset both here and in TearDown; otherwise a controller
        // or loaded ad could carry over from one test to another.
        AdNetwork::resetForNewRun();
        registerAdNetwork();
        registerAdControllerTypes();
        scenes["Other"] = R"({"objects": [{"name": "Else"}]})";
        // Done last, so that calls and lines caused by the set-up itself do not count against the
        // first check of a test.
        adsim::clearCalls();
        log.clear();
    }
    void TearDown() override {
        AdNetwork::resetForNewRun();
        AdSdkFixture::TearDown();
    }
    // The calls made on one network since the last take, as "call(arg, arg)".
    Lines takeCalls(adsim::Network n) {
        Lines out;
        for (auto& c : adsim::calls()) {
            if (c.network != n) continue;
            std::string args;
            for (auto& a : c.args) args += (args.empty() ? "" : ", ") + a;
            out.push_back(c.call + "(" + args + ")");
        }
        // Empties the record of every network, not just that of n. Calls on another network that
        // have not been taken yet are lost, so a test that needs both must read them another way.
        adsim::clearCalls();
        return out;
    }
    // Hands over the log and leaves it empty, so each check sees the lines logged since the
    // previous take.
    Lines take() { return std::exchange(log, {}); }
    void drive(const char* network, const char* format, const char* state, std::vector<std::string> args = {}) {
        std::string why;
        // A fatal assertion in a helper leaves the helper only; the test is marked as failed but
        // carries on with the next statement.
        ASSERT_TRUE(adsim::drive(network, format, state, args, why)) << why;
    }
    static const AdNetwork::Settings& ids() { return AdNetwork::settings(); }
};

TEST_F(AdControllersOnPhone, FirstHideOfARunMakesTheBannerLoadsItAndHidesIt) {
    AdNetwork::hideAdmob();
    const std::string unit = ids().AD_MOB_ID;
    const std::string request =
        "testDevice=SIMULATOR, testDevice=" + ids().testDeviceId + ", keyword=kestrelgame";
    // Merely asking for the hidden state creates the banner, and creating it starts a load; the
    // hide comes last. The order is part of the check.
    EXPECT_EQ(takeCalls(adsim::Network::MobileAds),
              (Lines{"createBanner(" + unit + ", smart, top)", "loadBanner(" + unit + ", " + request + ")",
                     "hideBanner(" + unit + ")"}));
    EXPECT_EQ(take(), (Lines{"[AdmobBanner]-> InstentiateBanner ()", "[AdmobBanner]-> hide ()"}));
    wait(3);
    EXPECT_EQ(take(), (Lines{"HandleAdLoaded event received."}));
    EXPECT_TRUE(AdmobBanner::instance()->adLoaded);
    EXPECT_EQ(adsim::overlay().banners, 0); // loaded while hidden: stays hidden

    AdNetwork::showAdMob();
    // The banner is loaded by now, so showing it is a single call with no new load request.
    EXPECT_EQ(takeCalls(adsim::Network::MobileAds), (Lines{"showBanner(" + unit + ")"}));
    frames(1);
    EXPECT_EQ(adsim::overlay().banners, 1);
}

TEST_F(AdControllersOnPhone, ShowBeforeAnyLoadRequestsAgainEachTime) {
    AdNetwork::showAdMob();
    AdNetwork::showAdMob();
    auto calls = takeCalls(adsim::Network::MobileAds);
    // Three loads from two shows: creating the banner requests one, and each show requests another
    // because nothing has arrived yet. With no ad loaded, showBanner is not called at all.
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](auto& c) { return c.starts_with("loadBanner("); }),
              3);
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](auto& c) { return c.starts_with("showBanner("); }),
              0);
}

TEST_F(AdControllersOnPhone, AFailedBannerLoadIsOnlyLoggedAndTheNextShowLoadsAgain) {
    drive("admob", "banner", "unavailable");
    AdNetwork::showAdMob();
    wait(3);
    // The show's request joins the one still running: one answer.
    EXPECT_EQ(take(), (Lines{"[AdmobBanner]-> InstentiateBanner ()", "[AdmobBanner]-> show ()",
                             "HandleAdFailedToLoad event received."}));
    EXPECT_FALSE(AdmobBanner::instance()->adLoaded);
    // Drops the calls of the first attempt, so the single call checked below belongs to the second
    // show. That is a load alone, since the banner object already exists.
    takeCalls(adsim::Network::MobileAds);
    AdNetwork::showAdMob();
    auto calls = takeCalls(adsim::Network::MobileAds);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].starts_with("loadBanner("));
}

TEST_F(AdControllersOnPhone, TheBannerSurvivesSceneLoadsAndIsNeverDoubled) {
    AdNetwork::showAdMob();
    wait(3);
    for (int i = 0; i < 4; ++i) {
        // Alternates Other, Empty, Other, Empty, so each pass really replaces the scene while the
        // banner's controller stays alive.
        ASSERT_TRUE(engine->loadSceneNow(i % 2 ? "Empty" : "Other"));
        AdNetwork::showAdMob();
        frames(2);
        EXPECT_EQ(adsim::overlay().banners, 1);
    }
    // Nothing was taken earlier in this test, so the record covers the first show and the four
    // scene loads; one createBanner in all of it proves that the banner was reused.
    auto calls = takeCalls(adsim::Network::MobileAds);
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](auto& c) { return c.starts_with("createBanner("); }),
              1);
}

TEST_F(AdControllersOnPhone, InterstitialShowWithNothingLoadedRunsTheOptionsBackfill) {
    struct Case {
        int option;
        Lines lines;
    };
    // No network has an ad and no promotion handler exists, so each chain runs to its end. For
    // option 4 the counter line comes last because it is logged after the inner chain through
    // Kestrel and the promotion has returned. Unknown options such as 9 and -1 stay silent.
    const Case cases[] = {
        {0, {"Interstitial is not ready yet."}},
        {1, {"Interstitial is not ready yet.Show_Cross_Promo", "no instance found-cross promo-"}},
        {2, {"Interstitial is not ready yet.IronSource_Rewarded_Show", "do nothing"}},
        {3, {"Interstitial is not ready yet.fb_ShowInterstitial", "fb not available!!!do nothing!!!"}},
        {4,
         {"Interstitial is not ready yet.mix", "kestrel backfil", "no instance found-cross promo-",
          "_is_AlternateAd_counter:0:fb_ShowInterstitial_Kestrel_backfill"}},
        {9, {}},
        {-1, {}},
    };
    // Makes the controller up front and discards its creation line, which would otherwise appear
    // in the result for option 0.
    AdmobInterstitial::instance();
    take();
    for (auto& c : cases) {
        AdNetwork::showAdMobInterstitial(c.option);
        EXPECT_EQ(take(), c.lines) << "option " << c.option;
    }
}

TEST_F(AdControllersOnPhone, WithAnInterstitialLoadedEveryOptionShowsIt) {
    const std::string unit = ids().AD_MOB_INTERSTITIAL_ID;
    AdNetwork::PreLoad_AdMobInterstitial();
    EXPECT_EQ(
        takeCalls(adsim::Network::MobileAds),
        (Lines{"createInterstitial(" + unit + ")", "loadInterstitial(" + unit + ", keyword=kestrelgame)"}));
    wait(3);
    EXPECT_EQ(take(), (Lines{"[AdmobInterstitial]-> instantiateInterstitital ()",
                             "[AdmobInterstitial]->HandleAdLoaded event received."}));
    // Option 9 is in the list because it does nothing without an ad. Showing here proves that
    // readiness is checked before the option is looked at.
    for (int option : {0, 1, 2, 3, 4, 9}) {
        // The previous pass showed and closed its ad, so each pass loads another one. The lines
        // and calls of that load are then thrown away, leaving those of the show.
        AdNetwork::PreLoad_AdMobInterstitial();
        wait(3);
        take();
        takeCalls(adsim::Network::MobileAds);
        AdNetwork::showAdMobInterstitial(option);
        auto calls = takeCalls(adsim::Network::MobileAds);
        EXPECT_NE(std::find(calls.begin(), calls.end(), "showInterstitial(" + unit + ")"), calls.end())
            << option;
        EXPECT_TRUE(take().empty()) << "no backfill for option " << option;
        drive("admob", "interstitial", "closed");
        frames(2);
    }
}

TEST_F(AdControllersOnPhone, InterstitialTestDeviceRequestAndTheOlderComponent) {
    auto* c = AdmobInterstitial::instance();
    takeCalls(adsim::Network::MobileAds);
    // The controller already has its interstitial, so this is a load without a create. Unlike the
    // preload, it names test devices and uses the keyword kestrel, not kestrelgame.
    c->requestInterstitial();
    EXPECT_EQ(
        takeCalls(adsim::Network::MobileAds),
        (Lines{"loadInterstitial(" + ids().AD_MOB_INTERSTITIAL_ID +
               ", testDevice=SIMULATOR, testDevice=" + ids().interstitialTestDeviceId + ", keyword=kestrel)"}));
    take();
    c->show_simple();
    EXPECT_EQ(take(), (Lines{"Interstitial is not ready yet."}));

    auto& holder = SceneObject::create("Legacy");
    auto& legacy = holder.addComponent<Admob_>();
    // With no ad, the older component logs that fact and then falls back through the alternation:
    // first the promotion, which has no handler, then the line that marks the first arm.
    legacy.ShowInterstitial();
    EXPECT_EQ(take(), (Lines{"Interstitial is not ready yet.", "no instance found-cross promo-",
                             "_is_AlternateAd--False"}));
    takeCalls(adsim::Network::MobileAds);
    legacy.RequestInterstitial();
    EXPECT_EQ(take(), (Lines{"reques"}));
    auto calls = takeCalls(adsim::Network::MobileAds);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], "loadInterstitial(" + ids().AD_MOB_INTERSTITIAL_ID +
                            ", testDevice=SIMULATOR, testDevice=" + ids().legacyInterstitialTestDeviceId +
                            ", keyword=kestrelgame)");
}

TEST_F(AdControllersOnPhone, AudienceInterstitialOptionsAndASingleUseAd) {
    // Option 0 gives the first line. Option 1 gives the next two, its own and the "do nothing" of
    // the mediation call it falls back to. Option 7 gives none.
    AdNetwork::fb_ShowInterstitial(0);
    AdNetwork::fb_ShowInterstitial(1);
    AdNetwork::fb_ShowInterstitial(7);
    EXPECT_EQ(take(), (Lines{"fb not available!!!do nothing!!!",
                             "fb not available!!!bacckfill IronSource_Rewarded_Show!!!", "do nothing"}));

    AdNetwork::fb_LoadInterstitial();
    wait(3);
    EXPECT_EQ(take(), (Lines{"Interstitial ad loaded."}));
    auto* c = InterstitialAdScene::instance();
    EXPECT_TRUE(c->isLoaded);
    takeCalls(adsim::Network::Audience);
    AdNetwork::fb_ShowInterstitial(0); // shows
    // The flag drops when the ad is shown, not when it closes, so the second show below finds
    // nothing even while the first ad is still up.
    EXPECT_FALSE(c->isLoaded);
    AdNetwork::fb_ShowInterstitial(0); // nothing left to show
    EXPECT_EQ(take(), (Lines{"fb not available!!!do nothing!!!"}));
    frames(2);
    drive("audience", "interstitial", "closed");
    frames(2);
    auto lines = take();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Interstitial ad did close."), lines.end());
    EXPECT_TRUE(c->didClose);
    // Closing must also dispose the used ad, since it cannot be shown a second time.
    auto calls = takeCalls(adsim::Network::Audience);
    EXPECT_NE(
        std::find_if(calls.begin(), calls.end(), [](auto& s) { return s.starts_with("disposeInterstitial("); }),
        calls.end());
}

TEST_F(AdControllersOnPhone, AudienceRewardedVideoShowsOnceAndNeverAnnounces) {
    int heard = 0;
    struct Ear {
        int* n;
        void on(int, const std::string&) { ++*n; }
    } ear{&heard};
    // Listens for reward announcements throughout the test. The final count of 0 shows that this
    // network's video raises none, even when it is watched to the end.
    AdNetwork::Rewarded_ad_Announcements += Rewarded_video_delegate::bind<&Ear::on>(ear);
    AdNetwork::fb_ShowRewardedVideo(); // nothing loaded: nothing at all
    EXPECT_TRUE(take().empty());
    AdNetwork::fb_LoadRewardedVideo();
    wait(3);
    EXPECT_EQ(take(), (Lines{"RewardedVideo ad loaded."}));
    takeCalls(adsim::Network::Audience);
    // One loaded video, two requests: the first uses it up and the second must not reach the SDK,
    // hence the count of 1.
    AdNetwork::fb_ShowRewardedVideo();
    AdNetwork::fb_ShowRewardedVideo();
    auto calls = takeCalls(adsim::Network::Audience);
    EXPECT_EQ(
        std::count_if(calls.begin(), calls.end(), [](auto& s) { return s.starts_with("showRewardedVideo("); }),
        1);
    drive("audience", "rewarded", "finished");
    wait(1);
    auto lines = take();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Rewarded video ad did close."), lines.end());
    EXPECT_EQ(heard, 0);
}

TEST_F(AdControllersOnPhone, AudienceBannerPlacesAtCustomThenCyclesAndFollowsTheOrientation) {
    AdNetwork::LoadBanner_fb();
    auto* c = AdViewScene::instance();
    wait(3);
    EXPECT_EQ(c->currentAdViewPosition, AdViewPosition::Custom);
    // Takes the calls as well as filtering them, so each use covers the placements since the last
    // one. The bare call further down just discards what is there.
    auto shows = [&] {
        Lines out;
        for (auto& s : takeCalls(adsim::Network::Audience))
            if (s.starts_with("showBanner(")) out.push_back(s);
        return out;
    };
    EXPECT_EQ(shows(), (Lines{"showBanner(custom, 0, 100)"}));
    const AdViewPosition cycle[] = {AdViewPosition::Top, AdViewPosition::Bottom, AdViewPosition::Custom};
    const Lines placed[] = {{"showBanner(top)"}, {"showBanner(bottom)"}, {"showBanner(custom, 0, 100)"}};
    for (int i = 0; i < 3; ++i) {
        c->ChangePosition();
        EXPECT_EQ(c->currentAdViewPosition, cycle[i]);
        EXPECT_EQ(shows(), placed[i]);
    }
    // Moves off the custom position, so the turn below has to restore the current place and not
    // simply the one the banner started with.
    c->ChangePosition(); // top
    shows();
    const int w = Screen::width(), h = Screen::height();
    Screen::setSize(w + 100, h); // same orientation: stays where it is
    frames(2);
    EXPECT_TRUE(shows().empty());
    Screen::setSize(h, w + 100); // turned: placed again where it was
    frames(2);
    EXPECT_EQ(shows(), (Lines{"showBanner(top)"}));
    EXPECT_EQ(c->currentScreenOrientation, ScreenOrientation::Portrait);
    // The screen size is static too, so it is put back for later tests. The checks above are
    // non-fatal, so a failed one does not skip this line.
    Screen::setSize(w, h);
}

TEST_F(AdControllersOnPhone, DestroyedAudienceControllersDisposeTheirAdsAndSaySo) {
    // Nothing waits for these loads, so the controllers are destroyed with their requests just
    // made and still have to dispose the ads.
    AdNetwork::fb_LoadInterstitial();
    AdNetwork::fb_LoadRewardedVideo();
    AdNetwork::LoadBanner_fb();
    takeCalls(adsim::Network::Audience);
    take();
    for (const char* name : {"_fb_InterstitialAdScene", "_fb_RewardedVideoAdScene", "_fb_AdViewScene"})
        SceneObject::destroy(*SceneObject::find(name));
    // No frame runs after the destroy calls: the lines must already be there, in the order in
    // which the objects were destroyed.
    EXPECT_EQ(take(), (Lines{"InterstitialAdTest was destroyed!", "RewardedVideoAdTest was destroyed!",
                             "AdViewTest was destroyed!"}));
    auto calls = takeCalls(adsim::Network::Audience);
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](auto& s) { return s.starts_with("dispose"); }), 3);
}

} // namespace
} // namespace ws::test
