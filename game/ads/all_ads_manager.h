#pragma once
// The per-scene ad switchboard: its switches decide which ads a scene shows or preloads when it
// starts. It is also the game's one listener of the reward announcement.
#include "engine/core/object.h"

#include <string>

namespace ws {

class Text;

class All_Ads_Manager : public Behaviour {
public:
    bool show_Banner = false;
    bool hide_Banner = false;
    bool is_Rewarded_Add = false;
    bool preload_Admob_Interstitial = false;
    bool preload_Iron_Interstitial = false;
    bool preload_fb_Interstitial = false;
    bool preload_fb_Rewarded = false;
    bool show_Pause_Gameover_Add = false;
    Handle<Text> reward_val; // carried by the scene, not read
    int Rewarded_video_type = 0;
    int i = 0; // carried by the scene, not read

    void onStart() override;
    void onDisable() override;

    void Play_Rewarded_Videos(int reward_type);
    void Recieve_Rewarded_Announcements(int val, std::string name);
};

void registerAllAdsManager();

} // namespace ws
