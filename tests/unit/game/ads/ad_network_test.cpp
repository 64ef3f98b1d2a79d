// The ad facade's chains with no network ready, a network stand-in answering, and the store links.
#include "engine/log/log.h"
#include "engine/settings/settings.h"
#include "game/ads/ad_network.h"

#include <gtest/gtest.h>

namespace ws {
namespace {

// Runs the facade without an engine or a simulated network report, so each chain falls through to
// its last resort and the log shows the path it took.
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
        // One test overwrites store entries in the shared settings; loading the file again keeps
        // those values from reaching later tests.
        ws::Settings::get().load(WS_DEFAULT_ASSET_DIR "/settings.toml", std::filesystem::path(), {}, false);
        Log::setStderrEnabled(true);
    }
    std::vector<std::string> take() { return std::exchange(log, {}); }
    std::vector<std::string> log;
    int sub = 0;
};

using Lines = std::vector<std::string>;

// The order of lines is the order of the chain: backfill, then the promotion that finds no
// instance, then the counter, still 0, reported last.
TEST_F(AdNetworkTest, PauseChainWithNothingReadyEndsOnTheMissingPromotion) {
    AdNetwork::Game_Over_Pause_Ads_opt_3();
    EXPECT_EQ(take(), (Lines{"kestrel backfil", "no instance found-cross promo-",
                             "_is_AlternateAd_counter:0:fb_ShowInterstitial_Kestrel_backfill"}));
    // Called directly, the show writes only the promotion line, so "kestrel backfil" above belongs
    // to the chain that leads to it.
    AdNetwork::Kestrel_Ad_Show();
    EXPECT_EQ(take(), (Lines{"no instance found-cross promo-"}));
}

TEST_F(AdNetworkTest, PauseChainDoesNothingWhileTheCounterIsSet) {
    // With the counter at 1 the chain stops before its first step, so not even the closing counter
    // line is written.
    AdNetwork::_is_AlternateAd_counter = 1;
    AdNetwork::Game_Over_Pause_Ads_opt_3();
    EXPECT_TRUE(take().empty());
}

// The option picks what happens when no rewarded ad is ready. Option 3 is the one that goes on to
// a real attempt and so adds the promotion line; values outside 0 to 3, here 4 and -1, are ignored
// in silence.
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

// Each call runs one arm, flips its flag and logs the new value, even if no ad was shown. The
// first chain starts on the mediation arm, so three calls log False, True, False, with the
// promotion line on calls one and three.
TEST_F(AdNetworkTest, AlternationsFlipEveryCallWhateverWasShown) {
    // On the desktop nothing is ever ready: only the arms' fallbacks and the flags show.
    AdNetwork::Game_Over_Pause_Ads(); // mediation arm: promotion
    AdNetwork::Game_Over_Pause_Ads(); // the video network's arm: nothing
    AdNetwork::Game_Over_Pause_Ads();
    EXPECT_EQ(take(),
              (Lines{"no instance found-cross promo-", "_is_AlternateAd--False", "_is_AlternateAd--True",
                     "no instance found-cross promo-", "_is_AlternateAd--False"}));
    // The second chain logs under the same label but starts on the other arm, so its promotion
    // line comes on the second call.
    AdNetwork::Game_Over_Pause_Ads_opt_2(); // the video network's arm first
    AdNetwork::Game_Over_Pause_Ads_opt_2();
    EXPECT_EQ(take(),
              (Lines{"_is_AlternateAd--False", "no instance found-cross promo-", "_is_AlternateAd--True"}));
    // The first chain ended on False and the second on True, so False here can only be the first
    // chain's own flag.
    EXPECT_FALSE(AdNetwork::_is_AlternateAd) << "the two alternations keep their own flags";
}

TEST_F(AdNetworkTest, StoreLinksComeFromTheSettings) {
    EXPECT_EQ(AdNetwork::rateUsLink(),
              "https://play.example.invalid/store/apps/details?id=com.example.whistlestop&hl=en");
    EXPECT_EQ(AdNetwork::moreAppsLink(), "market://search?q=pub:WhistlestopGames");
    EXPECT_EQ(AdNetwork::settings().FB_BANNER_ID, "");
    EXPECT_EQ(AdNetwork::settings().FB_INTERSTITIAL_ID, "");
    EXPECT_EQ(AdNetwork::settings().FB_REWARDED_ID, "");
    // For these ids only the length is checked, so another id of the same length passes while a
    // cut or padded one fails.
    EXPECT_EQ(AdNetwork::settings().ADMOB_APP_ID.size(), 38u);
    EXPECT_EQ(AdNetwork::settings().AD_Rewarded_ID.size(), 38u);
    EXPECT_EQ(AdNetwork::settings().appKey.size(), 8u);
    EXPECT_EQ(AdNetwork::settings().testDeviceId.size(), 32u);
}

TEST_F(AdNetworkTest, RateLinkJoinsThePiecesUncheckedAndSettingsAreReadOnce) {
    // An empty package name must leave "id=" directly followed by "&hl=en": the link is joined
    // without a check and without dropping the parameter.
    ASSERT_TRUE(ws::Settings::get().set("store.package_name", ""));
    ASSERT_TRUE(ws::Settings::get().set("store.more_apps_url", "market://x?y=1&z"));
    // Needed after the changes above: the facade keeps the values it read at first use, and the
    // reset makes the next call read them again.
    AdNetwork::resetForNewRun();
    EXPECT_EQ(AdNetwork::rateUsLink(), "https://play.example.invalid/store/apps/details?id=&hl=en");
    EXPECT_EQ(AdNetwork::moreAppsLink(), "market://x?y=1&z");
    // Assigned when the class is first used and never changed afterwards.
    ASSERT_TRUE(ws::Settings::get().set("store.package_name", "later"));
    // Same call as before but with no reset in between, so "later" must not appear in the link.
    EXPECT_EQ(AdNetwork::rateUsLink(), "https://play.example.invalid/store/apps/details?id=&hl=en");
}

} // namespace
} // namespace ws
