// The facade on the simulated networks: start-up from the boot screen (nothing on a desktop, the
// mediation network on a phone, its callbacks subscribed once per run), the mobile-ads rewarded
// request, the mediation interstitial buttons, and rewards that reach the announcement once.
#include "engine/settings/settings.h"
#include "game/ads/ad_network.h"
#include "game/game_types.h"
#include "game/promo/cross_promo_handler.h"
#include "sdk/ads/ad_sim.h"
#include "tests/unit/support/ad_game_fixture.h"

#include <algorithm>

namespace ws::test {
namespace {

using Lines = std::vector<std::string>;

// Runs the facade inside a real engine with simulated networks. Tests use drive() to make a
// network report something, frames() to let the report reach the callbacks, then gameLines(),
// callsTo() and rewards to see the outcome.
class AdStartup : public AdGameFixture {
public:
    void SetUp() override {
        AdGameFixture::SetUp();
        startAds();
        // Registered before loadSceneNow asks for it by name. The scene's one object carries the
        // listener component, so tests start with a listener but without the boot screen's own
        // start-up.
        scenes["Play"] =
            R"({"objects": [{"name": "Listener", "components": [{"type": "MediationEventListener"}]}]})";
        ASSERT_TRUE(engine->loadSceneNow("Play"));
    }
    // The game's own lines, without the simulated SDKs' notes.
    Lines gameLines() {
        Lines out;
        // Empties the log as it reads, so a second call returns only newer lines. The prefix must
        // match at position 0 and in this letter case, so "kestrel-script: IronSource.Agent.init"
        // is kept.
        for (auto& l : std::exchange(log, {}))
            if (l.rfind("ironSource: ", 0) != 0) out.push_back(l);
        return out;
    }
    // Returns one network's calls in order, each as the call name followed by its arguments,
    // separated by spaces.
    Lines callsTo(adsim::Network n) {
        Lines out;
        for (auto& r : adsim::calls())
            if (r.network == n) {
                std::string line = r.call;
                for (auto& a : r.args) line += " " + a;
                out.push_back(line);
            }
        // Clears the record for all networks, not only the one asked about, so a test that needs
        // two networks' calls cannot fetch them one after the other.
        adsim::clearCalls();
        return out;
    }
    void drive(const char* network, const char* format, const char* state, std::vector<std::string> args = {}) {
        std::string why;
        // A refused state fails the test and prints the simulator's reason. The assertion returns
        // only from this helper, so the test body carries on after it.
        ASSERT_TRUE(adsim::drive(network, format, state, args, why)) << why;
    }
    // Adds up the handlers on the 14 mediation events. One set gives 14 and a doubled subscription
    // would give 28; the sum alone does not tell which event is off.
    static size_t mediationHandlers() {
        using E = mediation::Events;
        return E::onInterstitialAdReady.size() + E::onInterstitialAdLoadFailed.size() +
               E::onInterstitialAdShowSucceeded.size() + E::onInterstitialAdShowFailed.size() +
               E::onInterstitialAdClicked.size() + E::onInterstitialAdOpened.size() +
               E::onInterstitialAdClosed.size() + E::onRewardedVideoAdOpened.size() +
               E::onRewardedVideoAdClosed.size() + E::onRewardedVideoAvailabilityChanged.size() +
               E::onRewardedVideoAdStarted.size() + E::onRewardedVideoAdEnded.size() +
               E::onRewardedVideoAdRewarded.size() + E::onRewardedVideoAdShowFailed.size();
    }
};

// Sets no platform, so it depends on the fixture starting as a desktop.
TEST_F(AdStartup, DesktopStartsNothingAndLogsNothing) {
    AdNetwork::loadAdNetwork();
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(callsTo(adsim::Network::Mediation).empty());
    EXPECT_EQ(mediationHandlers(), 0u);
}

TEST_F(AdStartup, PhonesStartTheMediationNetworkAndSubscribeOnce) {
    for (Platform p : {Platform::Android, Platform::IOS}) {
        SCOPED_TRACE(platformName(p));
        // Both platforms share one test body, so the handlers and the subscribed state left by the
        // Android pass must go before the iOS pass can prove that it subscribes for itself.
        AdNetwork::resetForNewRun(); // a fresh run
        adsim::resetForNewRun();
        Application::platform = p;
        // Used for both starts below: the second start must write the same lines and make the same
        // calls as the first, while the handler count stays put.
        const Lines started{"kestrel-script: MyAppStart Start called", "kestrel-script: IronSource.Agent.init"};
        const Lines calls{"init " + AdNetwork::settings().appKey, "validateIntegration"};
        AdNetwork::loadAdNetwork();
        EXPECT_EQ(gameLines(), started);
        EXPECT_EQ(callsTo(adsim::Network::Mediation), calls);
        EXPECT_EQ(mediationHandlers(), 14u);
        // The boot screen shown again starts the network again but keeps one set of callbacks.
        AdNetwork::loadAdNetwork();
        EXPECT_EQ(gameLines(), started);
        EXPECT_EQ(callsTo(adsim::Network::Mediation), calls);
        EXPECT_EQ(mediationHandlers(), 14u);
    }
}

// Guards against a reward being paid twice after the boot screen was shown twice. A leftover
// listener or a second set of callbacks would show as a count of 2 or a repeated announcement.
TEST_F(AdStartup, AfterTwoBootsAGrantedRewardIsAnnouncedOnce) {
    Application::platform = Platform::Android;
    AdNetwork::Rewarded_ad_Announcements += Rewarded_video_delegate(&recordReward);
    // The real boot screen, twice: each makes a listener and starts the network.
    scenes.erase("Play");
    // The frame after each load lets the boot scene run before the next load replaces it.
    for (int boot = 0; boot < 2; ++boot) {
        ASSERT_TRUE(engine->loadSceneNow("Loading"));
        frames(1);
    }
    ASSERT_TRUE(engine->loadSceneNow("MAinMenu"));
    frames(1);
    drive("ironsource", "rewarded", "available");
    frames(1);
    // Two grants that differ only in name: both must be logged, but only "Rewarded" may be
    // announced.
    drive("ironsource", "rewarded", "rewarded", {"5", "Rewarded"});
    drive("ironsource", "rewarded", "rewarded", {"5", "Coins"});
    // Cleared after the grants are driven and before the frame, yet their lines are expected
    // below: reports wait for the next frame instead of running inside drive().
    log.clear();
    frames(1);
    // Counts each line instead of comparing the whole log, because the running scene may write
    // lines of its own.
    for (const char* line : {"kestrel-script: I got RewardedVideoAdRewardedEvent, amount = 5 name = Rewarded",
                             "kestrel-script: I got RewardedVideoAdRewardedEvent, amount = 5 name = Coins"})
        EXPECT_EQ(std::count(log.begin(), log.end(), line), 1) << line;
    EXPECT_EQ(rewards, (Lines{"1 Rewarded"}));
}

// Follows one flag through three states: shut after start-up, open once a rewarded video is
// available, shut again when it is gone. Each change needs a frame, since the flag moves only when
// the report is delivered.
TEST_F(AdStartup, AvailabilityReportsOpenAndCloseThePromotionGate) {
    Application::platform = Platform::Android;
    AdNetwork::loadAdNetwork();
    frames(1);
    log.clear();
    EXPECT_FALSE(Cross_Promo_Handler::_start_My_cp);
    drive("ironsource", "rewarded", "available");
    frames(1);
    EXPECT_TRUE(Cross_Promo_Handler::_start_My_cp) << "the promotion may show";
    drive("ironsource", "rewarded", "unavailable");
    drive("ironsource", "rewarded", "loadfailed");
    frames(1);
    EXPECT_FALSE(Cross_Promo_Handler::_start_My_cp) << "blocked again";
    const Lines lines = gameLines();
    ASSERT_FALSE(lines.empty());
    // Only the first and last lines are fixed, which leaves open how many reports the two drives
    // in between produce.
    EXPECT_EQ(lines.front(), "kestrel-script: I got RewardedVideoAvailabilityChangedEvent, value = True");
    EXPECT_EQ(lines.back(), "kestrel-script: I got RewardedVideoAvailabilityChangedEvent, value = False");
}

// Follows a result from the video network to the announcement. The readiness question names
// "video" while the show names "rewardedVideo", so making only "rewardedVideo" ready leads to a
// question and no show.
TEST_F(AdStartup, VideoNetworkResultsReachTheCallbackHandler) {
    Application::platform = Platform::Android;
    AdNetwork::Rewarded_ad_Announcements += Rewarded_video_delegate(&recordReward);
    frames(1); // the video network starts itself on the first frame on a phone
    drive("kestrel", "rewardedVideo", "ready");
    AdNetwork::Show_Rewarded_Ads_All_Option_2();
    EXPECT_EQ(callsTo(adsim::Network::Video), (Lines{"isReady video"})) << "the default placement decides";
    drive("kestrel", "video", "ready");
    AdNetwork::Show_Rewarded_Ads_All_Option_2();
    EXPECT_EQ(callsTo(adsim::Network::Video), (Lines{"isReady video", "show rewardedVideo callback"}));
    drive("kestrel", "rewardedVideo", "finished");
    // Drops earlier lines while the finished result still waits for the next frame, so the
    // comparison below sees the callback's two lines alone.
    log.clear();
    frames(1);
    EXPECT_EQ(gameLines(), (Lines{"callback", "Ad Finished. Rewarding player..."}));
    EXPECT_EQ(rewards, (Lines{"1 name"}));
}

TEST_F(AdStartup, MobileAdsRewardedNeedsAPhoneAndARequest) {
    const auto& s = AdNetwork::settings();
    AdNetwork::Admob_Rewarded_Request_RewardVideo();
    EXPECT_TRUE(callsTo(adsim::Network::MobileAds).empty()) << "a desktop asks nothing";
    // Still null, so the desktop request stopped before it even fetched the service.
    EXPECT_EQ(AdNetwork::rewardBasedVideo, nullptr);

    Application::platform = Platform::Android;
    AdNetwork::Admob_Rewarded_Show_Video();
    EXPECT_TRUE(callsTo(adsim::Network::MobileAds).empty()) << "no request yet: not even asked";
    // Built the way callsTo() joins a record: the call name, the ad id, then the two test devices
    // in the order they were added.
    const std::string request =
        "loadRewardedVideo " + s.AD_Rewarded_ID + " testDevice=SIMULATOR testDevice=" + s.testDeviceId;
    AdNetwork::Admob_Rewarded_Request_RewardVideo();
    // Repeated on purpose: each request must load again, but the handlers may be added only the
    // first time, or every later callback would run twice.
    AdNetwork::Admob_Rewarded_Request_RewardVideo();
    EXPECT_EQ(callsTo(adsim::Network::MobileAds), (Lines{request, request}));
    auto& service = mobileads::RewardedVideoService::instance();
    EXPECT_EQ(service.onAdClosed.size(), 1u) << "the handlers are subscribed once";
    // No frame is needed before the show: the readiness question reads the simulator's state
    // directly, and only callbacks wait for a frame.
    drive("admob", "rewarded", "loaded");
    AdNetwork::Admob_Rewarded_Show_Video();
    EXPECT_EQ(callsTo(adsim::Network::MobileAds), (Lines{"isRewardedVideoLoaded", "showRewardedVideo"}));
}

TEST_F(AdStartup, MediationInterstitialButtons) {
    Application::platform = Platform::Android;
    AdNetwork::loadAdNetwork();
    frames(1);
    log.clear();
    // Start-up has already made calls and written lines; both records are emptied so that the
    // lists below hold the buttons' work alone.
    adsim::clearCalls();
    AdNetwork::IronSource_Interstitial_Show();
    AdNetwork::ShowInterstitialButtonClicked();
    AdNetwork::LoadInterstitialButtonClicked();
    AdNetwork::LoadDemandOnlyInterstitial();
    AdNetwork::ShowDemandOnlyInterstitial();
    drive("ironsource", "interstitial", "available");
    AdNetwork::ShowInterstitialButtonClicked();
    // The first two questions come from the first two show calls, which stop there because nothing
    // is ready. The load follows, the two demand-only buttons make no call, and the last show is
    // let through after "available".
    EXPECT_EQ(callsTo(adsim::Network::Mediation),
              (Lines{"isInterstitialReady", "isInterstitialReady", "loadInterstitial", "isInterstitialReady",
                     "showInterstitial"}));
    // IronSource_Interstitial_Show and ShowDemandOnlyInterstitial write nothing. The "False" line
    // appears only when the button finds no ad, so the last press leaves just its own line.
    EXPECT_EQ(gameLines(), (Lines{"kestrel-script: ShowInterstitialButtonClicked",
                                  "kestrel-script: IronSource.Agent.isInterstitialReady - False",
                                  "kestrel-script: LoadInterstitialButtonClicked",
                                  "kestrel-script: LoadDemandOnlyInterstitialButtonClicked",
                                  "kestrel-script: ShowInterstitialButtonClicked"}));
}

} // namespace
} // namespace ws::test
