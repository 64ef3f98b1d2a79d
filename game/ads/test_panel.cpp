/*
 * Forwards each panel button to one call of the ad facade or the scene loader, and reveals the
 * panel's menu entry when a setting allows it. The forwarding methods keep no state and return
 * nothing, so a button learns nothing of whether an ad was shown. Registration ties each operation
 * to a name string, including the empty ones defined in the header.
 */
#include "game/ads/test_panel.h"

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/settings/settings.h"
#include "game/ads/ad_network.h"

namespace ws {

void Test1::admbr() { AdNetwork::Show_Rewarded_Ads_All_Option_2(); }
void Test1::Request_Interstitial() { AdNetwork::PreLoad_AdMobInterstitial(); }
void Test1::pause_over() { AdNetwork::Game_Over_Pause_Ads(); }
void Test1::Show_Banner() { AdNetwork::showAdMob(); }
void Test1::Hide_Banner() { AdNetwork::hideAdmob(); }
void Test1::admob_rewa() { AdNetwork::Admob_Rewarded_Show_Video(); }
void Test1::Load(std::string namel) { loadScene(namel); }
void Test1::iron_banner() { AdNetwork::IronSource_Banner_Load(); }
void Test1::iron_inter_load() { AdNetwork::IronSource_Interstitial_Load(); }
void Test1::iron_inter() { AdNetwork::IronSource_Interstitial_Show(); }
void Test1::firewalll() { AdNetwork::IronSource_FireWall_Show(); }
void Test1::show_kestrel_vid() { AdNetwork::Kestrel_Ad_Show(); }

// The name is taken by value because the coroutine keeps its own copy across the wait; a reference
// could outlive the caller's string.
Routine Test1::delay(std::string name) {
    co_await waitSeconds(0.5);
    loadScene(name);
}

void AdTestSwitch::onCreate() {
    auto& settings = Settings::get();
    // Settings not loaded (a bare test engine) read as off.
    if (!settings.has("debug.ad_test_panel") || !settings.getBool("debug.ad_test_panel")) return;
    // Only ever switches the entry on. With the setting off, the entry keeps whatever state the
    // scene gave it, so it must be inactive there.
    if (auto* e = entry.get()) e->setActive(true);
}

// The strings are separate from the C++ identifiers, so renaming a method does not rename its
// operation.
void registerTest1() {
    types()
        .add<Test1>("Test1")
        .op("admbr", &Test1::admbr)
        .op("Request_Interstitial", &Test1::Request_Interstitial)
        .op("Show_Interstitial", &Test1::Show_Interstitial)
        .op("Show_cb", &Test1::Show_cb)
        .op("Show_cb_Rewarded", &Test1::Show_cb_Rewarded)
        .op("pause_over", &Test1::pause_over)
        .op("Show_Adcolony", &Test1::Show_Adcolony)
        .op("Show_Banner", &Test1::Show_Banner)
        .op("Hide_Banner", &Test1::Hide_Banner)
        .op("admob_rewa", &Test1::admob_rewa)
        .op("Load", &Test1::Load)
        .op("iron_banner", &Test1::iron_banner)
        .op("iron_inter_load", &Test1::iron_inter_load)
        .op("iron_inter", &Test1::iron_inter)
        .op("iron_rewar", &Test1::iron_rewar)
        .op("firewalll", &Test1::firewalll)
        .op("show_kestrel_vid", &Test1::show_kestrel_vid);
    types().add<AdTestSwitch>("AdTestSwitch").field("entry", &AdTestSwitch::entry);
}

} // namespace ws
