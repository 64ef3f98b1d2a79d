#pragma once
// The ad facade: the one place the game asks for advertising. Every operation is class-wide and
// fire-and-forget; it reports only through its log lines. The networks themselves sit behind
// `AdNetwork::Sdk`: until a network's SDK stand-in is plugged in there, that network has nothing
// ready and every chain takes its no-ad branch.
#include <functional>
#include <string>

namespace ws {

class AdNetwork {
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
        std::string storeDetailsPage; // the store's app-details page, up to the query
        std::string testDeviceId;                    // banner and rewarded requests
        std::string interstitialTestDeviceId;        // the interstitial's test-device request
        std::string legacyInterstitialTestDeviceId;  // the older interstitial component
    };
    static const Settings& settings();

    // What the facade asks of the networks. An empty function means that network's SDK is not in
    // the build yet: it answers "nothing ready" and shows nothing.
    struct Sdk {
        std::function<bool()> ironSourceRewardedAvailable;
        std::function<void(const std::string& placement)> ironSourceShowRewarded; // "" = default placement
        std::function<bool()> kestrelReady; // default placement
        std::function<void()> kestrelShowDefault;
        std::function<void(int option)> admobInterstitialShow;
        std::function<void(int option)> fbInterstitialShow;
        // Mediation start-up: init with the app key, the integration check, and the subscription
        // of the SDK's interstitial and rewarded-video callbacks (done once per run).
        std::function<void(const std::string& appKey)> ironSourceInit;
        std::function<void()> ironSourceValidateIntegration;
        std::function<void()> ironSourceSubscribeEvents;
    };
    static Sdk& sdk();

    // Start-up, called by the boot screen: only phones start the mediation network.
    static void loadAdNetwork();
    static void LoadAdNetworks();
    static void Initialize_Iron_Source_Sdk();

    // Break-point ads.
    static void Game_Over_Pause_Ads_opt_3();
    static void IronSource_Rewarded_Show(int option);
    static void Kestrel_Ad_Show();
    static void Show_Cross_Promo();
    // Interstitials that the backfill options reach.
    static void showAdMobInterstitial(int option);
    static void fb_ShowInterstitial(int option);

    // Store links.
    static std::string rateUsLink();
    static std::string moreAppsLink();

    // Class-wide state. No operation changes the counter; opt_3 works only while it is 0.
    static inline int _is_AlternateAd_counter = 0;
    // Set once the mediation callbacks are subscribed, so a second boot does not double them.
    static inline bool ironSourceCallbacksSubscribed = false;

    // Back to the state of a fresh run (settings re-read, flags reset, no SDKs): for tests.
    static void resetForNewRun();

private:
    static bool ironSourceRewardedAvailable();
    static bool kestrelReady();
};

} // namespace ws
