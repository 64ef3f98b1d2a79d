#pragma once
// The boot screen: normal game speed, the ad networks started, the screen kept awake, and the
// main menu 3 s later.
#include "engine/core/object.h"
#include "engine/core/routine.h"

#include <memory>
#include <string>

namespace ws {

class Prefab;

class Loading : public Behaviour {
public:
    Handle<SceneObject> AdmobBanner_;
    Handle<SceneObject> AdmobInterstitial_;
    std::shared_ptr<Prefab> Iron_Source_Manager_; // the mediation SDK's event listener
    Handle<SceneObject> fb_banner;
    Handle<SceneObject> fb_intertsitial;
    Handle<SceneObject> fb_rewarded;
    std::string SceneName;

    static constexpr double kBootDelay = 3.0;

    void onCreate() override;
    void onStart() override;

    void loadMenuLevel();

private:
    Routine bootTimer();
};

void registerLoading();

} // namespace ws
