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

template <class F, class... A>
void call(const F& f, A&&... args) {
    if (f) f(std::forward<A>(args)...);
}

// General decimal form, at most 15 significant digits, no trailing zeros: 10, 2.5, 0.333333333333333.
std::string rewardAmountText(double amount) { return fmt::format("{:.15G}", amount); }

void announceReward(const std::string& name) { AdNetwork::Rewarded_Ad_Event_Announcements(1, name); }

} // namespace

// ---- Start-up.

void AdNetwork::loadAdNetwork() { LoadAdNetworks(); }

void AdNetwork::LoadAdNetworks() {
    if (Application::isMobile()) Initialize_Iron_Source_Sdk();
}

void AdNetwork::Initialize_Iron_Source_Sdk() {
    Log::info("kestrel-script: MyAppStart Start called");
    Log::info("kestrel-script: IronSource.Agent.init");
    call(sdk().ironSourceInit, settings().appKey);
    call(sdk().ironSourceValidateIntegration);
    // The boot screen shown again starts the network again but keeps one set of callbacks.
    if (!ironSourceCallbacksSubscribed) {
        ironnEventss();
        ironSourceCallbacksSubscribed = true;
    }
}

void AdNetwork::ironnEventss() {
    Setup_Iron_Source_Interstitial_Events();
    Iron_Source_Rewarded_Events_SetpUp();
}

void AdNetwork::Setup_Iron_Source_Interstitial_Events() { call(sdk().ironSourceSubscribeEvents); }

void AdNetwork::Iron_Source_Rewarded_Events_SetpUp() {}

void AdNetwork::Admob_Rewarded_Event_Handlers() {
    if (rewardBasedEventHandlersSet) return;
    call(sdk().admobRewardedSubscribe);
    rewardBasedEventHandlersSet = true;
}

// ---- Mediation interstitial.

void AdNetwork::InterstitialAdReadyEvent() { Log::info("kestrel-script: I got InterstitialAdReadyEvent"); }

void AdNetwork::InterstitialAdLoadFailedEvent(int errorCode, const std::string& description) {
    logInfo("kestrel-script: I got InterstitialAdLoadFailedEvent, code: {}, description : {}", errorCode,
            description);
}

void AdNetwork::InterstitialAdShowSucceededEvent() {
    Log::info("kestrel-script: I got InterstitialAdShowSucceededEvent");
}

void AdNetwork::InterstitialAdShowFailedEvent(int errorCode, const std::string& description) {
    logInfo("kestrel-script: I got InterstitialAdShowFailedEvent, code :  {}, description : {}", errorCode,
            description);
}

void AdNetwork::InterstitialAdClickedEvent() { Log::info("kestrel-script: I got InterstitialAdClickedEvent"); }
void AdNetwork::InterstitialAdOpenedEvent() { Log::info("kestrel-script: I got InterstitialAdOpenedEvent"); }
void AdNetwork::InterstitialAdClosedEvent() { Log::info("kestrel-script: I got InterstitialAdClosedEvent"); }

// ---- Mediation rewarded video.

void AdNetwork::RewardedVideoAdOpenedEvent() { Log::info("kestrel-script: I got RewardedVideoAdOpenedEvent"); }
void AdNetwork::RewardedVideoAdClosedEvent() { Log::info("kestrel-script: I got RewardedVideoAdClosedEvent"); }

void AdNetwork::RewardedVideoAvailabilityChangedEvent(bool available) {
    logInfo("kestrel-script: I got RewardedVideoAvailabilityChangedEvent, value = {}", available ? "True" : "False");
    Cross_Promo_Handler::_start_My_cp = available;
}

void AdNetwork::RewardedVideoAdStartedEvent() {}
void AdNetwork::RewardedVideoAdEndedEvent() {}

void AdNetwork::RewardedVideoAdRewardedEvent(int rewardAmount, const std::string& rewardName) {
    logInfo("kestrel-script: I got RewardedVideoAdRewardedEvent, amount = {} name = {}", rewardAmount, rewardName);
    // The reward's own name, not the placement's, and exactly this spelling.
    if (rewardName == "Rewarded") announceReward(rewardName);
}

void AdNetwork::RewardedVideoAdShowFailedEvent(int errorCode, const std::string& description) {
    logInfo("kestrel-script: I got RewardedVideoAdShowFailedEvent, code :  {}, description : {}", errorCode,
            description);
    Show_Rewarded_Ads_All_Option_2();
}

// ---- Mobile-ads rewarded video.

void AdNetwork::HandleRewardBasedVideoLoaded() { Log::info("HandleRewardBasedVideoLoaded event received"); }

void AdNetwork::HandleRewardBasedVideoFailedToLoad(const std::string& message) {
    Log::info("HandleRewardBasedVideoFailedToLoad event received with message: " + message);
}

void AdNetwork::HandleRewardBasedVideoOpened() { Log::info("HandleRewardBasedVideoOpened event received"); }
void AdNetwork::HandleRewardBasedVideoStarted() { Log::info("HandleRewardBasedVideoStarted event received"); }

void AdNetwork::HandleRewardBasedVideoRewarded(double amount, const std::string& type) {
    const std::string what = rewardAmountText(amount) + " " + type;
    Log::info("HandleRewardBasedVideoRewarded event received for " + what);
    announceReward("HandleRewardBasedVideoRewarded---- event received for " + what);
}

void AdNetwork::HandleRewardBasedVideoClosed() {
    Log::info("HandleRewardBasedVideoClosed event received");
    Admob_Rewarded_Request_RewardVideo(); // also after a skip: the next video is always loading
}

void AdNetwork::HandleRewardBasedVideoLeftApplication() {
    Log::info("HandleRewardBasedVideoLeftApplication event received");
}

// ---- Video network.

void AdNetwork::AdCallbackhandler_Kestrel(int result) {
    Log::info("callback");
    switch (result) {
    case 0:
        Log::info("I swear this has never happened to me before");
        Show_Rewarded_Ads_All_Option_2();
        break;
    case 1:
        Log::info("Ad skipped. Son, I am dissapointed in you");
        break;
    case 2:
        Log::info("Ad Finished. Rewarding player...");
        announceReward("name");
        break;
    default:
        break;
    }
}

} // namespace ws
