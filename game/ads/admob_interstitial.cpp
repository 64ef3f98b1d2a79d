#include "game/ads/admob_interstitial.h"

#include "engine/core/registry.h"
#include "engine/log/log.h"
#include "game/ads/ad_network.h"
#include "game/ads/ad_singleton.h"

namespace ws {

AdmobInterstitial* AdmobInterstitial::instance() {
    bool created = false;
    AdmobInterstitial* c = ad_singleton::instance(_instance, "_admobinterstitial", created);
    if (created) c->instantiateInterstitital();
    return c;
}

void AdmobInterstitial::onCreate() { ad_singleton::claim(*this, _instance); }

void AdmobInterstitial::instantiateInterstitital() {
    Log::info("[AdmobInterstitial]-> instantiateInterstitital ()");
}

void AdmobInterstitial::PreLoad_Interstitial() {}

void AdmobInterstitial::PreLoad_Interstitial_IOS_Only() {}

void AdmobInterstitial::requestInterstitial() { Log::info("[AdmobInterstitial]-> requestInterstitial ()"); }

void AdmobInterstitial::show(int opt_value) {
    switch (opt_value) {
    case 0:
        Log::info("Interstitial is not ready yet.");
        break;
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
    default:
        break;
    }
}

void AdmobInterstitial::show_simple() { Log::info("Interstitial is not ready yet."); }

void Admob_::RequestInterstitial() { Log::info("reques"); }

void Admob_::ShowInterstitial() { Log::info("Interstitial is not ready yet."); }

void registerAdmobInterstitial() {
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
