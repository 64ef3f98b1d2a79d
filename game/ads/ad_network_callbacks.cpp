// The second half of the ad facade: the networks' start-up at boot and what they report back.
// Most callbacks only log; a paid-out video announces the reward, a failed rewarded show starts
// the next attempt, a closed mobile-ads video requests the next one, and the mediation network's
// rewarded-video availability opens or closes the promotion dialog's gate.
#include "engine/core/engine.h"
#include "engine/log/log.h"
#include "game/ads/ad_network.h"
#include "game/promo/cross_promo_handler.h"

#include <fmt/format.h>

namespace ws {

namespace {

using mediation::Events;

// The value passed is the constant 1, whichever network paid out, so subscribers can tell rewards
// apart only by the text.
void announceReward(const std::string& name) { AdNetwork::Rewarded_Ad_Event_Announcements(1, name); }

} // namespace

// ---- Start-up.

void AdNetwork::loadAdNetwork() { LoadAdNetworks(); }

void AdNetwork::LoadAdNetworks() {
    // Off phones neither the init nor the subscriptions happen, so this path never connects the
    // mediation callbacks below.
    if (Application::isMobile()) Initialize_Iron_Source_Sdk();
}

void AdNetwork::Initialize_Iron_Source_Sdk() {
    Log::info("kestrel-script: MyAppStart Start called");
    Log::info("kestrel-script: IronSource.Agent.init");
    // The key comes from the settings cache, so ads.ironsource_app_key must be in place before
    // anything first calls settings(); a value stored later is not picked up by another boot.
    mediation::Agent::init(settings().appKey);
    mediation::Agent::validateIntegration();
    // The boot screen shown again starts the network again but keeps one set of callbacks.
    if (!ironSourceCallbacksSubscribed) {
        ironnEventss();
        ironSourceCallbacksSubscribed = true;
    }
}

// Neither set-up function checks for earlier subscriptions. The flag in Initialize_Iron_Source_Sdk
// is the only guard, so a direct second call would subscribe the handlers again.
void AdNetwork::ironnEventss() {
    Setup_Iron_Source_Interstitial_Events();
    Iron_Source_Rewarded_Events_SetpUp();
}

void AdNetwork::Setup_Iron_Source_Interstitial_Events() {
    // The handlers are static members, so they need no live component and keep working across
    // scene changes.
    Events::onInterstitialAdReady.subscribe(&InterstitialAdReadyEvent);
    Events::onInterstitialAdLoadFailed.subscribe(&InterstitialAdLoadFailedEvent);
    Events::onInterstitialAdShowSucceeded.subscribe(&InterstitialAdShowSucceededEvent);
    Events::onInterstitialAdShowFailed.subscribe(&InterstitialAdShowFailedEvent);
    Events::onInterstitialAdClicked.subscribe(&InterstitialAdClickedEvent);
    Events::onInterstitialAdOpened.subscribe(&InterstitialAdOpenedEvent);
    Events::onInterstitialAdClosed.subscribe(&InterstitialAdClosedEvent);
}

void AdNetwork::Iron_Source_Rewarded_Events_SetpUp() {
    Events::onRewardedVideoAdOpened.subscribe(&RewardedVideoAdOpenedEvent);
    Events::onRewardedVideoAdClosed.subscribe(&RewardedVideoAdClosedEvent);
    Events::onRewardedVideoAvailabilityChanged.subscribe(&RewardedVideoAvailabilityChangedEvent);
    Events::onRewardedVideoAdStarted.subscribe(&RewardedVideoAdStartedEvent);
    Events::onRewardedVideoAdEnded.subscribe(&RewardedVideoAdEndedEvent);
    Events::onRewardedVideoAdRewarded.subscribe(&RewardedVideoAdRewardedEvent);
    Events::onRewardedVideoAdShowFailed.subscribe(&RewardedVideoAdShowFailedEvent);
}

void AdNetwork::Admob_Rewarded_Event_Handlers() {
    // Each rewarded request comes through here, including the one made after a video closes, so
    // the flag keeps a single set of handlers on the service. Without it, a second request would
    // make one video announce its reward twice. A null service leaves the flag unset, so a later
    // call can still subscribe.
    if (rewardBasedEventHandlersSet || !rewardBasedVideo) return;
    auto& s = *rewardBasedVideo;
    s.onAdLoaded.subscribe(&HandleRewardBasedVideoLoaded);
    s.onAdFailedToLoad.subscribe(&HandleRewardBasedVideoFailedToLoad);
    s.onAdOpening.subscribe(&HandleRewardBasedVideoOpened);
    s.onAdStarted.subscribe(&HandleRewardBasedVideoStarted);
    s.onAdRewarded.subscribe(&HandleRewardBasedVideoRewarded);
    s.onAdClosed.subscribe(&HandleRewardBasedVideoClosed);
    s.onAdLeftApplication.subscribe(&HandleRewardBasedVideoLeftApplication);
    rewardBasedEventHandlersSet = true;
}

// ---- Mediation interstitial.

void AdNetwork::InterstitialAdReadyEvent() { Log::info("kestrel-script: I got InterstitialAdReadyEvent"); }

void AdNetwork::InterstitialAdLoadFailedEvent(const mediation::Error& error) {
    logInfo("kestrel-script: I got InterstitialAdLoadFailedEvent, code: {}, description : {}", error.code,
            error.description);
}

void AdNetwork::InterstitialAdShowSucceededEvent() {
    Log::info("kestrel-script: I got InterstitialAdShowSucceededEvent");
}

void AdNetwork::InterstitialAdShowFailedEvent(const mediation::Error& error) {
    logInfo("kestrel-script: I got InterstitialAdShowFailedEvent, code :  {}, description : {}", error.code,
            error.description);
}

void AdNetwork::InterstitialAdClickedEvent() { Log::info("kestrel-script: I got InterstitialAdClickedEvent"); }
void AdNetwork::InterstitialAdOpenedEvent() { Log::info("kestrel-script: I got InterstitialAdOpenedEvent"); }
void AdNetwork::InterstitialAdClosedEvent() { Log::info("kestrel-script: I got InterstitialAdClosedEvent"); }

// ---- Mediation rewarded video.

void AdNetwork::RewardedVideoAdOpenedEvent() { Log::info("kestrel-script: I got RewardedVideoAdOpenedEvent"); }
void AdNetwork::RewardedVideoAdClosedEvent() { Log::info("kestrel-script: I got RewardedVideoAdClosedEvent"); }

void AdNetwork::RewardedVideoAvailabilityChangedEvent(bool available) {
    logInfo("kestrel-script: I got RewardedVideoAvailabilityChangedEvent, value = {}",
            available ? "True" : "False");
    // The gate is a static of the promotion handler, so it is set even when no handler is in the
    // loaded scenes. It follows the latest report: true opens it, false closes it, and it keeps
    // that value until the next change.
    Cross_Promo_Handler::_start_My_cp = available;
}

void AdNetwork::RewardedVideoAdStartedEvent() {}
void AdNetwork::RewardedVideoAdEndedEvent() {}

// The amount is only logged. A reward of 10 named "Rewarded" is announced as 1 and "Rewarded",
// while the same amount under "rewarded" is logged and announces nothing.
void AdNetwork::RewardedVideoAdRewardedEvent(const mediation::Placement& placement) {
    logInfo("kestrel-script: I got RewardedVideoAdRewardedEvent, amount = {} name = {}", placement.rewardAmount,
            placement.rewardName);
    // The reward's own name, not the placement's, and exactly this spelling.
    if (placement.rewardName == "Rewarded") announceReward(placement.rewardName);
}

void AdNetwork::RewardedVideoAdShowFailedEvent(const mediation::Error& error) {
    logInfo("kestrel-script: I got RewardedVideoAdShowFailedEvent, code :  {}, description : {}", error.code,
            error.description);
    // The retry starts at mediation again if it still reports a video, and otherwise moves on to
    // the video network. It ends when neither has one ready.
    Show_Rewarded_Ads_All_Option_2();
}

// ---- Mobile-ads rewarded video.

void AdNetwork::HandleRewardBasedVideoLoaded() { Log::info("HandleRewardBasedVideoLoaded event received"); }

// A failed load is only logged. No new request follows from here, so the next one has to come from
// another call to Admob_Rewarded_Request_RewardVideo.
void AdNetwork::HandleRewardBasedVideoFailedToLoad(const mobileads::LoadError& args) {
    Log::info("HandleRewardBasedVideoFailedToLoad event received with message: " + args.message);
}

void AdNetwork::HandleRewardBasedVideoOpened() { Log::info("HandleRewardBasedVideoOpened event received"); }
void AdNetwork::HandleRewardBasedVideoStarted() { Log::info("HandleRewardBasedVideoStarted event received"); }

// Fifteen digits hide binary rounding, so 0.1 + 0.2 prints as 0.3. Amounts from 1e15 upwards
// switch to exponent form, as in 1E+15.
std::string AdNetwork::rewardAmountText(double amount) { return fmt::format("{:.15G}", amount); }

void AdNetwork::HandleRewardBasedVideoRewarded(const mobileads::Reward& args) {
    // An amount of 10 and a type of "coins" give "10 coins". That text ends both the log line and
    // the announcement, so changing its form changes what subscribers receive.
    const std::string what = rewardAmountText(args.amount) + " " + args.type;
    Log::info("HandleRewardBasedVideoRewarded event received for " + what);
    announceReward("HandleRewardBasedVideoRewarded---- event received for " + what);
}

void AdNetwork::HandleRewardBasedVideoClosed() {
    Log::info("HandleRewardBasedVideoClosed event received");
    // Requesting again reuses the handlers already subscribed and only loads a new video. The
    // reward is announced by its own event, so closing a video pays nothing by itself.
    Admob_Rewarded_Request_RewardVideo(); // also after a skip: the next video is always loading
}

void AdNetwork::HandleRewardBasedVideoLeftApplication() {
    Log::info("HandleRewardBasedVideoLeftApplication event received");
}

// ---- Video network.

void AdNetwork::AdCallbackhandler_Kestrel(videoads::ShowResult result) {
    Log::info("callback");
    // The cases use the numbers behind ShowResult: 0 retries, 1 is a skip without a reward, 2 pays
    // out. Renumbering that enum would send results to the wrong branch without a compile error,
    // and a value outside 0 to 2 only logs "callback".
    switch (static_cast<int>(result)) {
    case 0:
        Log::info("I swear this has never happened to me before");
        // The retry may show a mediation video, whose result then arrives through the mediation
        // events and not through this callback.
        Show_Rewarded_Ads_All_Option_2();
        break;
    case 1: Log::info("Ad skipped. Son, I am dissapointed in you"); break;
    case 2:
        Log::info("Ad Finished. Rewarding player...");
        // Subscribers receive the literal text "name" for this network, so any of them that
        // compares the text must expect exactly that.
        announceReward("name");
        break;
    default: break;
    }
}

} // namespace ws
