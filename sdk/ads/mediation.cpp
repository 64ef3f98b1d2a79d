/*
 * Runs a single set of ads behind static Agent calls, with one model object per format that is
 * reused from show to show. init creates the objects and opens the gate that the load, show and
 * banner calls check. The model sends its notices to one deliver function per format, which raises
 * the matching static event if the scene has an active listener. The game has no call to load
 * rewarded videos: tickMediation requests them and reports changes of availability.
 */
#include "sdk/ads/mediation.h"

#include "engine/core/engine.h"
#include "engine/log/log.h"
#include "sdk/ads/ad_model.h"

namespace ws::mediation {

using adsim::AdObject;
using adsim::AdState;
using adsim::Format;
using adsim::model;
using adsim::Network;
using adsim::Notice;
using adsim::NoticeKind;

namespace {

// The ad pointers are null until init has run, and initialized is set only after they exist, so
// code that has checked initialized may dereference them.
struct State {
    bool initialized = false;
    std::string appKey;
    std::shared_ptr<AdObject> rewarded, interstitial, banner, offerwall;
    std::optional<bool> reportedAvailability; // last availability the SDK reported
    bool attempted = false;                   // a rewarded load has run since start-up
};
State g;

void rec(const std::string& call, std::vector<std::string> args = {}) {
    adsim::record(Network::Mediation, call, std::move(args));
}

// Without a listener in the running scene the SDK has nowhere to deliver to.
bool listening() {
    if (EventListener::current()) return true;
    // Holds the frame of the last warning, so several events dropped in one frame give a single
    // log line.
    static long long warnedAt = -1;
    if (warnedAt != Time::frameCount) {
        logInfo("ironSource: no event listener in the scene; event dropped");
        warnedAt = Time::frameCount;
    }
    return false;
}

void deliverRewarded(const Notice& n) {
    if (!listening()) return;
    switch (n.kind) {
    case NoticeKind::Availability: Events::onRewardedVideoAvailabilityChanged.raise(n.flag); break;
    case NoticeKind::Opened: Events::onRewardedVideoAdOpened.raise(); break;
    case NoticeKind::Started: Events::onRewardedVideoAdStarted.raise(); break;
    case NoticeKind::Ended: Events::onRewardedVideoAdEnded.raise(); break;
    case NoticeKind::Rewarded:
        Events::onRewardedVideoAdRewarded.raise(Placement{n.text, n.name, static_cast<int>(n.amount)});
        break;
    case NoticeKind::Closed: Events::onRewardedVideoAdClosed.raise(); break;
    case NoticeKind::ShowFailed: Events::onRewardedVideoAdShowFailed.raise(Error{n.code, n.text}); break;
    // Loaded and LoadFailed end up here: for rewarded videos the game learns of loads through the
    // availability event, which tickMediation drives.
    default: break;
    }
}

void deliverInterstitial(const Notice& n) {
    if (!listening()) return;
    switch (n.kind) {
    case NoticeKind::Loaded: Events::onInterstitialAdReady.raise(); break;
    case NoticeKind::LoadFailed: Events::onInterstitialAdLoadFailed.raise(Error{n.code, n.text}); break;
    case NoticeKind::Opened: Events::onInterstitialAdOpened.raise(); break;
    case NoticeKind::ShowSucceeded: Events::onInterstitialAdShowSucceeded.raise(); break;
    case NoticeKind::ShowFailed: Events::onInterstitialAdShowFailed.raise(Error{n.code, n.text}); break;
    case NoticeKind::Clicked: Events::onInterstitialAdClicked.raise(); break;
    case NoticeKind::Closed: Events::onInterstitialAdClosed.raise(); break;
    default: break;
    }
}

void deliverBanner(const Notice& n) {
    if (!listening()) return;
    switch (n.kind) {
    case NoticeKind::Loaded: Events::onBannerAdLoaded.raise(); break;
    case NoticeKind::LoadFailed: Events::onBannerAdLoadFailed.raise(Error{n.code, n.text}); break;
    case NoticeKind::Clicked: Events::onBannerAdClicked.raise(); break;
    case NoticeKind::LeftApplication: Events::onBannerAdLeftApplication.raise(); break;
    default: break;
    }
}

void deliverOfferwall(const Notice& n) {
    if (!listening()) return;
    if (n.kind == NoticeKind::Opened) Events::onOfferwallOpened.raise();
    if (n.kind == NoticeKind::Closed) Events::onOfferwallClosed.raise();
}

std::shared_ptr<AdObject> make(Format f, void (*sink)(const Notice&)) {
    auto ad = model().make(Network::Mediation, f, "");
    ad->sink = sink;
    return ad;
}

void ensureObjects() {
    // The four objects are created together, so testing one is enough. A repeated init keeps the
    // existing ads and their states.
    if (g.rewarded) return;
    g.rewarded = make(Format::Rewarded, deliverRewarded);
    g.interstitial = make(Format::Interstitial, deliverInterstitial);
    g.banner = make(Format::Banner, deliverBanner);
    g.offerwall = make(Format::Offerwall, deliverOfferwall);
    g.offerwall->state = AdState::Loaded; // the offerwall is the network's own page: always there
}

void reportAvailability(bool available) {
    // An empty optional equals neither true nor false, so the first report goes out even when it
    // is false; after that only changes do. The value is stored when the notice is queued, not
    // when it is delivered.
    if (g.reportedAvailability == available) return;
    g.reportedAvailability = available;
    Notice n{NoticeKind::Availability};
    n.flag = available;
    model().notify(g.rewarded, std::move(n));
}

} // namespace

void Events::clearAll() {
    // The loop can hold only events of one type, those without arguments; events that carry a
    // value are cleared one by one below. A new event must join one of the two groups, or its
    // handlers survive a reset.
    for (auto* e :
         {&onInterstitialAdReady, &onInterstitialAdShowSucceeded, &onInterstitialAdClicked,
          &onInterstitialAdOpened, &onInterstitialAdClosed, &onRewardedVideoAdOpened, &onRewardedVideoAdClosed,
          &onRewardedVideoAdStarted, &onRewardedVideoAdEnded, &onBannerAdLoaded, &onBannerAdClicked,
          &onBannerAdLeftApplication, &onOfferwallOpened, &onOfferwallClosed})
        e->clear();
    onInterstitialAdLoadFailed.clear();
    onInterstitialAdShowFailed.clear();
    onRewardedVideoAdShowFailed.clear();
    onBannerAdLoadFailed.clear();
    onRewardedVideoAvailabilityChanged.clear();
    onRewardedVideoAdRewarded.clear();
}

EventListener* EventListener::current() {
    if (!Engine::exists()) return nullptr;
    for (Behaviour* b : Engine::get().behavioursInOrder())
        if (auto* l = dynamic_cast<EventListener*>(b); l && l->isActiveAndEnabled()) return l;
    return nullptr;
}

// ---- the agent ---------------------------------------------------------------------------------

void Agent::init(const std::string& appKey) {
    rec("init", {appKey});
    if (!adsim::sdksWork()) return;
    ensureObjects();
    g.appKey = appKey;
    g.initialized = true;
}

bool Agent::initialized() { return g.initialized; }

void Agent::validateIntegration() {
    rec("validateIntegration");
    if (!adsim::sdksWork()) return;
    logInfo("ironSource: integration {} (test ads)", g.initialized ? "valid" : "not started yet");
}

bool Agent::isRewardedVideoAvailable() {
    rec("isRewardedVideoAvailable");
    // g.rewarded is null before init, so initialized must be tested first. This reads the live
    // state and can turn true before the availability event arrives, which waits for frame step 1.
    return g.initialized && adsim::sdksWork() && g.rewarded->state == AdState::Loaded;
}

void Agent::showRewardedVideo() {
    rec("showRewardedVideo", {""});
    // A successful show takes the video, so unavailability is reported at once, not at the next
    // tick. A refused show leaves the last report standing.
    if (g.initialized && model().show(g.rewarded, kDefaultRewardedPlacement)) reportAvailability(false);
}

void Agent::showRewardedVideo(const std::string& placementName) {
    rec("showRewardedVideo", {placementName});
    if (g.initialized && model().show(g.rewarded, placementName)) reportAvailability(false);
}

void Agent::loadInterstitial() {
    rec("loadInterstitial");
    if (g.initialized) model().load(g.interstitial);
}

bool Agent::isInterstitialReady() {
    rec("isInterstitialReady");
    return g.initialized && adsim::sdksWork() && g.interstitial->state == AdState::Loaded;
}

void Agent::showInterstitial() {
    rec("showInterstitial");
    if (g.initialized) model().show(g.interstitial, "DefaultInterstitial");
}

void Agent::loadBanner(BannerSize size, BannerPosition position) {
    static const char* sizes[] = {"banner", "large", "rectangle", "smart"};
    // The enum value is the index, so the order of the words must follow BannerSize.
    rec("loadBanner", {sizes[static_cast<int>(size)], position == BannerPosition::Top ? "top" : "bottom"});
    if (!g.initialized) return;
    g.banner->bannerPlace = position == BannerPosition::Top ? 0 : 1;
    // Rectangle gives 300 by 250, Large 320 by 90, Smart 0 by 50, and anything else 320 by 50.
    g.banner->bannerWidth =
        size == BannerSize::Smart ? 0.0f : (size == BannerSize::Rectangle ? 300.0f : 320.0f);
    g.banner->bannerHeight =
        size == BannerSize::Large ? 90.0f : (size == BannerSize::Rectangle ? 250.0f : 50.0f);
    // A new load cancels an earlier hideBanner.
    g.banner->hidden = false;
    model().load(g.banner);
}

void Agent::displayBanner() {
    rec("displayBanner");
    if (g.initialized) model().setHidden(g.banner, false);
}

void Agent::hideBanner() {
    rec("hideBanner");
    if (g.initialized) model().setHidden(g.banner, true);
}

void Agent::destroyBanner() {
    rec("destroyBanner");
    if (!g.initialized) return;
    // The object is emptied, not disposed, so a later loadBanner can use it again.
    g.banner->state = AdState::Empty;
}

void Agent::showOfferwall() {
    rec("showOfferwall");
    if (g.initialized) model().show(g.offerwall, "DefaultOfferWall");
}

} // namespace ws::mediation

namespace ws::adsim {

void resetMediation() {
    // This also forgets the last reported availability and the first-load mark, so the next run's
    // first load is again silent until it ends.
    mediation::g = {};
    mediation::Events::clearAll();
}

// The SDK loads rewarded videos itself once started, and loads the next after each show.
void tickMediation() {
    auto& g = mediation::g;
    if (!g.initialized || !sdksWork()) return;
    auto& rv = *g.rewarded;
    if (rv.state == AdState::Empty || rv.state == AdState::Used) {
        // The first load reports nothing until it ends; a failed one reports "none".
        if (g.attempted) mediation::reportAvailability(false);
        g.attempted = true;
        // One object serves every rewarded video, so the used mark is cleared before loading
        // again.
        rv.state = AdState::Empty;
        model().load(g.rewarded);
    } else if (rv.state == AdState::Loaded) {
        mediation::reportAvailability(true);
    }
    if (g.offerwall->state == AdState::Empty) g.offerwall->state = AdState::Loaded;
}

} // namespace ws::adsim
