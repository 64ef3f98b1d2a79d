/*
 * Drives the process-wide rewarded-video service from a single controller. Making the controller
 * initializes the SDK, fetches the service and subscribes seven handlers, whose ids are kept so
 * that destruction can remove exactly those. Requests and shows then go straight to the service,
 * and both do nothing while the controller has no service pointer. The handlers only write log
 * lines.
 */
#include "game/ads/admob_rewarded.h"

#include "engine/core/registry.h"
#include "engine/log/log.h"
#include "game/ads/ad_network.h"
#include "game/ads/ad_singleton.h"
#include "sdk/ads/mobile_ads.h"

namespace ws {

Admob_Rewarded* Admob_Rewarded::instance() {
    bool created = false;
    Admob_Rewarded* controller = ad_singleton::instance(_instance, "_admob_rewarded", created);
    // Only a newly made controller is started here. One adopted from a scene keeps a null
    // rewardBasedVideo, unless instantiate_rewarded_admob() is called on it.
    if (created) controller->instantiate_rewarded_admob();
    return controller;
}

void Admob_Rewarded::onCreate() { ad_singleton::claim(*this, _instance); }

void Admob_Rewarded::onDestroy() {
    // Without a subscription the id array still holds its initial zeros, which are not ids the
    // service gave to this controller.
    if (!subscribed_) return;
    // The service outlives every controller: leave it no handler that points here.
    auto& s = mobileads::RewardedVideoService::instance();
    // Ids are matched to events purely by position: subscriptions_[0] belongs to onAdLoaded and
    // subscriptions_[4] to onAdRewarded. A new event must take the same place here and in
    // Admob_Rewarded_Events(), and the array must grow with it.
    const int* id = subscriptions_;
    s.onAdLoaded.unsubscribe(*id++);
    s.onAdFailedToLoad.unsubscribe(*id++);
    s.onAdOpening.unsubscribe(*id++);
    s.onAdStarted.unsubscribe(*id++);
    s.onAdRewarded.unsubscribe(*id++);
    s.onAdClosed.unsubscribe(*id++);
    s.onAdLeftApplication.unsubscribe(*id++);
    subscribed_ = false;
}

void Admob_Rewarded::instantiate_rewarded_admob() {
    // The SDK is initialized before the service is fetched and subscribed to; later requests rely
    // on both having happened.
    mobileads::MobileAds::initialize(AdNetwork::settings().ADMOB_APP_ID);
    rewardBasedVideo = &mobileads::RewardedVideoService::instance();
    Admob_Rewarded_Events();
}

void Admob_Rewarded::Admob_Rewarded_Events() {
    // Subscribing twice would overwrite the stored ids, and onDestroy() could then no longer
    // remove the first set of handlers.
    if (!rewardBasedVideo || subscribed_) return;
    auto& s = *rewardBasedVideo;
    // The lambdas below capture a bare this, so their ids must be kept: unsubscribing in
    // onDestroy() is what stops the service from calling a destroyed controller.
    int* id = subscriptions_;
    *id++ = s.onAdLoaded.subscribe([this] { HandleRewardBasedVideoLoaded(); });
    *id++ = s.onAdFailedToLoad.subscribe(
        [this](const mobileads::LoadError& e) { HandleRewardBasedVideoFailedToLoad(e); });
    *id++ = s.onAdOpening.subscribe([this] { HandleRewardBasedVideoOpened(); });
    *id++ = s.onAdStarted.subscribe([this] { HandleRewardBasedVideoStarted(); });
    *id++ = s.onAdRewarded.subscribe([this](const mobileads::Reward& r) { HandleRewardBasedVideoRewarded(r); });
    *id++ = s.onAdClosed.subscribe([this] { HandleRewardBasedVideoClosed(); });
    *id++ = s.onAdLeftApplication.subscribe([this] { HandleRewardBasedVideoLeftApplication(); });
    subscribed_ = true;
}

void Admob_Rewarded::RequestRewardBasedVideo() {
    if (!rewardBasedVideo) return; // adopted from a scene: never started
    const auto request = mobileads::AdRequest::Builder()
                             .addTestDevice(mobileads::kSimulatorTestDevice)
                             .addTestDevice(AdNetwork::settings().testDeviceId)
                             .build();
    // The ad unit id goes in with each load rather than at creation, since the service is shared
    // and not made for one unit.
    rewardBasedVideo->loadAd(request, AdNetwork::settings().AD_Rewarded_ID);
}

void Admob_Rewarded::Show_Admob_Rewarded() {
    // With no service or no loaded video the call ends silently: no log line, no fallback and no
    // new request.
    if (rewardBasedVideo && rewardBasedVideo->isLoaded()) rewardBasedVideo->show();
}

void Admob_Rewarded::HandleRewardBasedVideoLoaded() {
    Log::info("HandleRewardBasedVideoLoaded event received");
    Log::info("HandleRewardBasedVideoLoaded loaaded");
}

void Admob_Rewarded::HandleRewardBasedVideoFailedToLoad(const mobileads::LoadError& args) {
    Log::info("HandleRewardBasedVideoFailedToLoad event received with message: " + args.message);
}

void Admob_Rewarded::HandleRewardBasedVideoOpened() {
    Log::info("HandleRewardBasedVideoOpened event received");
}

void Admob_Rewarded::HandleRewardBasedVideoStarted() {
    Log::info("HandleRewardBasedVideoStarted event received");
}

void Admob_Rewarded::HandleRewardBasedVideoRewarded(const mobileads::Reward& args) {
    // The amount is turned into text by AdNetwork, then joined with the reward's type for the log.
    Log::info("HandleRewardBasedVideoRewarded event received for " + AdNetwork::rewardAmountText(args.amount) +
              " " + args.type);
    Log::info("reward_admob_rew");
}

void Admob_Rewarded::HandleRewardBasedVideoClosed() {
    Log::info("HandleRewardBasedVideoClosed event received");
}

void Admob_Rewarded::HandleRewardBasedVideoLeftApplication() {
    Log::info("HandleRewardBasedVideoLeftApplication event received");
}

void registerAdmobRewarded() {
    types()
        .add<Admob_Rewarded>("Admob_Rewarded")
        .op("RequestRewardBasedVideo", &Admob_Rewarded::RequestRewardBasedVideo)
        .op("Show_Admob_Rewarded", &Admob_Rewarded::Show_Admob_Rewarded);
}

} // namespace ws
