/*
 * Gathers five type registrations behind one call; the mobile-ads rewarded controller is not among
 * them, since registerAdNetwork registers that one.
 */
#include "game/ads/ad_controller_types.h"

#include "game/ads/admob_banner.h"
#include "game/ads/admob_interstitial.h"
#include "game/ads/all_ads_manager.h"
#include "game/ads/audience_network_ads.h"
#include "game/ads/test_panel.h"

namespace ws {

void registerAdControllerTypes() {
    registerAdmobBanner();
    registerAdmobInterstitial();
    registerAudienceNetworkControllers();
    registerAllAdsManager();
    registerTest1();
}

} // namespace ws
