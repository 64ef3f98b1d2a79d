#pragma once
// The mediation network's SDK layer: start-up with the app key, the integration check, rewarded
// video (loaded by the SDK itself after start-up; availability reported by an event), interstitial,
// banner and offerwall. Its events are class-wide and reach the game only through an
// `EventListener` component that must be active in the running scene (or kept across loads);
// without one they are dropped.
#include "sdk/ads/ad_sim.h"

#include "engine/core/object.h"

#include <string>

namespace ws::mediation {

struct Error {
    int code = 0;
    std::string description;
};

// The placement record a reward comes with.
struct Placement {
    std::string placementName;
    std::string rewardName;
    int rewardAmount = 0;
};

enum class BannerSize { Banner, Large, Rectangle, Smart };
enum class BannerPosition { Top, Bottom };

class Agent {
public:
    static void init(const std::string& appKey);
    static bool initialized();
    static void validateIntegration();

    static bool isRewardedVideoAvailable();
    // Without a name: the SDK's default placement ("DefaultRewardedVideo").
    static void showRewardedVideo();
    static void showRewardedVideo(const std::string& placementName);

    static void loadInterstitial();
    static bool isInterstitialReady();
    static void showInterstitial();

    static void loadBanner(BannerSize size, BannerPosition position);
    static void displayBanner();
    static void hideBanner();
    static void destroyBanner();

    static void showOfferwall();
};

inline constexpr const char* kDefaultRewardedPlacement = "DefaultRewardedVideo";

// The SDK's class-wide events. They last for the run; resetForNewRun clears them.
struct Events {
    static inline adsim::AdEvent<> onInterstitialAdReady;
    static inline adsim::AdEvent<const Error&> onInterstitialAdLoadFailed;
    static inline adsim::AdEvent<> onInterstitialAdShowSucceeded;
    static inline adsim::AdEvent<const Error&> onInterstitialAdShowFailed;
    static inline adsim::AdEvent<> onInterstitialAdClicked;
    static inline adsim::AdEvent<> onInterstitialAdOpened;
    static inline adsim::AdEvent<> onInterstitialAdClosed;

    static inline adsim::AdEvent<> onRewardedVideoAdOpened;
    static inline adsim::AdEvent<> onRewardedVideoAdClosed;
    static inline adsim::AdEvent<bool> onRewardedVideoAvailabilityChanged;
    static inline adsim::AdEvent<> onRewardedVideoAdStarted;
    static inline adsim::AdEvent<> onRewardedVideoAdEnded;
    static inline adsim::AdEvent<const Placement&> onRewardedVideoAdRewarded;
    static inline adsim::AdEvent<const Error&> onRewardedVideoAdShowFailed;

    static inline adsim::AdEvent<> onBannerAdLoaded;
    static inline adsim::AdEvent<const Error&> onBannerAdLoadFailed;
    static inline adsim::AdEvent<> onBannerAdClicked;
    static inline adsim::AdEvent<> onBannerAdLeftApplication;

    static inline adsim::AdEvent<> onOfferwallOpened;
    static inline adsim::AdEvent<> onOfferwallClosed;

    static void clearAll();
};

// The object through which the SDK delivers its events; registered as "MediationEventListener".
class EventListener : public Behaviour {
public:
    // The active listener of the loaded scenes, or nullptr.
    static EventListener* current();
};

} // namespace ws::mediation
