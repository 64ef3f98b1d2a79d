#pragma once
// The video network's SDK layer. It starts itself at boot from its own configuration (the game id
// setting ads.kestrel_game_id) on the phone profiles and then keeps its placements loaded: each is
// ready after a load latency, and loads again after every show. Readiness is asked per placement;
// a show plays the video on the overlay and reports its result through the options' callback.
#include "sdk/ads/ad_sim.h"

#include <functional>
#include <string>

namespace ws::videoads {

enum class ShowResult { Failed = 0, Skipped = 1, Finished = 2 };

struct ShowOptions {
    std::function<void(ShowResult result)> resultCallback;
};

// The placements the game's configuration knows; the default one is shown when none is named.
inline constexpr const char* kDefaultPlacement = "video";
inline constexpr const char* kRewardedPlacement = "rewardedVideo";

class VideoAds {
public:
    static bool isInitialized();
    static const std::string& gameId();

    static bool isReady(); // the default placement
    static bool isReady(const std::string& placementId);

    // A show of a placement that is not ready does nothing (no callback).
    static void show();
    static void show(const std::string& placementId);
    static void show(const std::string& placementId, const ShowOptions& options);
};

} // namespace ws::videoads
