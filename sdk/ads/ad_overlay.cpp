#include "sdk/ads/ad_model.h"

namespace ws::adsim {

void buildOverlay() {}
void updateOverlay() {}
void destroyOverlay() {}

OverlayState overlay() {
    OverlayState o;
    auto& m = model();
    if (m.session) {
        o.fullScreen = true;
        o.network = m.session->ad->network;
        o.format = m.session->ad->format;
        o.placement = m.session->placement;
        o.secondsLeft = m.sessionSecondsLeft();
        o.closeShown = m.closeAvailable();
        o.skipShown = o.format == Format::Rewarded && !m.session->watched;
        o.watched = m.session->watched;
    }
    for (auto& ad : m.liveObjects())
        if (ad->format == Format::Banner && ad->state == AdState::Loaded && !ad->hidden && sdksWork()) ++o.banners;
    return o;
}

SceneObject* closeButton() { return nullptr; }
SceneObject* skipButton() { return nullptr; }
SceneObject* clickThroughButton() { return nullptr; }

} // namespace ws::adsim
