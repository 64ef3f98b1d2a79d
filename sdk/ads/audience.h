#pragma once
// The audience network's SDK layer: start-up, and interstitial, rewarded-video and banner ad
// objects. An ad object delivers its callbacks through the scene object it is registered with,
// and only while that object exists. Interstitials and rewarded videos are single-use: one load,
// one show; after the show a further load or show does nothing, and only a new object brings the
// next ad. Dispose releases an object (its pending callbacks are dropped).
#include "sdk/ads/ad_sim.h"

#include "engine/core/handle.h"

#include <functional>
#include <memory>
#include <string>

namespace ws {
class SceneObject;
}
namespace ws::adsim {
struct AdObject;
}

namespace ws::audience {

class AudienceNetwork {
public:
    static bool isInitialized();
    static void initialize();
};

// Shared by the three ad objects.
class AdBase {
public:
    virtual ~AdBase();
    const std::string& placementId() const { return placementId_; }
    void registerWith(SceneObject& object);
    void load();
    bool isValid() const;    // loaded, not yet shown, not disposed
    bool isAdLoaded() const; // loaded (a shown ad stays "loaded" but not valid)
    bool isDisposed() const;
    void dispose();

    std::function<void()> didLoad;
    std::function<void(const std::string& error)> didFailWithError;
    std::function<void()> willLogImpression;
    std::function<void()> didClick;

protected:
    AdBase(adsim::Format format, std::string placementId);
    std::shared_ptr<adsim::AdObject> ad_;
    std::string placementId_;
    Handle<SceneObject> registered_;
    friend struct Delivery;
};

class InterstitialAd : public AdBase {
public:
    static std::shared_ptr<InterstitialAd> create(const std::string& placementId);
    // Shows the loaded ad once; false when there was none to show.
    bool show();

    std::function<void()> didClose;
    std::function<void()> activityDestroyed; // the ad's screen went away without a close

    explicit InterstitialAd(const std::string& placementId); // use create()
};

class RewardedVideoAd : public AdBase {
public:
    static std::shared_ptr<RewardedVideoAd> create(const std::string& placementId);
    bool show();

    std::function<void()> didClose;
    std::function<void()> activityDestroyed;
    std::function<void()> didSucceed; // the server validated the reward
    std::function<void()> didFail;    // the server did not validate it, or did not answer

    explicit RewardedVideoAd(const std::string& placementId); // use create()
};

enum class BannerSize { Height50, Height90, Rectangle250 };
enum class BannerPosition { Custom, Top, Bottom };

class BannerAd : public AdBase {
public:
    static std::shared_ptr<BannerAd> create(const std::string& placementId, BannerSize size);
    // Shows the loaded banner at a custom offset (in the SDK's screen units: points from the top
    // left), or at the top or bottom edge. False when no banner has loaded.
    bool show(double x, double y);
    bool show(BannerPosition position);

    BannerSize size() const { return size_; }
    int height() const; // 50, 90 or 250
    BannerPosition position() const { return position_; }
    double x() const { return x_; }
    double y() const { return y_; }

    BannerAd(const std::string& placementId, BannerSize size); // use create()

private:
    BannerSize size_;
    BannerPosition position_ = BannerPosition::Custom;
    double x_ = 0, y_ = 0;
};

} // namespace ws::audience
