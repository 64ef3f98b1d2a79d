#include "game/ads/ad_controller_types.h"

#include "game/ads/admob_banner.h"
#include "game/ads/admob_interstitial.h"
#include "game/ads/audience_network_ads.h"

namespace ws {

void registerAdControllerTypes() {
    registerAdmobBanner();
    registerAdmobInterstitial();
    registerAudienceNetworkControllers();
}

} // namespace ws
