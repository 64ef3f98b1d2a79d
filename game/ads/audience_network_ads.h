#pragma once
// The three Audience Network controllers, one ad object each: interstitial, rewarded video and
// banner. Each loads on request, remembers whether its ad is loaded and shows it once; the ad
// object is disposed of when it closes, and only the next load makes a new one.
#include "engine/core/object.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ws {

namespace audience {
class InterstitialAd;
class RewardedVideoAd;
class BannerAd;
} // namespace audience

class InterstitialAdScene : public Behaviour {
public:
    static InterstitialAdScene* instance(); // null only without an engine

    void LoadInterstitial();
    void ShowInterstitial(int option);

    void onCreate() override;
    void onDestroy() override;

    static inline Handle<InterstitialAdScene> _instance;
    std::shared_ptr<audience::InterstitialAd> interstitialAd;
    bool isLoaded = false;
    bool didClose = false;
};

class RewardedVideoAdScene : public Behaviour {
public:
    static RewardedVideoAdScene* instance(); // null only without an engine

    void LoadRewardedVideo();
    void ShowRewardedVideo();

    void onCreate() override;
    void onDestroy() override;

    static inline Handle<RewardedVideoAdScene> _instance;
    std::shared_ptr<audience::RewardedVideoAd> rewardedVideoAd;
    bool isLoaded = false;
    bool didClose = false;
};

enum class AdViewPosition { Custom, Top, Bottom };
enum class ScreenOrientation { Portrait, Landscape };
std::vector<std::pair<std::string, AdViewPosition>> enumNames(AdViewPosition);
std::vector<std::pair<std::string, ScreenOrientation>> enumNames(ScreenOrientation);

class AdViewScene : public Behaviour {
public:
    static AdViewScene* instance(); // null only without an engine

    void LoadBanner();
    void ChangePosition(); // custom, top, bottom, custom again

    void onCreate() override;
    void onLateUpdate() override; // notices a new size of the screen
    void onDestroy() override;

    static inline Handle<AdViewScene> _instance;
    std::shared_ptr<audience::BannerAd> adView;
    AdViewPosition currentAdViewPosition = AdViewPosition::Custom;
    ScreenOrientation currentScreenOrientation = ScreenOrientation::Landscape;

private:
    void placeAt(AdViewPosition position);
    int screenWidth_ = 0;
    int screenHeight_ = 0;
};

void registerAudienceNetworkControllers();

} // namespace ws
