/*
 * Runs the video network's placements on the shared ad model. Each frame tickVideoAds starts the
 * network if that was not yet tried, then asks for a load of placements that are empty or used up.
 * A show hands its callback to the placement's AdObject, and the model's notice brings it back to
 * deliver, which calls it with the result. All state sits in one struct, so resetVideoAds can
 * replace it whole.
 */
#include "sdk/ads/video_ads.h"

#include "engine/settings/settings.h"
#include "sdk/ads/ad_model.h"

#include <map>

namespace ws::videoads {

using adsim::AdObject;
using adsim::AdState;
using adsim::Format;
using adsim::model;
using adsim::Network;
using adsim::Notice;
using adsim::NoticeKind;

namespace {

struct State {
    bool initialized = false;
    // Set before the start is attempted, so a missing game id is looked up once and not on every
    // frame until a reset.
    bool tried = false;
    std::string gameId;
    std::map<std::string, std::shared_ptr<AdObject>> placements;
};
State g;

void rec(const std::string& call, std::vector<std::string> args = {}) {
    adsim::record(Network::Video, call, std::move(args));
}

void deliver(const Notice& n) {
    // The result goes to the callback of the show it belongs to; the network has no other events.
    if (n.kind == NoticeKind::Result && n.callback) n.callback(n.code);
    // A show that fails after it was accepted still answers its caller, with Failed (0).
    if (n.kind == NoticeKind::ShowFailed && n.callback) n.callback(static_cast<int>(ShowResult::Failed));
}

// The network starts itself from its configuration on the phone profiles.
void start() {
    auto& s = Settings::get();
    g.gameId = s.has("ads.kestrel_game_id") ? s.getString("ads.kestrel_game_id") : "";
    // Without a game id no placements are made and initialized stays false, so isReady is false
    // and show does nothing.
    if (g.gameId.empty()) return;
    for (const char* p : {kDefaultPlacement, kRewardedPlacement}) {
        auto ad = model().make(
            Network::Video, p == std::string(kRewardedPlacement) ? Format::Rewarded : Format::Interstitial, p);
        ad->sink = deliver;
        g.placements[p] = ad;
    }
    g.initialized = true;
}

AdObject* placement(const std::string& id) {
    auto it = g.placements.find(id);
    return it == g.placements.end() ? nullptr : it->second.get();
}

} // namespace

bool VideoAds::isInitialized() { return g.initialized; }
const std::string& VideoAds::gameId() { return g.gameId; }

bool VideoAds::isReady() { return isReady(kDefaultPlacement); }

bool VideoAds::isReady(const std::string& placementId) {
    rec("isReady", {placementId});
    auto* p = placement(placementId);
    return g.initialized && adsim::sdksWork() && p && p->state == AdState::Loaded;
}

void VideoAds::show() { show(kDefaultPlacement, ShowOptions{}); }
void VideoAds::show(const std::string& placementId) { show(placementId, ShowOptions{}); }

void VideoAds::show(const std::string& placementId, const ShowOptions& options) {
    rec("show", {placementId, options.resultCallback ? "callback" : ""});
    auto it = g.placements.find(placementId);
    if (!g.initialized || it == g.placements.end() || it->second->state != AdState::Loaded) return;
    // Stored before the model's show, so it is in place for any notice that follows. The wrapper
    // converts the model's int to ShowResult: 2 arrives as Finished.
    it->second->resultCallback =
        options.resultCallback
            ? std::function<void(int)>([cb = options.resultCallback](int r) { cb(static_cast<ShowResult>(r)); })
            : nullptr;
    // A refused show clears the callback so it cannot be called for a later show.
    if (!model().show(it->second, placementId))
        it->second->resultCallback = nullptr;
    else
        model().lastVideoCallback = it->second->resultCallback;
}

} // namespace ws::videoads

namespace ws::adsim {

void resetVideoAds() { videoads::g = {}; }

// Starts at the first frame on a phone, then keeps every placement loaded.
void tickVideoAds() {
    auto& g = videoads::g;
    if (!sdksWork()) return;
    if (!g.tried) {
        g.tried = true;
        videoads::start();
    }
    // Ads in other states are left alone, so a load under way or a ready ad is not requested
    // again.
    for (auto& [name, ad] : g.placements)
        if (ad->state == AdState::Empty || ad->state == AdState::Used) model().load(ad);
}

} // namespace ws::adsim
