// The ad facade's chains with no network ready, a network stand-in answering, and the store links.
#include "engine/log/log.h"
#include "engine/settings/settings.h"
#include "engine/core/engine.h"
#include "game/ads/ad_network.h"

#include <gtest/gtest.h>

namespace ws {
namespace {

class AdNetworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setStderrEnabled(false);
        ws::Settings::get().load(WS_DEFAULT_ASSET_DIR "/settings.toml", std::filesystem::path(), {}, false);
        AdNetwork::resetForNewRun();
        sub = Log::subscribe([this](const LogMessage& m) { log.push_back(m.text); });
    }
    void TearDown() override {
        Log::unsubscribe(sub);
        AdNetwork::resetForNewRun();
        ws::Settings::get().load(WS_DEFAULT_ASSET_DIR "/settings.toml", std::filesystem::path(), {}, false);
        Log::setStderrEnabled(true);
    }
    std::vector<std::string> take() { return std::exchange(log, {}); }
    std::vector<std::string> log;
    std::vector<std::string> shown;
    int sub = 0;
};

using Lines = std::vector<std::string>;

TEST_F(AdNetworkTest, PauseChainWithNothingReadyEndsOnTheMissingPromotion) {
    AdNetwork::Game_Over_Pause_Ads_opt_3();
    EXPECT_EQ(take(), (Lines{"kestrel backfil", "no instance found-cross promo-",
                             "_is_AlternateAd_counter:0:fb_ShowInterstitial_Kestrel_backfill"}));
    AdNetwork::Kestrel_Ad_Show();
    EXPECT_EQ(take(), (Lines{"no instance found-cross promo-"}));
}

TEST_F(AdNetworkTest, PauseChainDoesNothingWhileTheCounterIsSet) {
    AdNetwork::_is_AlternateAd_counter = 1;
    AdNetwork::Game_Over_Pause_Ads_opt_3();
    EXPECT_TRUE(take().empty());
}

TEST_F(AdNetworkTest, RewardedBackfillOptions) {
    struct Case {
        int option;
        Lines lines;
    };
    const Case cases[] = {{0, {"do nothing"}},
                          {1, {"addmob backfil"}},
                          {2, {"fb backfil"}},
                          {3, {"kestrel backfil", "no instance found-cross promo-"}},
                          {4, {}},
                          {-1, {}}};
    for (auto& c : cases) {
        AdNetwork::IronSource_Rewarded_Show(c.option);
        EXPECT_EQ(take(), c.lines) << "option " << c.option;
    }
}

TEST_F(AdNetworkTest, ReadyNetworksShowInsteadOfFallingBack) {
    auto& sdk = AdNetwork::sdk();
    sdk.kestrelReady = [] { return true; };
    sdk.kestrelShowDefault = [this] { shown.push_back("kestrel"); };
    AdNetwork::Game_Over_Pause_Ads_opt_3();
    EXPECT_EQ(shown, (Lines{"kestrel"}));
    EXPECT_EQ(take(), (Lines{"kestrel backfil", "_is_AlternateAd_counter:0:fb_ShowInterstitial_Kestrel_backfill"}));

    sdk.ironSourceRewardedAvailable = [] { return true; };
    sdk.ironSourceShowRewarded = [this](const std::string& placement) { shown.push_back("is:" + placement); };
    for (int option : {0, 3, 7}) AdNetwork::IronSource_Rewarded_Show(option);
    EXPECT_EQ(shown, (Lines{"kestrel", "is:", "is:", "is:"})) << "a ready video ignores the option";
    EXPECT_TRUE(take().empty());
}

// Network stand-ins that answer from flags and record what the facade asked them to show.
struct Ready {
    bool ironSource = false, kestrel = false, admobRewarded = false;
};
void wire(Ready& ready, std::vector<std::string>& shown) {
    auto& sdk = AdNetwork::sdk();
    sdk.ironSourceRewardedAvailable = [&] { return ready.ironSource; };
    sdk.ironSourceShowRewarded = [&](const std::string& p) { shown.push_back("is:" + p); };
    sdk.kestrelReady = [&] { return ready.kestrel; };
    sdk.kestrelShowDefault = [&] { shown.push_back("kestrel"); };
    sdk.kestrelShow = [&](const std::string& p, std::function<void(int)> cb) {
        shown.push_back("kestrel:" + p + (cb ? "+callback" : ""));
    };
    sdk.admobRewardedLoaded = [&] { return ready.admobRewarded; };
    sdk.admobRewardedShow = [&] { shown.push_back("admob-rewarded"); };
}

TEST_F(AdNetworkTest, AlternationsFlipEveryCallWhateverWasShown) {
    Ready ready;
    wire(ready, shown);
    ready.ironSource = true;
    AdNetwork::Game_Over_Pause_Ads(); // the mediation arm first
    AdNetwork::Game_Over_Pause_Ads(); // the video network, not ready: nothing shown
    ready.ironSource = false;
    AdNetwork::Game_Over_Pause_Ads(); // mediation arm again, nothing available: promotion
    EXPECT_EQ(shown, (Lines{"is:DefaultRewardedVideo"}));
    EXPECT_EQ(take(), (Lines{"_is_AlternateAd--False", "_is_AlternateAd--True", "no instance found-cross promo-",
                             "_is_AlternateAd--False"}));

    shown.clear();
    ready.kestrel = true;
    ready.ironSource = true;
    AdNetwork::Game_Over_Pause_Ads_opt_2(); // the video network first
    AdNetwork::Game_Over_Pause_Ads_opt_2();
    EXPECT_EQ(shown, (Lines{"kestrel", "is:DefaultRewardedVideo"}));
    EXPECT_EQ(take(), (Lines{"_is_AlternateAd--False", "_is_AlternateAd--True"}));
    EXPECT_FALSE(AdNetwork::_is_AlternateAd) << "the two alternations keep their own flags";
}

TEST_F(AdNetworkTest, RewardedChains) {
    struct Case {
        const char* what;
        void (*op)();
        Ready ready;
        Lines shown, lines;
    };
    const Case cases[] = {
        {"opt1 kestrel", &AdNetwork::Show_Rewarded_Ads_All_Option_1, {true, true, true},
         {"kestrel:rewardedVideo+callback"}, {"showCal"}},
        {"opt1 admob", &AdNetwork::Show_Rewarded_Ads_All_Option_1, {true, false, true}, {"admob-rewarded"}, {"showCal"}},
        {"opt2 mediation", &AdNetwork::Show_Rewarded_Ads_All_Option_2, {true, true, true}, {"is:Rewarded"}, {"showCal"}},
        {"opt2 kestrel", &AdNetwork::Show_Rewarded_Ads_All_Option_2, {false, true, true},
         {"kestrel:rewardedVideo+callback"}, {"showCal"}},
        {"opt2 none", &AdNetwork::Show_Rewarded_Ads_All_Option_2, {false, false, true}, {}, {"showCal"}},
        {"opt3 mediation", &AdNetwork::Show_Rewarded_Ads_All_Option_3, {true, true, true}, {"is:Rewarded"},
         {"Show_Rewarded_Ads_All_Option_3"}},
        {"opt3 admob", &AdNetwork::Show_Rewarded_Ads_All_Option_3, {false, true, true}, {"admob-rewarded"},
         {"Show_Rewarded_Ads_All_Option_3"}},
        {"opt3 none", &AdNetwork::Show_Rewarded_Ads_All_Option_3, {false, true, false}, {},
         {"Show_Rewarded_Ads_All_Option_3"}},
    };
    Application::platform = Platform::Android;
    AdNetwork::Admob_Rewarded_Request_RewardVideo(); // the mobile-ads arms need a first request
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ready ready = c.ready;
        shown.clear();
        wire(ready, shown);
        take();
        c.op();
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(take(), c.lines);
    }
    Application::platform = Platform::Desktop;
}

TEST_F(AdNetworkTest, KestrelOnlyRewardedAndMobileAdsNeedARequestAndAPhone) {
    Ready ready;
    wire(ready, shown);
    AdNetwork facade;
    facade.Show_RewardedVideo_Kestrel();
    EXPECT_EQ(take(), (Lines{"showCal", "something..."}));
    ready.kestrel = true;
    facade.Show_RewardedVideo_Kestrel();
    EXPECT_EQ(shown, (Lines{"kestrel:rewardedVideo+callback"}));
    shown.clear();

    ready.admobRewarded = true;
    AdNetwork::Admob_Rewarded_Show_Video(); // no request yet
    Application::platform = Platform::Android;
    AdNetwork::Admob_Rewarded_Show_Video();
    EXPECT_TRUE(shown.empty());
    Lines requests;
    AdNetwork::sdk().admobRewardedLoad = [&](const std::string& unit, const std::vector<std::string>& devices) {
        requests.push_back(unit + " " + devices.at(0) + " " + devices.at(1));
    };
    int subscribed = 0;
    AdNetwork::sdk().admobRewardedSubscribe = [&] { ++subscribed; };
    AdNetwork::Admob_Rewarded_Request_RewardVideo();
    AdNetwork::Admob_Rewarded_Request_RewardVideo();
    EXPECT_EQ(subscribed, 1);
    const auto& s = AdNetwork::settings();
    EXPECT_EQ(requests, (Lines(2, s.AD_Rewarded_ID + " SIMULATOR " + s.testDeviceId)));
    AdNetwork::Admob_Rewarded_Show_Video();
    EXPECT_EQ(shown, (Lines{"admob-rewarded"}));
    Application::platform = Platform::Desktop;
    AdNetwork::Admob_Rewarded_Request_RewardVideo();
    EXPECT_EQ(requests.size(), 2u) << "a desktop asks nothing";
}

TEST_F(AdNetworkTest, MediationInterstitialButtons) {
    bool ready = false;
    Lines calls;
    auto& sdk = AdNetwork::sdk();
    sdk.ironSourceInterstitialReady = [&] { return ready; };
    sdk.ironSourceShowInterstitial = [&] { calls.push_back("show"); };
    sdk.ironSourceLoadInterstitial = [&] { calls.push_back("load"); };
    AdNetwork::IronSource_Interstitial_Show();
    AdNetwork::ShowInterstitialButtonClicked();
    AdNetwork::LoadInterstitialButtonClicked();
    AdNetwork::LoadDemandOnlyInterstitial();
    AdNetwork::ShowDemandOnlyInterstitial();
    ready = true;
    AdNetwork::IronSource_Interstitial_Show();
    AdNetwork::ShowInterstitialButtonClicked();
    EXPECT_EQ(calls, (Lines{"load", "show", "show"}));
    EXPECT_EQ(take(), (Lines{"kestrel-script: ShowInterstitialButtonClicked",
                             "kestrel-script: IronSource.Agent.isInterstitialReady - False",
                             "kestrel-script: LoadInterstitialButtonClicked",
                             "kestrel-script: LoadDemandOnlyInterstitialButtonClicked",
                             "kestrel-script: ShowInterstitialButtonClicked"}));
}

TEST_F(AdNetworkTest, StoreLinksComeFromTheSettings) {
    EXPECT_EQ(AdNetwork::rateUsLink(),
              "https://play.example.invalid/store/apps/details?id=com.example.whistlestop&hl=en");
    EXPECT_EQ(AdNetwork::moreAppsLink(), "market://search?q=pub:WhistlestopGames");
    EXPECT_EQ(AdNetwork::settings().FB_BANNER_ID, "");
    EXPECT_EQ(AdNetwork::settings().FB_INTERSTITIAL_ID, "");
    EXPECT_EQ(AdNetwork::settings().FB_REWARDED_ID, "");
    EXPECT_EQ(AdNetwork::settings().ADMOB_APP_ID.size(), 38u);
    EXPECT_EQ(AdNetwork::settings().AD_Rewarded_ID.size(), 38u);
    EXPECT_EQ(AdNetwork::settings().appKey.size(), 8u);
    EXPECT_EQ(AdNetwork::settings().testDeviceId.size(), 32u);
}

TEST_F(AdNetworkTest, RateLinkJoinsThePiecesUncheckedAndSettingsAreReadOnce) {
    ASSERT_TRUE(ws::Settings::get().set("store.package_name", ""));
    ASSERT_TRUE(ws::Settings::get().set("store.more_apps_url", "market://x?y=1&z"));
    AdNetwork::resetForNewRun();
    EXPECT_EQ(AdNetwork::rateUsLink(), "https://play.example.invalid/store/apps/details?id=&hl=en");
    EXPECT_EQ(AdNetwork::moreAppsLink(), "market://x?y=1&z");
    // Assigned when the class is first used and never changed afterwards.
    ASSERT_TRUE(ws::Settings::get().set("store.package_name", "later"));
    EXPECT_EQ(AdNetwork::rateUsLink(), "https://play.example.invalid/store/apps/details?id=&hl=en");
}

} // namespace
} // namespace ws
