#pragma once
// Inside the ad SDK layers: the one simulation model the four networks share. Not for game code.
#include "sdk/ads/ad_sim.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace ws::adsim {

enum class AdState { Empty, Loading, Loaded, Showing, Used, Disposed };

// What an ad object reports; each network maps these to its own events.
enum class NoticeKind {
    Loaded,
    LoadFailed,
    Opened,
    Started,
    Impression,
    Clicked,
    LeftApplication,
    Rewarded,
    Ended,
    Closed,
    ShowSucceeded,
    ShowFailed,
    Availability,
    ActivityDestroyed,
    ServerValidated,
    ServerRejected,
    Result, // the video network's show result
};

struct Notice {
    Notice(NoticeKind k, int c = 0, std::string t = {}) : kind(k), code(c), text(std::move(t)) {}
    NoticeKind kind;
    int code = 0;
    std::string text; // error message or description
    double amount = 0;
    std::string name;                  // reward type or name; placement for a reward
    bool flag = false;                 // availability
    std::function<void(int)> callback; // the video network's result callback
};

enum class Outcome { Completed, Skipped, Failed };

struct AdObject {
    Network network = Network::MobileAds;
    Format format = Format::Interstitial;
    std::string unit; // ad unit id or placement id
    AdState state = AdState::Empty;
    bool singleUse = false; // used objects never load again
    double readyAt = 0;     // when the running load ends (model clock)
    bool willFill = false;  // decided when the load starts
    // Banners: on screen when loaded and not hidden.
    bool hidden = false;
    int bannerPlace = 0; // 0 top, 1 bottom, 2 custom offset
    double bannerX = 0, bannerY = 0;
    float bannerWidth = 0; // 0: full width
    float bannerHeight = 50;
    // Delivery of a notice to the network's events; empty drops it.
    std::function<void(const Notice&)> sink;
    // The video network: the result callback of the show in progress.
    std::function<void(int result)> resultCallback;
};

// What a network/format is configured to do, read from the settings at each use.
struct SimConfig {
    std::string fill = "always";
    double latency = 1.0;
    Outcome outcome = Outcome::Completed;
    int failCode = 0;
    std::string failDescription;
    double rewardAmount = 1;
    std::string rewardName;
};
SimConfig config(Network n, Format f);

class Model {
public:
    ~Model();
    // Clock in real seconds: runs while the game's frame time is held by a full-screen ad.
    double now = 0;

    std::shared_ptr<AdObject> make(Network n, Format f, const std::string& unit);
    // Starts a load; the result is queued when the latency has passed.
    void load(const std::shared_ptr<AdObject>& ad);
    // Opens a full-screen show of a loaded ad; false (nothing happens) when it is not loaded.
    bool show(const std::shared_ptr<AdObject>& ad, const std::string& placement);
    // Banner visibility.
    void setHidden(const std::shared_ptr<AdObject>& ad, bool hidden);
    void dispose(const std::shared_ptr<AdObject>& ad);

    void notify(const std::shared_ptr<AdObject>& ad, Notice n);
    // Frame step 1: the clock, finished loads, the session's own timers, then delivery.
    void step(double realDt);
    void deliver();
    void clearQueue() { queue_.clear(); }
    size_t queued() const { return queue_.size(); }

    // The full-screen session on the overlay.
    struct Session {
        std::shared_ptr<AdObject> ad;
        std::string placement;
        double openedAt = 0;
        double length = 0;     // rewarded: the video's length; interstitial: the Close delay
        bool watched = false;  // rewarded: played to its end
        bool autoSkip = false; // the configured player skips
        bool clicked = false;
    };
    std::optional<Session> session;
    double sessionSecondsLeft() const;
    bool closeAvailable() const;
    // The player's actions on the session.
    void closeSession();
    void skipSession();
    void clickThrough();
    void clickBanner(const std::shared_ptr<AdObject>& ad);
    // Ends the session as the `ad` command asks.
    void finishSession();
    void failSession(int code, const std::string& description);

    std::vector<std::shared_ptr<AdObject>> liveObjects() const;
    // Calls `f` with each live object in the order liveObjects() gives, without making the list;
    // `f` must not make or forget objects.
    template <class F>
    void forEachLive(F&& f) const {
        for (auto& w : objects_)
            if (auto p = w.lock(); p && p->state != AdState::Disposed) f(p);
    }
    void forget(const AdObject* ad);

    // A draw of the seeded generator in [0, 1).
    double draw();
    void reseed();

    // Fill forced by the `ad` command per network and format; sticks until the next forcing.
    std::map<std::pair<Network, Format>, bool> forcedFill;
    // The video network's last result callback, for results raised with no show on screen.
    std::function<void(int)> lastVideoCallback;

    std::vector<CallRecord> calls;
    bool installed = false;
    long long queueDelivered = 0;

private:
    bool decideFill(AdObject& ad);
    void completeLoad(const std::shared_ptr<AdObject>& ad);
    void endSession(bool rewarded);
    void watchToEnd();
    std::vector<std::weak_ptr<AdObject>> objects_;
    std::deque<std::pair<std::weak_ptr<AdObject>, Notice>> queue_;
    std::mt19937 gen_{1};
};

Model& model();
// False once the model is gone at process exit: objects the game still holds then (class-wide
// controllers, the rewarded service) must not reach for it.
bool modelAlive();
void record(Network n, const std::string& call, std::vector<std::string> args = {});

// Per-network hooks the model calls at a fresh run and after each delivery pass.
void resetMobileAds();
void resetMediation();
void resetAudience();
void resetVideoAds();
// The mediation SDK's own rewarded-video loading and the video network's placements, kept going
// by the model's step.
void tickMediation();
void tickVideoAds();

// The overlay (sdk/ads/ad_overlay.cpp).
void buildOverlay();
void updateOverlay();
void destroyOverlay();

} // namespace ws::adsim
