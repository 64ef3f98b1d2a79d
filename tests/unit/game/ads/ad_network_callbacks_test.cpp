// What the networks report back: the exact lines, the reward announced only where it is due, the
// next attempt after a failed rewarded show, and the next mobile-ads video after a closed one.
#include "engine/core/engine.h"
#include "engine/log/log.h"
#include "engine/settings/settings.h"
#include "game/ads/ad_network.h"
#include "sdk/ads/ad_sim.h"

#include <gtest/gtest.h>

namespace ws {
namespace {

using Lines = std::vector<std::string>;
// Kept at namespace scope because the delegate is built from a plain function, which has no
// fixture object to write into. SetUp empties it, so one test's rewards do not reach the next.
Lines rewards;
// Joins value and name with a space, so a value of 1 with the name "Rewarded" is stored as "1
// Rewarded" and one string comparison checks both.
void onReward(int value, const std::string& name) { rewards.push_back(std::to_string(value) + " " + name); }

// Calls the facade's callbacks directly and compares what they write and announce. The facade, the
// simulator and the platform are shared by the whole process, hence the resets both before and
// after each test.
class AdCallbacks : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setStderrEnabled(false);
        ws::Settings::get().load(WS_DEFAULT_ASSET_DIR "/settings.toml", std::filesystem::path(), {}, false);
        AdNetwork::resetForNewRun();
        adsim::resetForNewRun();
        rewards.clear();
        // The delegate is not removed by hand anywhere here. The tests count on resetForNewRun
        // leaving no earlier copy, since a second one would record each reward twice.
        AdNetwork::Rewarded_ad_Announcements += Rewarded_video_delegate(&onReward);
        // Subscribed last, so lines written while settings load or state resets stay out of the
        // log. The lambda holds this, so TearDown must unsubscribe before the fixture is gone.
        sub = Log::subscribe([this](const LogMessage& m) { log.push_back(m.text); });
    }
    void TearDown() override {
        Log::unsubscribe(sub);
        AdNetwork::resetForNewRun();
        adsim::resetForNewRun();
        // Static state that the resets are not relied on to restore: the closed-video test
        // switches it to Android, and the tests after it expect a desktop.
        Application::platform = Platform::Desktop;
        Log::setStderrEnabled(true);
    }
    // Hands over the lines so far and leaves the log empty, so each check covers only what was
    // written since the previous take().
    Lines take() { return std::exchange(log, {}); }
    Lines log;
    int sub = 0;
};

TEST_F(AdCallbacks, LogOnlyHandlersWriteTheirLines) {
    struct Case {
        // A std::function, so handlers without arguments go in as plain function pointers and
        // those that need a payload are wrapped in a lambda.
        std::function<void()> raise;
        // Null means the callback must write nothing at all.
        const char* line;
    };
    // The lines are compared character for character, spacing included: a failed load prints
    // "code: 509", while a failed show prints "code :  520" with a space before the colon and two
    // after it.
    const Case cases[] = {
        {&AdNetwork::InterstitialAdReadyEvent, "kestrel-script: I got InterstitialAdReadyEvent"},
        {[] {
             AdNetwork::InterstitialAdLoadFailedEvent({509, "No fill"});
         },
         "kestrel-script: I got InterstitialAdLoadFailedEvent, code: 509, description : No fill"},
        {&AdNetwork::InterstitialAdShowSucceededEvent,
         "kestrel-script: I got InterstitialAdShowSucceededEvent"},
        {[] {
             AdNetwork::InterstitialAdShowFailedEvent({520, "No internet"});
         },
         "kestrel-script: I got InterstitialAdShowFailedEvent, code :  520, description : No internet"},
        {&AdNetwork::InterstitialAdClickedEvent, "kestrel-script: I got InterstitialAdClickedEvent"},
        {&AdNetwork::InterstitialAdOpenedEvent, "kestrel-script: I got InterstitialAdOpenedEvent"},
        {&AdNetwork::InterstitialAdClosedEvent, "kestrel-script: I got InterstitialAdClosedEvent"},
        {&AdNetwork::RewardedVideoAdOpenedEvent, "kestrel-script: I got RewardedVideoAdOpenedEvent"},
        {&AdNetwork::RewardedVideoAdClosedEvent, "kestrel-script: I got RewardedVideoAdClosedEvent"},
        {&AdNetwork::RewardedVideoAdStartedEvent, nullptr},
        {&AdNetwork::RewardedVideoAdEndedEvent, nullptr},
        {&AdNetwork::HandleRewardBasedVideoLoaded, "HandleRewardBasedVideoLoaded event received"},
        {[] { AdNetwork::HandleRewardBasedVideoFailedToLoad({"Network Error"}); },
         "HandleRewardBasedVideoFailedToLoad event received with message: Network Error"},
        {&AdNetwork::HandleRewardBasedVideoOpened, "HandleRewardBasedVideoOpened event received"},
        {&AdNetwork::HandleRewardBasedVideoStarted, "HandleRewardBasedVideoStarted event received"},
        {&AdNetwork::HandleRewardBasedVideoLeftApplication,
         "HandleRewardBasedVideoLeftApplication event received"},
        {[] { AdNetwork::AdCallbackhandler_Kestrel(videoads::ShowResult(7)); }, "callback"},
    };
    for (auto& c : cases) {
        c.raise();
        // Compares the whole log, so an extra line fails as surely as a missing one. A null line
        // turns into an empty list.
        EXPECT_EQ(take(), c.line ? Lines{c.line} : Lines{});
    }
    // Skipped adds a second line after "callback". The last table row passes 7, which gets
    // "callback" alone, so an unexpected result is neither rewarded nor retried.
    AdNetwork::AdCallbackhandler_Kestrel(videoads::ShowResult::Skipped);
    EXPECT_EQ(take(), (Lines{"callback", "Ad skipped. Son, I am dissapointed in you"}));
    // Covers every call above, the skipped video included: none of them may announce a reward.
    EXPECT_TRUE(rewards.empty());
}

// Raises five grants from three networks and expects a log line from each, but only three
// announcements.
TEST_F(AdCallbacks, RewardsAnnouncedByTheirSources) {
    AdNetwork::RewardedVideoAdRewardedEvent({"Rewarded", "Rewarded", 5});
    AdNetwork::RewardedVideoAdRewardedEvent({"Rewarded", "rewarded", 5}); // other letter case: logged only
    AdNetwork::RewardedVideoAdRewardedEvent({"Rewarded", "Coins", 1});    // the placement's name does not count
    AdNetwork::AdCallbackhandler_Kestrel(videoads::ShowResult::Finished);
    AdNetwork::HandleRewardBasedVideoRewarded({"coins", 10});
    EXPECT_EQ(take(), (Lines{"kestrel-script: I got RewardedVideoAdRewardedEvent, amount = 5 name = Rewarded",
                             "kestrel-script: I got RewardedVideoAdRewardedEvent, amount = 5 name = rewarded",
                             "kestrel-script: I got RewardedVideoAdRewardedEvent, amount = 1 name = Coins",
                             "callback", "Ad Finished. Rewarding player...",
                             "HandleRewardBasedVideoRewarded event received for 10 coins"}));
    // The announced value is 1 even though the grants carried 5 and 10. The first entry is the
    // exact match on "Rewarded", "1 name" comes from the finished video, and the last is the
    // mobile-ads grant, whose amount and type travel inside the name.
    EXPECT_EQ(rewards, (Lines{"1 Rewarded", "1 name",
                              "1 HandleRewardBasedVideoRewarded---- event received for 10 coins"}));
}

// Amounts are written with at most 15 significant digits and no trailing zeros. So 1.0 / 3 stops
// after fifteen threes, and 0.1 + 0.2, which a double holds as slightly more than 0.3, still
// prints "0.3".
TEST_F(AdCallbacks, MobileAdsAmountInGeneralDecimalForm) {
    struct Case {
        double amount;
        const char* text;
    };
    const Case cases[] = {{10, "10"},
                          {2.5, "2.5"},
                          {0, "0"},
                          {1.0 / 3, "0.333333333333333"},
                          {123456789.125, "123456789.125"},
                          {0.1 + 0.2, "0.3"},
                          {-4, "-4"}};
    for (auto& c : cases) {
        AdNetwork::HandleRewardBasedVideoRewarded({"gems", c.amount});
        EXPECT_EQ(take(),
                  Lines{std::string("HandleRewardBasedVideoRewarded event received for ") + c.text + " gems"});
    }
}

// Two networks report a failed show, and each report must write "showCal" once. Because the whole
// log is compared, a second attempt started by the first would show up as an extra line.
TEST_F(AdCallbacks, FailedRewardedShowsStartExactlyOneNextAttempt) {
    AdNetwork::RewardedVideoAdShowFailedEvent({1022, "Show Fail"});
    EXPECT_EQ(
        take(),
        (Lines{"kestrel-script: I got RewardedVideoAdShowFailedEvent, code :  1022, description : Show Fail",
               "showCal"}));
    AdNetwork::AdCallbackhandler_Kestrel(videoads::ShowResult::Failed);
    EXPECT_EQ(take(), (Lines{"callback", "I swear this has never happened to me before", "showCal"}));
    EXPECT_TRUE(rewards.empty());
}

TEST_F(AdCallbacks, ClosedMobileAdsVideoRequestsTheNextOne) {
    // Must be set before the callback runs: on a desktop the request for the next video makes no
    // call, and the count below would be 0.
    Application::platform = Platform::Android;
    AdNetwork::HandleRewardBasedVideoClosed();
    EXPECT_EQ(take(), (Lines{"HandleRewardBasedVideoClosed event received"}));
    size_t loads = 0;
    // Adds 1 for each matching record, so other calls to the same network do not disturb the
    // count.
    for (auto& r : adsim::calls())
        loads += r.network == adsim::Network::MobileAds && r.call == "loadRewardedVideo";
    EXPECT_EQ(loads, 1u);
    // The pointer and the flag are set on the way to the request, which shows that closing a video
    // goes through the facade's full request path even when no request came before.
    EXPECT_EQ(AdNetwork::rewardBasedVideo, &mobileads::RewardedVideoService::instance());
    EXPECT_TRUE(AdNetwork::rewardBasedEventHandlersSet);
}

// The flag is spelled "True" or "False" with a capital, not as 1 and 0 or in lower case.
TEST_F(AdCallbacks, AvailabilityIsLoggedAsTrueOrFalse) {
    AdNetwork::RewardedVideoAvailabilityChangedEvent(true);
    AdNetwork::RewardedVideoAvailabilityChangedEvent(false);
    EXPECT_EQ(take(), (Lines{"kestrel-script: I got RewardedVideoAvailabilityChangedEvent, value = True",
                             "kestrel-script: I got RewardedVideoAvailabilityChangedEvent, value = False"}));
}

} // namespace
} // namespace ws
