/*
 * Keeps one AdMob banner view behind a controller object and turns show and hide requests into
 * calls on that view. Fetching the controller makes it if needed, and a newly made one builds its
 * view and sends a first load at once. The loaded callback sets adLoaded, which show() reads to
 * choose between showing the view and sending another load. The remaining callbacks only log.
 */
#include "game/ads/admob_banner.h"

#include "engine/core/registry.h"
#include "engine/log/log.h"
#include "game/ads/ad_network.h"
#include "game/ads/ad_singleton.h"
#include "sdk/ads/mobile_ads.h"

namespace ws {

AdmobBanner* AdmobBanner::instance() {
    bool created = false;
    AdmobBanner* banner = ad_singleton::instance(_instance, "_admobbanner", created);
    if (created) banner->InstentiateBanner();
    return banner;
}

void AdmobBanner::onCreate() { ad_singleton::claim(*this, _instance); }

mobileads::AdRequest AdmobBanner::request() {
    return mobileads::AdRequest::Builder()
        .addTestDevice(mobileads::kSimulatorTestDevice)
        .addTestDevice(AdNetwork::settings().testDeviceId)
        .addKeyword("kestrelgame")
        .build();
}

void AdmobBanner::InstentiateBanner() {
    Log::info("[AdmobBanner]-> InstentiateBanner ()");
    bannerView = mobileads::BannerView::create(AdNetwork::settings().AD_MOB_ID, mobileads::AdSize::SmartBanner,
                                               mobileads::AdPosition::Top);
    bannerView->loadAd(request());
    using ad_singleton::whileAlive;
    // The view is held by shared_ptr and could outlast this controller if something else holds it
    // too, so the handlers are bound through whileAlive rather than to a bare this.
    bannerView->onAdLoaded.subscribe(whileAlive(*this, &AdmobBanner::HandleAdLoaded));
    bannerView->onAdFailedToLoad.subscribe(whileAlive(*this, &AdmobBanner::HandleAdFailedToLoad));
    bannerView->onAdOpening.subscribe(whileAlive(*this, &AdmobBanner::HandleAdOpened));
    // Two handlers on the closed event, so a closed banner writes both lines.
    bannerView->onAdClosed.subscribe(whileAlive(*this, &AdmobBanner::HandleAdClosing));
    bannerView->onAdClosed.subscribe(whileAlive(*this, &AdmobBanner::HandleAdClosed));
    bannerView->onAdLeftApplication.subscribe(whileAlive(*this, &AdmobBanner::HandleAdLeftApplication));
}

void AdmobBanner::show() {
    Log::info("[AdmobBanner]-> show ()");
    if (!bannerView) InstentiateBanner();
    // If show() runs right after instance() made the controller, the first load may still be under
    // way; adLoaded is then false and a second request goes out.
    if (adLoaded)
        bannerView->show();
    else
        bannerView->loadAd(request()); // a banner view shows what it loads
}

void AdmobBanner::hide() {
    Log::info("[AdmobBanner]-> hide ()");
    // Building the view also sends an ad request, so hiding on a controller without a view starts
    // a load before hide() reaches the view.
    if (!bannerView) InstentiateBanner();
    bannerView->hide();
}

void AdmobBanner::HandleAdLoaded() {
    Log::info("HandleAdLoaded event received.");
    // Nothing in this class sets the flag back, not even a later failed load, so from here on
    // show() takes the direct path.
    adLoaded = true;
}

void AdmobBanner::HandleAdFailedToLoad(const mobileads::LoadError&) {
    Log::info("HandleAdFailedToLoad event received.");
}

void AdmobBanner::HandleAdOpened() { Log::info("HandleAdOpened event received."); }
void AdmobBanner::HandleAdClosing() { Log::info("HandleAdClosing event received."); }
void AdmobBanner::HandleAdClosed() { Log::info("HandleAdClosed event received."); }
void AdmobBanner::HandleAdLeftApplication() { Log::info("HandleAdLeftApplication event received."); }

void registerAdmobBanner() {
    types()
        .add<AdmobBanner>("AdmobBanner")
        .field("adLoaded", &AdmobBanner::adLoaded)
        .op("show", &AdmobBanner::show)
        .op("hide", &AdmobBanner::hide);
}

} // namespace ws
