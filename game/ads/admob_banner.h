#pragma once
// The game's one AdMob banner: full width, pinned to the top, on an object of its own that
// survives scene loads. The facade's showAdMob / hideAdmob are its only callers.
#include "engine/core/object.h"

#include <memory>

namespace ws {

namespace admob {
class BannerView;
}

class AdmobBanner : public Behaviour {
public:
    // The controller, made (and its first load sent) on first use. Null only without an engine.
    static AdmobBanner* instance();

    void InstentiateBanner();
    void show();
    void hide();

    void onCreate() override;

    static inline Handle<AdmobBanner> _instance;
    std::shared_ptr<admob::BannerView> bannerView;
    bool adLoaded = false;
};

void registerAdmobBanner();

} // namespace ws
