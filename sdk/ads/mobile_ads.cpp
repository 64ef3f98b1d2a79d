/*
 * Turns calls on banners, interstitials and the rewarded-video service into calls on the shared ad
 * model, and the model's notices into the public events. A load, show or destroy is first written
 * to the call record, then handed to the model with the object's AdObject. Answers come back
 * through that AdObject's sink, which raises the matching event. Banners and interstitials get
 * their sink in create(), the rewarded service in its constructor. The start-up flag and the
 * service are shared state that lasts until resetMobileAds.
 */
#include "sdk/ads/mobile_ads.h"

#include "sdk/ads/ad_model.h"

namespace ws::mobileads {

using adsim::Format;
using adsim::model;
using adsim::Network;
using adsim::Notice;
using adsim::NoticeKind;

namespace {

// Set only when initialize runs while sdksWork() holds. No load or show here checks it.
bool g_initialized = false;

// The head goes first, so unit U with test device A and keyword k gives "U", "testDevice=A",
// "keyword=k".
std::vector<std::string> requestArgs(const AdRequest& r, std::vector<std::string> head = {}) {
    for (auto& d : r.testDevices()) head.push_back("testDevice=" + d);
    for (auto& k : r.keywords()) head.push_back("keyword=" + k);
    return head;
}

void rec(const std::string& call, std::vector<std::string> args = {}) {
    adsim::record(Network::MobileAds, call, std::move(args));
}

// The events every mobile-ads object has; the rewarded service adds started and rewarded.
template <class T>
void deliverCommon(T& target, const Notice& n) {
    // Started and Rewarded fall through to the default; the rewarded service's own sink handles
    // those two.
    switch (n.kind) {
    case NoticeKind::Loaded: target.onAdLoaded.raise(); break;
    case NoticeKind::LoadFailed: target.onAdFailedToLoad.raise(LoadError{n.text}); break;
    case NoticeKind::Opened: target.onAdOpening.raise(); break;
    case NoticeKind::Closed: target.onAdClosed.raise(); break;
    case NoticeKind::LeftApplication: target.onAdLeftApplication.raise(); break;
    default: break;
    }
}

template <class T>
void connect(const std::shared_ptr<T>& self, adsim::AdObject& ad) {
    // A strong pointer here would make a cycle, since the object owns the ad and the ad owns the
    // sink, and the object would never be destroyed. Locking for the call also keeps the object
    // alive while its handlers run.
    std::weak_ptr<T> weak = self;
    ad.sink = [weak](const Notice& n) {
        if (auto s = weak.lock()) deliverCommon(*s, n);
    };
}

std::unique_ptr<RewardedVideoService> g_service;

} // namespace

// ---- requests ----------------------------------------------------------------------------------

AdRequest::Builder& AdRequest::Builder::addTestDevice(const std::string& deviceId) {
    testDevices_.push_back(deviceId);
    return *this;
}

AdRequest::Builder& AdRequest::Builder::addKeyword(const std::string& keyword) {
    keywords_.push_back(keyword);
    return *this;
}

// Copies the lists, so the builder can be extended and built again without changing requests
// already made.
AdRequest AdRequest::Builder::build() const {
    AdRequest r;
    r.testDevices_ = testDevices_;
    r.keywords_ = keywords_;
    return r;
}

std::string AdRequest::describe() const {
    auto join = [](const std::vector<std::string>& v) {
        std::string out;
        for (auto& s : v) out += (out.empty() ? "" : ", ") + s;
        return out;
    };
    return "test devices: " + join(testDevices_) + "; keywords: " + join(keywords_);
}

// ---- start-up ----------------------------------------------------------------------------------

void MobileAds::initialize(const std::string& appId) {
    rec("initialize", {appId});
    if (adsim::sdksWork()) g_initialized = true;
}

bool MobileAds::initialized() { return g_initialized; }

// ---- banner ------------------------------------------------------------------------------------

BannerView::BannerView(const std::string& adUnitId, AdSize size, AdPosition position)
    : adUnitId_(adUnitId), size_(size), position_(position),
      ad_(model().make(Network::MobileAds, Format::Banner, adUnitId)) {
    // Place is 0 for top and 1 for bottom. A smart banner gets width 0 instead of the fixed 320;
    // the height is 50 for both sizes.
    ad_->bannerPlace = position == AdPosition::Top ? 0 : 1;
    ad_->bannerWidth = size == AdSize::SmartBanner ? 0.0f : 320.0f;
    ad_->bannerHeight = 50;
}

BannerView::~BannerView() {
    // An object released during process exit may outlive the model, so the model is asked for only
    // while it still exists.
    if (adsim::modelAlive()) model().dispose(ad_);
}

std::shared_ptr<BannerView> BannerView::create(const std::string& adUnitId, AdSize size, AdPosition position) {
    rec("createBanner", {adUnitId, size == AdSize::SmartBanner ? "smart" : "banner",
                         position == AdPosition::Top ? "top" : "bottom"});
    // The sink needs a weak pointer to the view, which exists only once a shared_ptr owns it. A
    // view built directly through the constructor would have no sink and raise no events.
    auto b = std::make_shared<BannerView>(adUnitId, size, position);
    connect(b, *b->ad_);
    return b;
}

void BannerView::loadAd(const AdRequest& request) {
    rec("loadBanner", requestArgs(request, {adUnitId_}));
    model().load(ad_);
}

void BannerView::show() {
    rec("showBanner", {adUnitId_});
    model().setHidden(ad_, false);
}

void BannerView::hide() {
    rec("hideBanner", {adUnitId_});
    model().setHidden(ad_, true);
}

void BannerView::destroy() {
    rec("destroyBanner", {adUnitId_});
    // The destructor disposes the same ad again later, so dispose must accept an ad that is
    // already disposed.
    model().dispose(ad_);
}

bool BannerView::isLoaded() const { return ad_->state == adsim::AdState::Loaded; }
bool BannerView::isVisible() const { return isLoaded() && !ad_->hidden && adsim::sdksWork(); }

// ---- interstitial ------------------------------------------------------------------------------

InterstitialAd::InterstitialAd(const std::string& adUnitId)
    : adUnitId_(adUnitId), ad_(model().make(Network::MobileAds, Format::Interstitial, adUnitId)) {}

InterstitialAd::~InterstitialAd() {
    if (adsim::modelAlive()) model().dispose(ad_);
}

std::shared_ptr<InterstitialAd> InterstitialAd::create(const std::string& adUnitId) {
    rec("createInterstitial", {adUnitId});
    auto i = std::make_shared<InterstitialAd>(adUnitId);
    connect(i, *i->ad_);
    return i;
}

void InterstitialAd::loadAd(const AdRequest& request) {
    rec("loadInterstitial", requestArgs(request, {adUnitId_}));
    model().load(ad_);
}

bool InterstitialAd::isLoaded() const {
    // The query itself goes into the call record, so polling it adds an entry each time.
    rec("isInterstitialLoaded", {adUnitId_});
    return adsim::sdksWork() && ad_->state == adsim::AdState::Loaded;
}

void InterstitialAd::show() {
    rec("showInterstitial", {adUnitId_});
    model().show(ad_, adUnitId_);
}

void InterstitialAd::destroy() {
    rec("destroyInterstitial", {adUnitId_});
    model().dispose(ad_);
}

// ---- rewarded video ----------------------------------------------------------------------------

RewardedVideoService::RewardedVideoService() : ad_(model().make(Network::MobileAds, Format::Rewarded, "")) {
    // Captures a plain this because the service is held by a unique_ptr, not a shared_ptr. The
    // common events are tried first; a notice has one kind, so at most one event is raised for it.
    ad_->sink = [this](const Notice& n) {
        deliverCommon(*this, n);
        if (n.kind == NoticeKind::Started) onAdStarted.raise();
        if (n.kind == NoticeKind::Rewarded) onAdRewarded.raise(Reward{n.name, n.amount});
    };
}

RewardedVideoService::~RewardedVideoService() {
    if (adsim::modelAlive()) model().dispose(ad_);
}

RewardedVideoService& RewardedVideoService::instance() {
    // Built on first use. After a reset the next call makes a new service with no handlers, so
    // callers must subscribe again and not keep the old reference.
    if (!g_service) g_service = std::make_unique<RewardedVideoService>();
    return *g_service;
}

void RewardedVideoService::loadAd(const AdRequest& request, const std::string& adUnitId) {
    rec("loadRewardedVideo", requestArgs(request, {adUnitId}));
    // The one ad object serves whichever unit was asked for last; show() reads the unit back from
    // here.
    ad_->unit = adUnitId;
    model().load(ad_);
}

bool RewardedVideoService::isLoaded() const {
    rec("isRewardedVideoLoaded");
    return adsim::sdksWork() && ad_->state == adsim::AdState::Loaded;
}

void RewardedVideoService::show() {
    rec("showRewardedVideo");
    model().show(ad_, ad_->unit);
}

void resetService() { g_service.reset(); }

} // namespace ws::mobileads

namespace ws::adsim {

void resetMobileAds() {
    mobileads::g_initialized = false;
    mobileads::resetService();
}

} // namespace ws::adsim
