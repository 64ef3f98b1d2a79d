/*
 * Wraps the shared ad model in one game-owned object per ad. A create function builds the object,
 * whose constructor obtains the model's ad state, then connects a sink that turns the model's
 * notices into the object's callbacks. Those callbacks run only once registerWith has named a
 * scene object that still exists, and loads reach the model only after initialize has succeeded on
 * a phone profile. The working order is therefore initialize, create, registerWith, load, show.
 */
#include "sdk/ads/audience.h"

#include "engine/core/object.h"
#include "sdk/ads/ad_model.h"

namespace ws::audience {

using adsim::AdState;
using adsim::Format;
using adsim::model;
using adsim::Network;
using adsim::Notice;
using adsim::NoticeKind;

namespace {

bool g_initialized = false;

void rec(const std::string& call, std::vector<std::string> args = {}) {
    adsim::record(Network::Audience, call, std::move(args));
}

const char* formatWord(Format f) {
    return f == Format::Interstitial ? "Interstitial" : f == Format::Rewarded ? "RewardedVideo" : "Banner";
}

void call(const std::function<void()>& fn) {
    if (fn) fn();
}

} // namespace

// Maps the model's notices to an ad object's callbacks, through its registered scene object.
struct Delivery {
    template <class T>
    static void connect(const std::shared_ptr<T>& self) {
        // The ad object owns ad_ and ad_ holds this sink, so a shared pointer captured here would
        // form a cycle and keep both alive for good.
        std::weak_ptr<T> weak = self;
        self->ad_->sink = [weak](const Notice& n) {
            // The locked pointer keeps the ad object alive until its callback returns, even if
            // that callback drops the game's last reference.
            auto s = weak.lock();
            if (!s || !s->registered_) return; // the SDK delivers through the registered object only
            deliver(*s, n);
        };
    }
    static void common(AdBase& a, const Notice& n) {
        switch (n.kind) {
        case NoticeKind::Loaded: call(a.didLoad); break;
        case NoticeKind::LoadFailed:
            if (a.didFailWithError) a.didFailWithError(n.text);
            break;
        case NoticeKind::Impression: call(a.willLogImpression); break;
        case NoticeKind::Clicked: call(a.didClick); break;
        default: break;
        }
    }
    static void deliver(InterstitialAd& a, const Notice& n) {
        common(a, n);
        if (n.kind == NoticeKind::Closed) call(a.didClose);
        if (n.kind == NoticeKind::ShowFailed) call(a.activityDestroyed);
    }
    static void deliver(RewardedVideoAd& a, const Notice& n) {
        common(a, n);
        if (n.kind == NoticeKind::Closed) call(a.didClose);
        if (n.kind == NoticeKind::ShowFailed) call(a.activityDestroyed);
        if (n.kind == NoticeKind::ServerValidated) call(a.didSucceed);
        if (n.kind == NoticeKind::ServerRejected) call(a.didFail);
    }
    static void deliver(BannerAd& a, const Notice& n) { common(a, n); }
};

bool AudienceNetwork::isInitialized() {
    rec("isInitialized");
    return g_initialized;
}

void AudienceNetwork::initialize() {
    rec("initialize");
    if (adsim::sdksWork()) g_initialized = true;
}

// ---- the ad objects ----------------------------------------------------------------------------

AdBase::AdBase(Format format, std::string placementId)
    : ad_(model().make(Network::Audience, format, placementId)), placementId_(std::move(placementId)) {
    ad_->singleUse = format != Format::Banner;
}

AdBase::~AdBase() {
    // The game may hold an ad object longer than the model lives, so the model is touched only
    // while it exists.
    if (adsim::modelAlive()) model().dispose(ad_);
}

void AdBase::registerWith(SceneObject& object) {
    rec(std::string("register") + formatWord(ad_->format), {placementId_, object.name()});
    // The handle does not own the scene object; once that is gone the sink drops further notices.
    // Registering again replaces the earlier object.
    registered_ = object.handle();
}

void AdBase::load() {
    rec(std::string("load") + formatWord(ad_->format), {placementId_});
    // Before start-up the call is only recorded: nothing is requested, so neither didLoad nor
    // didFailWithError follows.
    if (g_initialized) model().load(ad_);
}

bool AdBase::isValid() const { return adsim::sdksWork() && ad_->state == AdState::Loaded; }
bool AdBase::isAdLoaded() const {
    return ad_->state == AdState::Loaded || ad_->state == AdState::Showing || ad_->state == AdState::Used;
}
bool AdBase::isDisposed() const { return ad_->state == AdState::Disposed; }

void AdBase::dispose() {
    rec(std::string("dispose") + formatWord(ad_->format), {placementId_});
    model().dispose(ad_);
}

InterstitialAd::InterstitialAd(const std::string& placementId) : AdBase(Format::Interstitial, placementId) {}

std::shared_ptr<InterstitialAd> InterstitialAd::create(const std::string& placementId) {
    rec("createInterstitial", {placementId});
    auto a = std::make_shared<InterstitialAd>(placementId);
    // Connecting takes a weak pointer from an existing shared_ptr, so it cannot happen in the
    // constructor. An object built directly has no sink from here.
    Delivery::connect(a);
    return a;
}

bool InterstitialAd::show() {
    rec("showInterstitial", {placementId_});
    return model().show(ad_, placementId_);
}

RewardedVideoAd::RewardedVideoAd(const std::string& placementId) : AdBase(Format::Rewarded, placementId) {}

std::shared_ptr<RewardedVideoAd> RewardedVideoAd::create(const std::string& placementId) {
    rec("createRewardedVideo", {placementId});
    auto a = std::make_shared<RewardedVideoAd>(placementId);
    Delivery::connect(a);
    return a;
}

bool RewardedVideoAd::show() {
    rec("showRewardedVideo", {placementId_});
    return model().show(ad_, placementId_);
}

BannerAd::BannerAd(const std::string& placementId, BannerSize size)
    : AdBase(Format::Banner, placementId), size_(size) {
    ad_->hidden = true; // shown by show(), not by the load
    ad_->bannerHeight = static_cast<float>(height());
    ad_->bannerWidth = size == BannerSize::Rectangle250 ? 300.0f : 0.0f;
    // Place 2 is the custom offset; show(position) sets 0 for top and 1 for bottom.
    ad_->bannerPlace = 2;
}

std::shared_ptr<BannerAd> BannerAd::create(const std::string& placementId, BannerSize size) {
    auto b = std::make_shared<BannerAd>(placementId, size);
    // Recorded after construction, unlike in the other create functions, because the height comes
    // from the new object.
    rec("createBanner", {placementId, std::to_string(b->height())});
    Delivery::connect(b);
    return b;
}

int BannerAd::height() const {
    switch (size_) {
    case BannerSize::Height50: return 50;
    case BannerSize::Height90: return 90;
    case BannerSize::Rectangle250: return 250;
    }
    return 50;
}

bool BannerAd::show(double x, double y) {
    rec("showBanner", {"custom", std::to_string(static_cast<int>(x)), std::to_string(static_cast<int>(y))});
    if (!adsim::sdksWork() || ad_->state != AdState::Loaded) return false;
    position_ = BannerPosition::Custom;
    x_ = x;
    y_ = y;
    ad_->bannerPlace = 2;
    ad_->bannerX = x;
    ad_->bannerY = y;
    // An impression is raised only when a hidden banner becomes visible, so this test must come
    // before hidden is cleared. On a fresh loaded banner, show(10, 20) followed by show(Top) moves
    // it from place 2 to place 0 but raises one impression.
    if (ad_->hidden) model().notify(ad_, {NoticeKind::Impression});
    ad_->hidden = false;
    return true;
}

bool BannerAd::show(BannerPosition position) {
    // Reuses the last custom offset, or 0, 0 if none was set, and returns before recording so that
    // the call is logged once, by the other overload.
    if (position == BannerPosition::Custom) return show(x_, y_);
    rec("showBanner", {position == BannerPosition::Top ? "top" : "bottom"});
    if (!adsim::sdksWork() || ad_->state != AdState::Loaded) return false;
    position_ = position;
    ad_->bannerPlace = position == BannerPosition::Top ? 0 : 1;
    if (ad_->hidden) model().notify(ad_, {NoticeKind::Impression});
    ad_->hidden = false;
    return true;
}

} // namespace ws::audience

namespace ws::adsim {

// Ad objects held by the game are not touched; initialize must run again before their loads go
// through.
void resetAudience() { audience::g_initialized = false; }

} // namespace ws::adsim
