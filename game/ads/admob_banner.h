#pragma once
// The game's one AdMob banner: full width, pinned to the top, on an object of its own that
// survives scene loads. The facade's showAdMob / hideAdmob are its only callers.
#include "engine/core/object.h"

#include <memory>

namespace ws {

namespace mobileads {
class AdRequest;
class BannerView;
struct LoadError;
} // namespace mobileads

class AdmobBanner : public Behaviour {
public:
    // The controller, made (and its first load sent) on first use. Null only without an engine.
    static AdmobBanner* instance();

    void InstentiateBanner();
    // Both make the banner view first on a controller that a scene brought in without one.
    void show();
    void hide();

    void HandleAdLoaded();
    void HandleAdFailedToLoad(const mobileads::LoadError& args);
    void HandleAdOpened();
    void HandleAdClosing();
    void HandleAdClosed();
    void HandleAdLeftApplication();

    void onCreate() override;

    static inline Handle<AdmobBanner> _instance;
    std::shared_ptr<mobileads::BannerView> bannerView;
    bool adLoaded = false;

private:
    static mobileads::AdRequest request();
};

void registerAdmobBanner();

} // namespace ws
