#include "game/ads/admob_banner.h"

#include "engine/core/registry.h"
#include "engine/log/log.h"
#include "game/ads/ad_singleton.h"

namespace ws {

AdmobBanner* AdmobBanner::instance() {
    bool created = false;
    AdmobBanner* banner = ad_singleton::instance(_instance, "_admobbanner", created);
    if (created) banner->InstentiateBanner();
    return banner;
}

void AdmobBanner::onCreate() { ad_singleton::claim(*this, _instance); }

void AdmobBanner::InstentiateBanner() { Log::info("[AdmobBanner]-> InstentiateBanner ()"); }

void AdmobBanner::show() { Log::info("[AdmobBanner]-> show ()"); }

void AdmobBanner::hide() { Log::info("[AdmobBanner]-> hide ()"); }

void registerAdmobBanner() {
    types()
        .add<AdmobBanner>("AdmobBanner")
        .field("adLoaded", &AdmobBanner::adLoaded)
        .op("show", &AdmobBanner::show)
        .op("hide", &AdmobBanner::hide);
}

} // namespace ws
