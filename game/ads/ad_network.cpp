/*
 * Turns the game's ad requests into calls on one of several networks, in many cases asking first
 * whether an ad is ready and falling back to another network or the cross promotion. A request
 * goes either straight to an SDK or to the scene controller for that ad format, and a null
 * controller makes the call do nothing. The two pause alternations keep their turn in static
 * flags. Identifiers come from a settings cache filled on first use. A mobile-ads rewarded video
 * must be requested before it can be shown.
 */
#include "game/ads/ad_network.h"

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/log/log.h"
#include "engine/settings/settings.h"
#include "game/ads/admob_banner.h"
#include "game/ads/admob_interstitial.h"
#include "game/ads/admob_rewarded.h"
#include "game/ads/audience_network_ads.h"
#include "game/promo/cross_promo_handler.h"

#include <optional>

namespace ws {

namespace {

// An empty optional means "not read yet", which settings made up of blank strings cannot be
// mistaken for. As a local static the cache is built on the first call, whatever the order of
// static initialisation.
std::optional<AdNetwork::Settings>& cachedSettings() {
    static std::optional<AdNetwork::Settings> s;
    return s;
}

AdNetwork::Settings readSettings() {
    auto& st = ws::Settings::get();
    AdNetwork::Settings s;
    s.ADMOB_APP_ID = st.getString("ads.admob_app_id");
    s.AD_MOB_ID = st.getString("ads.admob_banner_id");
    s.AD_MOB_INTERSTITIAL_ID = st.getString("ads.admob_interstitial_id");
    s.AD_Rewarded_ID = st.getString("ads.admob_rewarded_id");
    s.appKey = st.getString("ads.ironsource_app_key");
    s.FB_BANNER_ID = st.getString("ads.fb_banner_id");
    s.FB_INTERSTITIAL_ID = st.getString("ads.fb_interstitial_id");
    s.FB_REWARDED_ID = st.getString("ads.fb_rewarded_id");
    s.testDeviceId = st.getString("ads.test_device_id");
    s.interstitialTestDeviceId = st.getString("ads.interstitial_test_device_id");
    s.legacyInterstitialTestDeviceId = st.getString("ads.legacy_interstitial_test_device_id");
    s.PACKAGE_NAME = st.getString("store.package_name");
    s.MORE_APPS_URL = st.getString("store.more_apps_url");
    s.storeDetailsPage = st.getString("store.details_page");
    return s;
}

// The placements the chains name.
constexpr const char* kPausePlacement = "DefaultRewardedVideo";
constexpr const char* kRewardedPlacement = "Rewarded";

using mediation::Agent;
using videoads::VideoAds;

// Every video-network show is preceded by the default placement's test, also when it names one.
bool kestrelReady() { return VideoAds::isReady(); }

// The result callback is what leads to a reward or a retry. The pause chains call show() without
// options, so no handler is passed there and a finished pause video announces nothing through this
// class.
void showKestrelRewarded() {
    videoads::ShowOptions options;
    options.resultCallback = &AdNetwork::AdCallbackhandler_Kestrel;
    VideoAds::show(videoads::kRewardedPlacement, options);
}

// The mediation arm of both alternations.
void pauseMediationArm() {
    if (Agent::isRewardedVideoAvailable())
        Agent::showRewardedVideo(kPausePlacement);
    else
        AdNetwork::Show_Cross_Promo();
}

void pauseKestrelArm() {
    // There is no fallback here, unlike in the mediation arm: with no video ready this turn shows
    // nothing, and the caller flips its flag all the same.
    if (kestrelReady()) VideoAds::show();
}

const char* boolText(bool b) { return b ? "True" : "False"; }

} // namespace

const AdNetwork::Settings& AdNetwork::settings() {
    // The returned reference points into the cache, so do not keep one across resetForNewRun,
    // which destroys the value. A setting changed after the first read goes unseen until then.
    auto& s = cachedSettings();
    if (!s) s = readSettings();
    return *s;
}

// Clearing the two subscription flags lets the next boot and the next rewarded request subscribe
// again. The SDK events themselves are not emptied here, so without their own reset the callbacks
// would be subscribed twice.
void AdNetwork::resetForNewRun() {
    cachedSettings().reset();
    Rewarded_ad_Announcements.clear();
    rewardBasedVideo = nullptr;
    rewardBasedEventHandlersSet = false;
    _is_AlternateAd = true;
    _is_AlternateAd_custome = true;
    _is_AlternateAd_counter = 0;
    ironSourceCallbacksSubscribed = false;
}

// ---- Banners.

void AdNetwork::showAdMob() {
    if (auto* c = AdmobBanner::instance()) c->show();
}
void AdNetwork::hideAdmob() {
    if (auto* c = AdmobBanner::instance()) c->hide();
}
void AdNetwork::IronSource_Banner_Load() {
    Agent::loadBanner(mediation::BannerSize::Banner, mediation::BannerPosition::Top);
}
void AdNetwork::IronSource_Banner_Display() { Agent::displayBanner(); }
void AdNetwork::IronSource_Banner_Hide() { Agent::hideBanner(); }
void AdNetwork::LoadBanner_fb() {
    if (auto* c = AdViewScene::instance()) c->LoadBanner();
}

// ---- Interstitials and offerwall.

void AdNetwork::PreLoad_AdMobInterstitial() {
    if (auto* c = AdmobInterstitial::instance()) c->PreLoad_Interstitial();
}

void AdNetwork::showAdMobInterstitial(int option) {
    if (auto* c = AdmobInterstitial::instance()) c->show(option);
}

void AdNetwork::IronSource_Interstitial_Load() { Agent::loadInterstitial(); }

void AdNetwork::IronSource_Interstitial_Show() {
    // When nothing is ready no load is started here; that is left to the separate load calls.
    if (Agent::isInterstitialReady()) Agent::showInterstitial();
}

void AdNetwork::LoadInterstitialButtonClicked() {
    Log::info("kestrel-script: LoadInterstitialButtonClicked");
    Agent::loadInterstitial();
}

void AdNetwork::ShowInterstitialButtonClicked() {
    Log::info("kestrel-script: ShowInterstitialButtonClicked");
    if (Agent::isInterstitialReady())
        Agent::showInterstitial();
    else
        Log::info("kestrel-script: IronSource.Agent.isInterstitialReady - False");
}

void AdNetwork::LoadDemandOnlyInterstitial() {
    Log::info("kestrel-script: LoadDemandOnlyInterstitialButtonClicked");
}

void AdNetwork::ShowDemandOnlyInterstitial() {}

void AdNetwork::fb_LoadInterstitial() {
    if (auto* c = InterstitialAdScene::instance()) c->LoadInterstitial();
}

void AdNetwork::fb_ShowInterstitial(int option) {
    if (auto* c = InterstitialAdScene::instance()) c->ShowInterstitial(option);
}

void AdNetwork::IronSource_FireWall_Show() { Agent::showOfferwall(); }

// ---- Break-point ads.

void AdNetwork::Game_Over_Pause_Ads() {
    // The flag picks the arm for this call and flips whether or not an ad appeared. From launch
    // the calls go mediation, video network, mediation. The log prints the value for the next
    // call, so the first call prints False.
    if (_is_AlternateAd) {
        pauseMediationArm();
        _is_AlternateAd = false;
    } else {
        pauseKestrelArm();
        _is_AlternateAd = true;
    }
    logInfo("_is_AlternateAd--{}", boolText(_is_AlternateAd));
}

void AdNetwork::Game_Over_Pause_Ads_opt_2() {
    // This alternation has its own flag, so its calls do not move the turn of Game_Over_Pause_Ads.
    // Here true means the video network, the reverse of the other one, so the first call after
    // launch tries a video.
    if (_is_AlternateAd_custome) {
        pauseKestrelArm();
        _is_AlternateAd_custome = false;
    } else {
        pauseMediationArm();
        _is_AlternateAd_custome = true;
    }
    logInfo("_is_AlternateAd--{}", boolText(_is_AlternateAd_custome));
}

void AdNetwork::Game_Over_Pause_Ads_opt_3() {
    if (_is_AlternateAd_counter != 0) return;
    // Option 3 leads to Kestrel_Ad_Show when mediation has no video, and from there to the cross
    // promotion.
    IronSource_Rewarded_Show(3);
    logInfo("_is_AlternateAd_counter:{}:fb_ShowInterstitial_Kestrel_backfill", _is_AlternateAd_counter);
}

// The option counts only when mediation has no video: 1 falls back to the mobile-ads interstitial,
// 2 to the fb one and 3 to Kestrel_Ad_Show, while 0 and unlisted values show nothing.
void AdNetwork::IronSource_Rewarded_Show(int option) {
    if (Agent::isRewardedVideoAvailable()) {
        Agent::showRewardedVideo(); // the SDK's default placement
        return;
    }
    switch (option) {
    case 0: Log::info("do nothing"); break;
    case 1:
        Log::info("addmob backfil");
        showAdMobInterstitial(0);
        break;
    case 2:
        Log::info("fb backfil");
        fb_ShowInterstitial(0);
        break;
    case 3:
        Log::info("kestrel backfil");
        Kestrel_Ad_Show();
        break;
    default: break;
    }
}

void AdNetwork::Kestrel_Ad_Show() {
    if (kestrelReady())
        VideoAds::show();
    else
        Show_Cross_Promo();
}

void AdNetwork::Show_Cross_Promo() {
    // The lookup never makes a handler: without one in the loaded scenes there is no promotion.
    if (auto* handler = Cross_Promo_Handler::instance())
        handler->Show_My_Cross_Promo(false);
    else
        Log::info("no instance found-cross promo-");
}

// ---- Rewarded videos.

void AdNetwork::Show_Rewarded_Ads_All_Option_1() {
    Log::info("showCal");
    if (kestrelReady())
        showKestrelRewarded();
    else
        Admob_Rewarded_Show_Video();
}

void AdNetwork::Show_Rewarded_Ads_All_Option_2() {
    Log::info("showCal");
    // This chain is also the retry after a failed show, called from both the mediation and the
    // video-network callbacks. Readiness is asked afresh on each pass, and when neither network
    // has a video the chain ends silently, which stops the retries.
    if (Agent::isRewardedVideoAvailable())
        Agent::showRewardedVideo(kRewardedPlacement);
    else if (kestrelReady())
        showKestrelRewarded();
}

void AdNetwork::Show_Rewarded_Ads_All_Option_3() {
    Log::info("Show_Rewarded_Ads_All_Option_3");
    if (Agent::isRewardedVideoAvailable())
        Agent::showRewardedVideo(kRewardedPlacement);
    else
        Admob_Rewarded_Show_Video();
}

void AdNetwork::Show_RewardedVideo_Kestrel() {
    Log::info("showCal");
    if (kestrelReady())
        showKestrelRewarded();
    else
        Log::info("something...");
}

void AdNetwork::Admob_Rewarded_Request_RewardVideo() {
    if (!Application::isMobile()) return;
    // The order matters: the handler set-up returns early while the pointer is null, and the
    // handlers must be in place before loadAd so that the outcome of this load is reported.
    rewardBasedVideo = &mobileads::RewardedVideoService::instance();
    Admob_Rewarded_Event_Handlers();
    const auto request = mobileads::AdRequest::Builder()
                             .addTestDevice(mobileads::kSimulatorTestDevice)
                             .addTestDevice(settings().testDeviceId)
                             .build();
    rewardBasedVideo->loadAd(request, settings().AD_Rewarded_ID);
}

void AdNetwork::Admob_Rewarded_Show_Video() {
    // The pointer stays null until the first request on a phone, so an earlier show does nothing.
    // A video that is still loading is not waited for; the call is simply dropped.
    if (!Application::isMobile() || !rewardBasedVideo) return;
    if (rewardBasedVideo->isLoaded()) rewardBasedVideo->show();
}

void AdNetwork::fb_LoadRewardedVideo() {
    if (auto* c = RewardedVideoAdScene::instance()) c->LoadRewardedVideo();
}
void AdNetwork::fb_ShowRewardedVideo() {
    if (auto* c = RewardedVideoAdScene::instance()) c->ShowRewardedVideo();
}

// ---- Reward announcement.

void AdNetwork::Rewarded_Ad_Event_Announcements(int val, const std::string& vals) {
    // With no subscriber the reward is dropped, not queued, so whoever pays it out must subscribe
    // before the video ends.
    if (!Rewarded_ad_Announcements.empty()) Rewarded_ad_Announcements.invoke(val, vals);
}

// ---- Store links.

std::string AdNetwork::rateUsLink() {
    const auto& s = settings();
    // The parts are joined as they are, without escaping: a details page "P" and a package "a.b"
    // give "P?id=a.b&hl=en". The page setting must therefore carry no query of its own.
    return s.storeDetailsPage + "?id=" + s.PACKAGE_NAME + "&hl=en";
}

std::string AdNetwork::moreAppsLink() { return settings().MORE_APPS_URL; }

void registerAdNetwork() {
    types()
        .add<AdNetwork>("AdNetwork")
        .op("Show_RewardedVideo_Kestrel", &AdNetwork::Show_RewardedVideo_Kestrel);
    registerAdmobRewarded();
}

} // namespace ws
