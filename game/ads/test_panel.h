#pragma once
// The ad test panel: one button per facade operation, for trying every network and chain on a
// device. Several buttons are kept for networks the game no longer carries and do nothing.
#include "engine/core/object.h"
#include "engine/core/routine.h"

#include <string>

namespace ws {

class Test1 : public Behaviour {
public:
    void admbr();
    void Request_Interstitial();
    void Show_Interstitial() {}
    void Show_cb() {}
    void Show_cb_Rewarded() {}
    void pause_over();
    void Show_Adcolony() {}
    void Show_Banner();
    void Hide_Banner();
    void admob_rewa();
    void Load(std::string namel);
    void iron_banner();
    void iron_inter_load();
    void iron_inter();
    void iron_rewar() {}
    void firewalll();
    void show_kestrel_vid();

    // Waits half a second, then loads the scene; nothing starts it.
    Routine delay(std::string name);
};

// Keeps the way to the test panel out of a shipped build: the main menu's entry is inactive in
// the scene data, and this turns it on at creation when the setting "debug.ad_test_panel" is true.
class AdTestSwitch : public Component {
public:
    Handle<SceneObject> entry;

    void onCreate() override;
};

void registerTest1();

} // namespace ws
