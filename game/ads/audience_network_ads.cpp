/*
 * Runs three Audience Network controllers, for an interstitial, a rewarded video and a banner. In
 * each, a load call disposes of the previous ad object, makes a new one, attaches its callbacks
 * and only then starts loading. For the two full-screen ads, didLoad sets isLoaded, and the show
 * call spends it, so each show needs a completed load before it. The banner has no show call: it
 * places itself once loaded, can be moved through three positions and is placed again when the
 * screen orientation changes.
 */
#include "game/ads/audience_network_ads.h"

#include "engine/core/registry.h"
#include "engine/log/log.h"
#include "engine/platform/screen.h"
#include "game/ads/ad_network.h"
#include "game/ads/ad_singleton.h"
#include "sdk/ads/audience.h"

namespace ws {

using ad_singleton::whileAlive;

namespace {

// Each of the three controllers calls this on creation. The first one on a mobile device
// initializes the network, and later ones skip it once isInitialized() reports true. On other
// platforms no initialization is requested.
void startNetworkOnPhones() {
    if (Application::isMobile() && !audience::AudienceNetwork::isInitialized())
        audience::AudienceNetwork::initialize();
}

// Derived from the screen's size, not from a device sensor. 1080 by 1920 gives Portrait, 1920 by
// 1080 gives Landscape, and an equal width and height counts as Landscape.
ScreenOrientation currentOrientation() {
    return Screen::width() >= Screen::height() ? ScreenOrientation::Landscape : ScreenOrientation::Portrait;
}

} // namespace

// ---- interstitial ------------------------------------------------------------------------------

InterstitialAdScene* InterstitialAdScene::instance() {
    bool created = false;
    // The created flag is not used, because making the controller loads nothing; the caller has to
    // ask for a load.
    return ad_singleton::instance(_instance, "_fb_InterstitialAdScene", created);
}

void InterstitialAdScene::onCreate() {
    // Starting the network on creation puts initialization ahead of any load made through this
    // controller.
    startNetworkOnPhones();
    ad_singleton::claim(*this, _instance);
}

void InterstitialAdScene::onDestroy() {
    // The pointer is empty if no load was ever requested. It stays set after didClose has disposed
    // of the ad, so dispose() can reach the same object again here or at the next load.
    if (interstitialAd) interstitialAd->dispose();
    Log::info("InterstitialAdTest was destroyed!");
}

void InterstitialAdScene::LoadInterstitial() {
    if (interstitialAd) interstitialAd->dispose();
    interstitialAd = audience::InterstitialAd::create(AdNetwork::settings().FB_INTERSTITIAL_ID);
    interstitialAd->registerWith(object());
    interstitialAd->didLoad = whileAlive(*this, [](InterstitialAdScene& c) {
        Log::info("Interstitial ad loaded.");
        c.isLoaded = true;
        // Clears the mark left by the previous ad, so that activityDestroyed below judges this one
        // by its own closing.
        c.didClose = false;
    });
    interstitialAd->didFailWithError = whileAlive(*this, [](InterstitialAdScene&, const std::string& error) {
        Log::info("Interstitial ad failed to load with error: " + error);
    });
    // These two callbacks touch no controller state, so they need no whileAlive wrapper.
    interstitialAd->willLogImpression = [] { Log::info("Interstitial ad logged impression."); };
    interstitialAd->didClick = [] { Log::info("Interstitial ad clicked."); };
    interstitialAd->didClose = whileAlive(*this, [](InterstitialAdScene& c) {
        Log::info("Interstitial ad did close.");
        // Set before dispose(), so that if the activity is destroyed as part of the disposal or
        // after it, the handler below already sees a proper close.
        c.didClose = true;
        c.interstitialAd->dispose(); // kept until the next load: this callback lives in it
    });
    interstitialAd->activityDestroyed = whileAlive(*this, [](InterstitialAdScene& c) {
        // A normal close has been reported by didClose already; only an activity that went away
        // without one is logged here.
        if (c.didClose) return;
        Log::info("Interstitial activity destroyed without being closed first.");
        Log::info("Game should resume.");
    });
    // Loading starts last, so that a result arriving at once still finds its callbacks attached.
    interstitialAd->load();
}

void InterstitialAdScene::ShowInterstitial(int option) {
    // One load pays for one show. After a load, the first call shows the ad and clears the flag; a
    // second call without another load takes the option branch below.
    if (isLoaded) {
        interstitialAd->show();
        isLoaded = false;
        return;
    }
    // The option counts only when no ad is ready: 1 logs and tries a rewarded video from the other
    // network, 0 only logs, and other values end without a line.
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
    // As with the interstitial, a newly made controller holds no ad until LoadRewardedVideo() is
    // called.
    return ad_singleton::instance(_instance, "_fb_RewardedVideoAdScene", created);
}

void RewardedVideoAdScene::onCreate() {
    startNetworkOnPhones();
    ad_singleton::claim(*this, _instance);
}

void RewardedVideoAdScene::onDestroy() {
    if (rewardedVideoAd) rewardedVideoAd->dispose();
    Log::info("RewardedVideoAdTest was destroyed!");
}

// The network validates the reward on its server; the game announces nothing for it.
void RewardedVideoAdScene::LoadRewardedVideo() {
    if (rewardedVideoAd) rewardedVideoAd->dispose();
    rewardedVideoAd = audience::RewardedVideoAd::create(AdNetwork::settings().FB_REWARDED_ID);
    rewardedVideoAd->registerWith(object());
    rewardedVideoAd->didLoad = whileAlive(*this, [](RewardedVideoAdScene& c) {
        Log::info("RewardedVideo ad loaded.");
        // This flag is what ShowRewardedVideo() checks. A failed load does not set it, and the
        // failure callback below only logs.
        c.isLoaded = true;
        c.didClose = false;
    });
    rewardedVideoAd->didFailWithError = [](const std::string& error) {
        Log::info("RewardedVideo ad failed to load with error: " + error);
    };
    rewardedVideoAd->willLogImpression = [] { Log::info("RewardedVideo ad logged impression."); };
    rewardedVideoAd->didClick = [] { Log::info("RewardedVideo ad clicked."); };
    // Validation and its failure arrive as separate callbacks from didClose, so closing the video
    // says nothing about whether the reward was confirmed.
    rewardedVideoAd->didSucceed = [] { Log::info("Rewarded video ad validated by server"); };
    rewardedVideoAd->didFail = [] { Log::info("Rewarded video ad not validated, or no response from server"); };
    rewardedVideoAd->didClose = whileAlive(*this, [](RewardedVideoAdScene& c) {
        Log::info("Rewarded video ad did close.");
        c.didClose = true;
        c.rewardedVideoAd->dispose(); // kept until the next load: this callback lives in it
    });
    rewardedVideoAd->activityDestroyed = whileAlive(*this, [](RewardedVideoAdScene& c) {
        if (c.didClose) return;
        Log::info("Rewarded video activity destroyed without being closed first.");
        Log::info("Game should resume. User should not get a reward.");
    });
    rewardedVideoAd->load();
}

void RewardedVideoAdScene::ShowRewardedVideo() {
    // Unlike the interstitial, there is no fallback and no log line when nothing is loaded; the
    // caller is not told.
    if (!isLoaded) return;
    rewardedVideoAd->show();
    // Spends the load, so another show needs a new LoadRewardedVideo() that completes.
    isLoaded = false;
}

// ---- banner ------------------------------------------------------------------------------------

AdViewScene* AdViewScene::instance() {
    bool created = false;
    return ad_singleton::instance(_instance, "_fb_AdViewScene", created);
}

void AdViewScene::onCreate() {
    startNetworkOnPhones();
    ad_singleton::claim(*this, _instance);
    // Remembers the starting size, so that onLateUpdate() does not take the first frame for a
    // change.
    screenWidth_ = Screen::width();
    screenHeight_ = Screen::height();
}

void AdViewScene::onDestroy() {
    if (adView) adView->dispose();
    Log::info("AdViewTest was destroyed!");
}

void AdViewScene::LoadBanner() {
    if (adView) adView->dispose();
    adView = audience::BannerAd::create(AdNetwork::settings().FB_BANNER_ID, audience::BannerSize::Height50);
    adView->registerWith(object());
    // A new banner starts again at Custom, wherever ChangePosition() had moved the previous one.
    currentAdViewPosition = AdViewPosition::Custom;
    adView->didLoad = whileAlive(*this, [](AdViewScene& c) {
        // Records the orientation the banner is placed under; onLateUpdate() compares against it
        // to decide whether to place it again. Showing happens here, so a finished load is what
        // puts the banner on screen.
        c.currentScreenOrientation = currentOrientation();
        c.placeAt(AdViewPosition::Custom);
    });
    adView->didFailWithError = [](const std::string&) {};
    adView->willLogImpression = [] {};
    adView->didClick = [] {};
    adView->load();
}

// Needs a non-null adView: ChangePosition() and onLateUpdate() test it first, and didLoad is a
// callback of the banner itself. Custom passes fixed coordinates, the other two a named edge. The
// position is stored here, so callers need not update it themselves.
void AdViewScene::placeAt(AdViewPosition position) {
    switch (position) {
    case AdViewPosition::Custom: adView->show(0, 100); break;
    case AdViewPosition::Top: adView->show(audience::BannerPosition::Top); break;
    case AdViewPosition::Bottom: adView->show(audience::BannerPosition::Bottom); break;
    }
    currentAdViewPosition = position;
}

// Without a banner there is nothing to move, and the position stays.
void AdViewScene::ChangePosition() {
    if (!adView) return;
    switch (currentAdViewPosition) {
    case AdViewPosition::Custom: placeAt(AdViewPosition::Top); break;
    case AdViewPosition::Top: placeAt(AdViewPosition::Bottom); break;
    case AdViewPosition::Bottom: placeAt(AdViewPosition::Custom); break;
    }
}

void AdViewScene::onLateUpdate() {
    // Runs each frame, so the usual case of an unchanged size leaves first.
    if (Screen::width() == screenWidth_ && Screen::height() == screenHeight_) return;
    // The new size is stored before the banner is tested, so one change is handled once even when
    // there is no banner to move.
    screenWidth_ = Screen::width();
    screenHeight_ = Screen::height();
    // Only a change of orientation moves the banner. From 1920 by 1080 to 1280 by 720 both are
    // Landscape and nothing happens; to 1080 by 1920 the result is Portrait and the banner is
    // shown again at its current position. A disposed banner is left alone.
    if (!adView || adView->isDisposed() || currentOrientation() == currentScreenOrientation) return;
    placeAt(currentAdViewPosition);
    currentScreenOrientation = currentOrientation();
}

// The unnamed parameter only selects the overload by enum type; its value is not read. A new
// enumerator needs an entry here and a case in both switches above.
std::vector<std::pair<std::string, AdViewPosition>> enumNames(AdViewPosition) {
    return {
        {"custom", AdViewPosition::Custom}, {"top", AdViewPosition::Top}, {"bottom", AdViewPosition::Bottom}};
}

std::vector<std::pair<std::string, ScreenOrientation>> enumNames(ScreenOrientation) {
    return {{"portrait", ScreenOrientation::Portrait}, {"landscape", ScreenOrientation::Landscape}};
}

// Besides the operations, this registers the state flags and the banner's position and orientation
// by name, so these fields can be reached from outside the class code.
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
