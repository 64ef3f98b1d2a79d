#pragma once
// The ad facade: the one place the game asks for advertising. Every operation is class-wide and
// fire-and-forget; it reports only through its log lines. The facade picks a network in a fixed
// order of preference and falls back to the next one, most chains ending on the cross-promotion
// dialog. The second half of the class (ad_network_callbacks.cpp) starts the mediation network at
// boot and receives what the networks report back.
#include "engine/core/object.h"
#include "game/ads/rewarded_video.h"
#include "sdk/ads/mediation.h"
#include "sdk/ads/mobile_ads.h"
#include "sdk/ads/video_ads.h"

#include <string>

namespace ws {

class AdNetwork : public Behaviour {
public:
    // Deployment settings, read once from the settings (ads.*, store.*) when the class is first
    // used and never changed afterwards.
    struct Settings {
        std::string ADMOB_APP_ID;
        std::string AD_MOB_ID;
        std::string AD_MOB_INTERSTITIAL_ID;
        std::string AD_Rewarded_ID;
        std::string appKey;
        std::string FB_BANNER_ID;
        std::string FB_INTERSTITIAL_ID;
        std::string FB_REWARDED_ID;
        std::string PACKAGE_NAME;
        std::string MORE_APPS_URL;
        std::string storeDetailsPage;               // the store's app-details page, up to the query
        std::string testDeviceId;                   // banner and rewarded requests
        std::string interstitialTestDeviceId;       // the interstitial's test-device request
        std::string legacyInterstitialTestDeviceId; // the older interstitial component
    };
    static const Settings& settings();

    // ---- Banners.
    static void showAdMob();
    static void hideAdmob();
    static void IronSource_Banner_Load();
    static void IronSource_Banner_Display();
    static void IronSource_Banner_Hide();
    static void LoadBanner_fb();

    // ---- Interstitials and offerwall.
    static void PreLoad_AdMobInterstitial();
    static void showAdMobInterstitial(int option);
    static void IronSource_Interstitial_Load();
    static void IronSource_Interstitial_Show();
    static void LoadInterstitialButtonClicked();
    static void ShowInterstitialButtonClicked();
    static void LoadDemandOnlyInterstitial();
    static void ShowDemandOnlyInterstitial();
    static void fb_LoadInterstitial();
    static void fb_ShowInterstitial(int option);
    static void IronSource_FireWall_Show();

    // ---- Break-point ads: a pause, a menu, the end of a level.
    static void Game_Over_Pause_Ads();       // alternation A: mediation first, then the video network
    static void Game_Over_Pause_Ads_opt_2(); // alternation B: the video network first
    static void Game_Over_Pause_Ads_opt_3(); // mediation, then the video network, then promotion
    static void Kestrel_Ad_Show();
    static void Show_Cross_Promo();
    static void IronSource_Rewarded_Show(int option);

    // ---- Rewarded videos.
    static void Show_Rewarded_Ads_All_Option_1();
    static void Show_Rewarded_Ads_All_Option_2(); // the one the game uses
    static void Show_Rewarded_Ads_All_Option_3();
    void Show_RewardedVideo_Kestrel(); // a scene binds it, so it is called on an instance
    static void Admob_Rewarded_Request_RewardVideo();
    static void Admob_Rewarded_Show_Video();
    static void fb_LoadRewardedVideo();
    static void fb_ShowRewardedVideo();

    // ---- Reward announcement.
    static inline RewardedAnnouncementEvent Rewarded_ad_Announcements;
    static void Rewarded_Ad_Event_Announcements(int val, const std::string& vals);

    // ---- Start-up, called by the boot screen: only phones start the mediation network.
    static void loadAdNetwork();
    static void LoadAdNetworks();
    static void Initialize_Iron_Source_Sdk();
    static void ironnEventss();
    static void Setup_Iron_Source_Interstitial_Events();
    static void Iron_Source_Rewarded_Events_SetpUp();
    static void Admob_Rewarded_Event_Handlers();

    // ---- What the networks report back.
    // Mediation interstitial.
    static void InterstitialAdReadyEvent();
    static void InterstitialAdLoadFailedEvent(const mediation::Error& error);
    static void InterstitialAdShowSucceededEvent();
    static void InterstitialAdShowFailedEvent(const mediation::Error& error);
    static void InterstitialAdClickedEvent();
    static void InterstitialAdOpenedEvent();
    static void InterstitialAdClosedEvent();
    // Mediation rewarded video.
    static void RewardedVideoAdOpenedEvent();
    static void RewardedVideoAdClosedEvent();
    static void RewardedVideoAvailabilityChangedEvent(bool available);
    static void RewardedVideoAdStartedEvent();
    static void RewardedVideoAdEndedEvent();
    static void RewardedVideoAdRewardedEvent(const mediation::Placement& placement);
    static void RewardedVideoAdShowFailedEvent(const mediation::Error& error);
    // Mobile-ads rewarded video.
    static void HandleRewardBasedVideoLoaded();
    static void HandleRewardBasedVideoFailedToLoad(const mobileads::LoadError& args);
    static void HandleRewardBasedVideoOpened();
    static void HandleRewardBasedVideoStarted();
    static void HandleRewardBasedVideoRewarded(const mobileads::Reward& args);
    static void HandleRewardBasedVideoClosed();
    static void HandleRewardBasedVideoLeftApplication();
    // Video network show result.
    static void AdCallbackhandler_Kestrel(videoads::ShowResult result);

    // A mobile-ads reward amount: general decimal form, at most 15 significant digits, no
    // trailing zeros (10, 2.5, 0.333333333333333).
    static std::string rewardAmountText(double amount);

    // ---- Store links.
    static std::string rateUsLink();
    static std::string moreAppsLink();

    // ---- Class-wide state, fresh on every launch.
    static inline mobileads::RewardedVideoService* rewardBasedVideo = nullptr;
    static inline bool rewardBasedEventHandlersSet = false;
    static inline bool _is_AlternateAd = true;
    static inline bool _is_AlternateAd_custome = true;
    static inline int _is_AlternateAd_counter = 0; // no operation changes it; opt_3 works only at 0
    // Set once the mediation callbacks are subscribed, so a second boot does not double them.
    static inline bool ironSourceCallbacksSubscribed = false;

    // Back to the state of a fresh run (settings re-read, flags reset, no subscribers): for tests,
    // together with the SDK layers' own reset.
    static void resetForNewRun();
};

void registerAdNetwork();

} // namespace ws
