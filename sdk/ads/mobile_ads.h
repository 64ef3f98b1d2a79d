#pragma once
// The mobile-ads network's SDK layer: start-up with the application id, a banner view, an
// interstitial ad object, the one-per-process rewarded-video service, and the ad-request builder.
// Events are delivered at frame step 1 (sdk/ads/ad_sim.h), in the order they happened.
#include "sdk/ads/ad_sim.h"

#include <memory>
#include <string>
#include <vector>

namespace ws::adsim {
struct AdObject;
}

namespace ws::mobileads {

// The test device that stands for every emulator.
inline constexpr const char* kSimulatorTestDevice = "SIMULATOR";

class AdRequest {
public:
    class Builder {
    public:
        Builder& addTestDevice(const std::string& deviceId);
        Builder& addKeyword(const std::string& keyword);
        AdRequest build() const;

    private:
        std::vector<std::string> testDevices_;
        std::vector<std::string> keywords_;
    };
    const std::vector<std::string>& testDevices() const { return testDevices_; }
    const std::vector<std::string>& keywords() const { return keywords_; }
    // "test devices: A, B; keywords: k" (the argument in the call record).
    std::string describe() const;

private:
    std::vector<std::string> testDevices_;
    std::vector<std::string> keywords_;
};

struct LoadError {
    std::string message;
};

struct Reward {
    std::string type;
    double amount = 0;
};

class MobileAds {
public:
    // Starts the SDK with the application id (the "…~…" form).
    static void initialize(const std::string& appId);
    static bool initialized();
};

// SmartBanner spans the full screen width.
enum class AdSize { Banner, SmartBanner };
enum class AdPosition { Top, Bottom };

// A banner view. It shows itself when an ad loads unless it was hidden; hide and show only switch
// its visibility. A click raises opening and left-application, and closed when the player returns.
class BannerView {
public:
    static std::shared_ptr<BannerView> create(const std::string& adUnitId, AdSize size, AdPosition position);
    ~BannerView();

    void loadAd(const AdRequest& request);
    void show();
    void hide();
    void destroy();

    const std::string& adUnitId() const { return adUnitId_; }
    AdSize size() const { return size_; }
    AdPosition position() const { return position_; }
    bool isLoaded() const;  // an ad has arrived
    bool isVisible() const; // drawn on the overlay

    adsim::AdEvent<> onAdLoaded;
    adsim::AdEvent<const LoadError&> onAdFailedToLoad;
    adsim::AdEvent<> onAdOpening;
    adsim::AdEvent<> onAdClosed;
    adsim::AdEvent<> onAdLeftApplication;

    BannerView(const std::string& adUnitId, AdSize size, AdPosition position); // use create()

private:
    std::string adUnitId_;
    AdSize size_;
    AdPosition position_;
    std::shared_ptr<adsim::AdObject> ad_;
};

// A full-screen interstitial. Load it, ask isLoaded, show it; a show consumes the loaded ad, and
// the same object can load again. A show without a loaded ad does nothing.
class InterstitialAd {
public:
    static std::shared_ptr<InterstitialAd> create(const std::string& adUnitId);
    ~InterstitialAd();

    void loadAd(const AdRequest& request);
    bool isLoaded() const;
    void show();
    void destroy();

    const std::string& adUnitId() const { return adUnitId_; }

    adsim::AdEvent<> onAdLoaded;
    adsim::AdEvent<const LoadError&> onAdFailedToLoad;
    adsim::AdEvent<> onAdOpening;
    adsim::AdEvent<> onAdClosed;
    adsim::AdEvent<> onAdLeftApplication;

    explicit InterstitialAd(const std::string& adUnitId); // use create()

private:
    std::string adUnitId_;
    std::shared_ptr<adsim::AdObject> ad_;
};

// The rewarded-video service: one per process, owned by the SDK. A video watched to the end
// raises onAdRewarded before onAdClosed; a skipped one only closes.
class RewardedVideoService {
public:
    static RewardedVideoService& instance();

    void loadAd(const AdRequest& request, const std::string& adUnitId);
    bool isLoaded() const;
    void show();

    adsim::AdEvent<> onAdLoaded;
    adsim::AdEvent<const LoadError&> onAdFailedToLoad;
    adsim::AdEvent<> onAdOpening;
    adsim::AdEvent<> onAdStarted;
    adsim::AdEvent<const Reward&> onAdRewarded;
    adsim::AdEvent<> onAdClosed;
    adsim::AdEvent<> onAdLeftApplication;

    RewardedVideoService(); // use instance()
    ~RewardedVideoService();

private:
    friend void resetService();
    std::shared_ptr<adsim::AdObject> ad_;
};

} // namespace ws::mobileads
