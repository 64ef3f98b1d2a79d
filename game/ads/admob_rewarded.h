#pragma once
// A stand-alone mobile-ads rewarded-video controller, on an object of its own that survives scene
// loads. Its callbacks only log: it neither announces rewards nor requests the next video. The
// rewarded-video service is one per process, so a video the facade requested reaches these
// callbacks too once the controller exists.
#include "engine/core/object.h"

#include <string>

namespace ws {

namespace mobileads {
class RewardedVideoService;
struct LoadError;
struct Reward;
} // namespace mobileads

class Admob_Rewarded : public Behaviour {
public:
    // The controller, made (and the SDK started) on first use. Null only without an engine.
    static Admob_Rewarded* instance();

    void instantiate_rewarded_admob();
    void Admob_Rewarded_Events();
    void RequestRewardBasedVideo();
    void Show_Admob_Rewarded();

    void HandleRewardBasedVideoLoaded();
    void HandleRewardBasedVideoFailedToLoad(const mobileads::LoadError& args);
    void HandleRewardBasedVideoOpened();
    void HandleRewardBasedVideoStarted();
    void HandleRewardBasedVideoRewarded(const mobileads::Reward& args);
    void HandleRewardBasedVideoClosed();
    void HandleRewardBasedVideoLeftApplication();

    void onCreate() override;
    void onDestroy() override;

    static inline Handle<Admob_Rewarded> _instance;
    mobileads::RewardedVideoService* rewardBasedVideo = nullptr;

private:
    int subscriptions_[7] = {}; // the service's handler ids, in Admob_Rewarded_Events order
    bool subscribed_ = false;
};

void registerAdmobRewarded();

} // namespace ws
