#include "game/ads/audience_network_ads.h"

#include "engine/core/registry.h"
#include "engine/log/log.h"
#include "game/ads/ad_network.h"
#include "game/ads/ad_singleton.h"

#include <string>
#include <utility>
#include <vector>

namespace ws {

// ---- interstitial ------------------------------------------------------------------------------

InterstitialAdScene* InterstitialAdScene::instance() {
    bool created = false;
    return ad_singleton::instance(_instance, "_fb_InterstitialAdScene", created);
}

void InterstitialAdScene::onCreate() { ad_singleton::claim(*this, _instance); }

void InterstitialAdScene::onDestroy() { Log::info("InterstitialAdTest was destroyed!"); }

void InterstitialAdScene::LoadInterstitial() {}

void InterstitialAdScene::ShowInterstitial(int option) {
    if (isLoaded) {
        isLoaded = false;
        return;
    }
    if (option == 1) {
        Log::info("fb not available!!!bacckfill IronSource_Rewarded_Show!!!");
        AdNetwork::IronSource_Rewarded_Show(0);
    } else if (option == 0) {
        Log::info("fb not available!!!do nothing!!!");
    }
}

// ---- rewarded video ----------------------------------------------------------------------------

RewardedVideoAdScene* RewardedVideoAdScene::instance() {
    bool created = false;
    return ad_singleton::instance(_instance, "_fb_RewardedVideoAdScene", created);
}

void RewardedVideoAdScene::onCreate() { ad_singleton::claim(*this, _instance); }

void RewardedVideoAdScene::onDestroy() { Log::info("RewardedVideoAdTest was destroyed!"); }

void RewardedVideoAdScene::LoadRewardedVideo() {}

void RewardedVideoAdScene::ShowRewardedVideo() {
    if (isLoaded) isLoaded = false;
}

// ---- banner ------------------------------------------------------------------------------------

AdViewScene* AdViewScene::instance() {
    bool created = false;
    return ad_singleton::instance(_instance, "_fb_AdViewScene", created);
}

void AdViewScene::onCreate() { ad_singleton::claim(*this, _instance); }

void AdViewScene::onDestroy() { Log::info("AdViewTest was destroyed!"); }

void AdViewScene::LoadBanner() { currentAdViewPosition = AdViewPosition::Custom; }

void AdViewScene::ChangePosition() {
    switch (currentAdViewPosition) {
    case AdViewPosition::Custom:
        placeAt(AdViewPosition::Top);
        break;
    case AdViewPosition::Top:
        placeAt(AdViewPosition::Bottom);
        break;
    case AdViewPosition::Bottom:
        placeAt(AdViewPosition::Custom);
        break;
    }
}

void AdViewScene::placeAt(AdViewPosition position) { currentAdViewPosition = position; }

void AdViewScene::onLateUpdate() {}

std::vector<std::pair<std::string, AdViewPosition>> enumNames(AdViewPosition) {
    return {{"custom", AdViewPosition::Custom}, {"top", AdViewPosition::Top}, {"bottom", AdViewPosition::Bottom}};
}

std::vector<std::pair<std::string, ScreenOrientation>> enumNames(ScreenOrientation) {
    return {{"portrait", ScreenOrientation::Portrait}, {"landscape", ScreenOrientation::Landscape}};
}

void registerAudienceNetworkControllers() {
    types()
        .add<InterstitialAdScene>("InterstitialAdScene")
        .field("isLoaded", &InterstitialAdScene::isLoaded)
        .field("didClose", &InterstitialAdScene::didClose)
        .op("LoadInterstitial", &InterstitialAdScene::LoadInterstitial)
        .op("ShowInterstitial", &InterstitialAdScene::ShowInterstitial);
    types()
        .add<RewardedVideoAdScene>("RewardedVideoAdScene")
        .field("isLoaded", &RewardedVideoAdScene::isLoaded)
        .field("didClose", &RewardedVideoAdScene::didClose)
        .op("LoadRewardedVideo", &RewardedVideoAdScene::LoadRewardedVideo)
        .op("ShowRewardedVideo", &RewardedVideoAdScene::ShowRewardedVideo);
    types()
        .add<AdViewScene>("AdViewScene")
        .field("currentAdViewPosition", &AdViewScene::currentAdViewPosition)
        .field("currentScreenOrientation", &AdViewScene::currentScreenOrientation)
        .op("LoadBanner", &AdViewScene::LoadBanner)
        .op("ChangePosition", &AdViewScene::ChangePosition);
}

} // namespace ws
