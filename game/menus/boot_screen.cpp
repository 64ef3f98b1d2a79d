#include "game/menus/boot_screen.h"

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/platform/platform_services.h"
#include "engine/scene/scene_loader.h"
#include "game/ads/ad_network.h"
#include "game/play/catalogue.h"

namespace ws {

void Loading::onCreate() {
    Time::timeScale = 1; // a paused level may have left it at 0
    AdNetwork::loadAdNetwork();
    // The mediation SDK delivers its callbacks through this object, in whatever scene is running:
    // it outlives the boot screen. Only phones start the network.
    if (Iron_Source_Manager_ && Application::isMobile())
        if (SceneObject* listener = Iron_Source_Manager_->instantiate())
            SceneObject::dontDestroyOnLoad(*listener);
}

void Loading::onStart() {
    startRoutine(bootTimer());
    Screen::setSleepTimeout(Screen::NeverSleep);
}

Routine Loading::bootTimer() {
    co_await waitSeconds(kBootDelay);
    loadMenuLevel();
}

void Loading::loadMenuLevel() { loadScene(SceneName); }

void registerLoading() {
    types()
        .add<Loading>("Loading")
        .field("AdmobBanner_", &Loading::AdmobBanner_)
        .field("AdmobInterstitial_", &Loading::AdmobInterstitial_)
        .field("Iron_Source_Manager_", &Loading::Iron_Source_Manager_)
        .field("fb_banner", &Loading::fb_banner)
        .field("fb_intertsitial", &Loading::fb_intertsitial)
        .field("fb_rewarded", &Loading::fb_rewarded)
        .field("SceneName", &Loading::SceneName)
        .op("loadMenuLevel", &Loading::loadMenuLevel);
}

} // namespace ws
