/*
 * Loads and shows AdMob interstitials through two separate components. AdmobInterstitial is
 * reached through instance(), keeps one interstitial object that its load operations reuse or
 * replace, and on a show with nothing loaded passes the request to another ad source chosen by the
 * caller's number. Admob_ keeps its own object, makes a fresh one for each request and has a
 * single fixed fallback. In both, a load has to be requested and completed before a show can
 * display the interstitial, and the callbacks only log.
 */
#include "game/ads/admob_interstitial.h"

#include "engine/core/registry.h"
#include "engine/log/log.h"
#include "game/ads/ad_network.h"
#include "game/ads/ad_singleton.h"
#include "sdk/ads/mobile_ads.h"

namespace ws {

AdmobInterstitial* AdmobInterstitial::instance() {
    bool created = false;
    AdmobInterstitial* c = ad_singleton::instance(_instance, "_admobinterstitial", created);
    // Making the controller creates the interstitial object but sends no request, so a first
    // show() without an earlier load ends in the fallback.
    if (created) c->instantiateInterstitital();
    return c;
}

void AdmobInterstitial::onCreate() { ad_singleton::claim(*this, _instance); }

void AdmobInterstitial::instantiateInterstitital() {
    Log::info("[AdmobInterstitial]-> instantiateInterstitital ()");
    interstitial = mobileads::InterstitialAd::create(AdNetwork::settings().AD_MOB_INTERSTITIAL_ID);
}

// Guards the operations that dereference interstitial. An existing object is kept, because making
// a new one would drop an ad it had already loaded.
void AdmobInterstitial::ensureInterstitial() {
    if (!interstitial) instantiateInterstitital();
}

// A missing object counts as not loaded; the null test comes first so that isLoaded() is not
// called through an empty pointer.
bool AdmobInterstitial::loaded() const { return interstitial && interstitial->isLoaded(); }

// Used by the two preload operations. It names no test devices, unlike requestInterstitial(),
// which builds its own request with test devices and a different keyword.
mobileads::AdRequest AdmobInterstitial::createAdRequest() {
    return mobileads::AdRequest::Builder().addKeyword("kestrelgame").build();
}

// Every load subscribes the callbacks once more, so after several loads an event logs once per load.
void AdmobInterstitial::subscribeCallbacks() {
    using ad_singleton::whileAlive;
    interstitial->onAdLoaded.subscribe(whileAlive(*this, &AdmobInterstitial::HandleAdLoaded));
    interstitial->onAdFailedToLoad.subscribe(whileAlive(*this, &AdmobInterstitial::HandleAdFailedToLoad));
    interstitial->onAdOpening.subscribe(whileAlive(*this, &AdmobInterstitial::HandleAdOpened));
    interstitial->onAdClosed.subscribe(whileAlive(*this, &AdmobInterstitial::HandleAdClosed));
    interstitial->onAdLeftApplication.subscribe(whileAlive(*this, &AdmobInterstitial::HandleAdLeftApplication));
}

// Reuses the current interstitial object, so handlers from earlier loads stay subscribed on it and
// this call adds another set.
void AdmobInterstitial::PreLoad_Interstitial() {
    ensureInterstitial();
    interstitial->loadAd(createAdRequest());
    subscribeCallbacks();
}

void AdmobInterstitial::PreLoad_Interstitial_IOS_Only() {
    // The old object is destroyed before its pointer is replaced. The new one starts without
    // handlers, so the subscription below is its first set, whatever was loaded before.
    if (interstitial) interstitial->destroy();
    interstitial = mobileads::InterstitialAd::create(AdNetwork::settings().AD_MOB_INTERSTITIAL_ID);
    interstitial->loadAd(createAdRequest());
    subscribeCallbacks();
}

void AdmobInterstitial::requestInterstitial() {
    Log::info("[AdmobInterstitial]-> requestInterstitial ()");
    // Like PreLoad_Interstitial(), this keeps an existing object; only the request differs.
    ensureInterstitial();
    interstitial->loadAd(mobileads::AdRequest::Builder()
                             .addTestDevice(mobileads::kSimulatorTestDevice)
                             .addTestDevice(AdNetwork::settings().interstitialTestDeviceId)
                             .addKeyword("kestrel")
                             .build());
    subscribeCallbacks();
}

void AdmobInterstitial::show(int opt_value) {
    ensureInterstitial();
    // An object that ensureInterstitial() has just made has had no load sent, so such a call goes
    // on to the switch below.
    if (loaded()) {
        interstitial->show();
        return;
    }
    // The number matters only when nothing is loaded: 0 just logs, 1 to 4 log and start another
    // ad. With opt_value 3, for example, fb_ShowInterstitial(0) runs, and that 0 is its own
    // argument, not this one. Other values, such as 5 or -1, do nothing and write no line.
    switch (opt_value) {
    case 0: Log::info("Interstitial is not ready yet."); break;
    case 1:
        Log::info("Interstitial is not ready yet.Show_Cross_Promo");
        AdNetwork::Show_Cross_Promo();
        break;
    case 2:
        Log::info("Interstitial is not ready yet.IronSource_Rewarded_Show");
        AdNetwork::IronSource_Rewarded_Show(0);
        break;
    case 3:
        Log::info("Interstitial is not ready yet.fb_ShowInterstitial");
        AdNetwork::fb_ShowInterstitial(0);
        break;
    case 4:
        Log::info("Interstitial is not ready yet.mix");
        AdNetwork::Game_Over_Pause_Ads_opt_3();
        break;
    default: break;
    }
}

// The variant without a fallback: when nothing is loaded it logs the same line as show(0).
void AdmobInterstitial::show_simple() {
    ensureInterstitial();
    if (loaded())
        interstitial->show();
    else
        Log::info("Interstitial is not ready yet.");
}

void AdmobInterstitial::HandleAdLoaded() { Log::info("[AdmobInterstitial]->HandleAdLoaded event received."); }
void AdmobInterstitial::HandleAdFailedToLoad(const mobileads::LoadError&) {
    Log::info("[AdmobInterstitial]->HandleAdFailedToLoad event received.");
}
void AdmobInterstitial::HandleAdOpened() { Log::info("[AdmobInterstitial]->HandleAdOpened event received."); }
void AdmobInterstitial::HandleAdClosed() { Log::info("[AdmobInterstitial]->HandleAdClosed event received."); }
void AdmobInterstitial::HandleAdLeftApplication() {
    Log::info("[AdmobInterstitial]->HandleAdLeftApplication event received.");
}

// ---- the older component -----------------------------------------------------------------------

void Admob_::RequestInterstitial() {
    // Each request starts from a new object, so handlers do not pile up here; the previous object,
    // if there is one, is destroyed first.
    if (interstitial) interstitial->destroy();
    interstitial = mobileads::InterstitialAd::create(AdNetwork::settings().AD_MOB_INTERSTITIAL_ID);
    // The handlers are attached before loadAd(), so even an event raised during that call finds
    // them. They capture nothing, so they stay valid after this component is gone.
    interstitial->onAdLoaded.subscribe([] { Log::info("HandleAdLoaded event received"); });
    interstitial->onAdFailedToLoad.subscribe([](const mobileads::LoadError& e) {
        Log::info("HandleAdFailedToLoad event received with message: " + e.message);
    });
    interstitial->onAdOpening.subscribe([] { Log::info("HandleAdOpened event received"); });
    interstitial->onAdClosed.subscribe([] { Log::info("HandleAdClosed event received"); });
    interstitial->onAdLeftApplication.subscribe([] { Log::info("HandleAdLeftApplication event received"); });
    interstitial->loadAd(mobileads::AdRequest::Builder()
                             .addTestDevice(mobileads::kSimulatorTestDevice)
                             .addTestDevice(AdNetwork::settings().legacyInterstitialTestDeviceId)
                             .addKeyword("kestrelgame")
                             .build());
    Log::info("reques");
}

void Admob_::ShowInterstitial() {
    // The pointer is empty until the first RequestInterstitial(), and showing before that takes
    // the fallback instead of dereferencing null.
    if (interstitial && interstitial->isLoaded()) {
        interstitial->show();
        return;
    }
    Log::info("Interstitial is not ready yet.");
    AdNetwork::Game_Over_Pause_Ads();
}

void registerAdmobInterstitial() {
    // These strings are the names the operations are registered under, so renaming a C++ method
    // need not change them, while changing a string breaks whatever looks it up.
    types()
        .add<AdmobInterstitial>("AdmobInterstitial")
        .op("PreLoad_Interstitial", &AdmobInterstitial::PreLoad_Interstitial)
        .op("show", &AdmobInterstitial::show)
        .op("show_simple", &AdmobInterstitial::show_simple)
        .op("PreLoad_Interstitial_IOS_Only", &AdmobInterstitial::PreLoad_Interstitial_IOS_Only)
        .op("requestInterstitial", &AdmobInterstitial::requestInterstitial);
    types()
        .add<Admob_>("Admob_")
        .op("RequestInterstitial", &Admob_::RequestInterstitial)
        .op("ShowInterstitial", &Admob_::ShowInterstitial);
}

} // namespace ws
