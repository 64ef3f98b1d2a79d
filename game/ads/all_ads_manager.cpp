#include "game/ads/all_ads_manager.h"

#include "engine/core/registry.h"
#include "engine/log/log.h"
#include "engine/ui/text.h"
#include "game/ads/ad_network.h"

namespace ws {

namespace {
Rewarded_video_delegate listener(All_Ads_Manager& self) {
    return Rewarded_video_delegate::bind<&All_Ads_Manager::Recieve_Rewarded_Announcements>(self);
}
} // namespace

void All_Ads_Manager::onStart() {
    // The order is fixed: with both banner switches on, the banner is shown and then hidden.
    if (show_Banner) AdNetwork::showAdMob();
    if (hide_Banner) AdNetwork::hideAdmob();
    if (preload_Admob_Interstitial) AdNetwork::PreLoad_AdMobInterstitial();
    if (show_Pause_Gameover_Add) AdNetwork::Game_Over_Pause_Ads_opt_3();
    if (is_Rewarded_Add) AdNetwork::Rewarded_ad_Announcements += listener(*this);
    if (preload_Iron_Interstitial) AdNetwork::IronSource_Interstitial_Load();
    if (preload_fb_Interstitial) AdNetwork::fb_LoadInterstitial();
    if (preload_fb_Rewarded) AdNetwork::fb_LoadRewardedVideo();
}

// Subscribed once, at start; every disable unsubscribes, so a switchboard enabled again stays
// silent and one that leaves with its scene leaves the list.
void All_Ads_Manager::onDisable() {
    if (is_Rewarded_Add) AdNetwork::Rewarded_ad_Announcements -= listener(*this);
}

void All_Ads_Manager::Play_Rewarded_Videos(int reward_type) {
    Log::info("Play_Rewarded_Videos ");
    AdNetwork::Show_Rewarded_Ads_All_Option_2();
    Rewarded_video_type = reward_type;
}

// A reward carries no game effect.
void All_Ads_Manager::Recieve_Rewarded_Announcements(int, std::string) {}

void registerAllAdsManager() {
    types()
        .add<All_Ads_Manager>("All_Ads_Manager")
        .field("show_Banner", &All_Ads_Manager::show_Banner)
        .field("hide_Banner", &All_Ads_Manager::hide_Banner)
        .field("is_Rewarded_Add", &All_Ads_Manager::is_Rewarded_Add)
        .field("preload_Admob_Interstitial", &All_Ads_Manager::preload_Admob_Interstitial)
        .field("preload_Iron_Interstitial", &All_Ads_Manager::preload_Iron_Interstitial)
        .field("preload_fb_Interstitial", &All_Ads_Manager::preload_fb_Interstitial)
        .field("preload_fb_Rewarded", &All_Ads_Manager::preload_fb_Rewarded)
        .field("show_Pause_Gameover_Add", &All_Ads_Manager::show_Pause_Gameover_Add)
        .field("reward_val", &All_Ads_Manager::reward_val)
        .field("Rewarded_video_type", &All_Ads_Manager::Rewarded_video_type)
        .field("i", &All_Ads_Manager::i)
        .op("Play_Rewarded_Videos", &All_Ads_Manager::Play_Rewarded_Videos);
}

} // namespace ws
