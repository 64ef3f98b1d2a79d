#pragma once
// The game's AdMob interstitial, on an object of its own that survives scene loads. A show with
// nothing loaded hands the request on to the backfill that the caller's option names.
#include "engine/core/object.h"

#include <memory>

namespace ws {

namespace mobileads {
class AdRequest;
class InterstitialAd;
struct LoadError;
} // namespace mobileads

class AdmobInterstitial : public Behaviour {
public:
    // The controller, made (with its interstitial object) on first use. Null only without an engine.
    static AdmobInterstitial* instance();

    void instantiateInterstitital();
    // The operations below make the interstitial object first on a controller that a scene
    // brought in without one.
    void PreLoad_Interstitial();
    void show(int opt_value);
    void show_simple();
    void PreLoad_Interstitial_IOS_Only();
    void requestInterstitial();
    static mobileads::AdRequest createAdRequest();

    void HandleAdLoaded();
    void HandleAdFailedToLoad(const mobileads::LoadError& args);
    void HandleAdOpened();
    void HandleAdClosed();
    void HandleAdLeftApplication();

    void onCreate() override;

    static inline Handle<AdmobInterstitial> _instance;
    std::shared_ptr<mobileads::InterstitialAd> interstitial;

private:
    void ensureInterstitial();
    void subscribeCallbacks();
    bool loaded() const;
};

// The older interstitial component: its own interstitial object; nothing in the game calls it,
// scenes may bind its two operations.
class Admob_ : public Behaviour {
public:
    void RequestInterstitial();
    void ShowInterstitial();

    std::shared_ptr<mobileads::InterstitialAd> interstitial;
};

void registerAdmobInterstitial();

} // namespace ws
