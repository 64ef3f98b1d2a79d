#pragma once
// What the four ad network layers share: their event type, the record of the calls the game made,
// and the one simulation model that stands behind them all.
//
// Every network answers from the same model: a request fills or not (always, never, or a seeded
// draw), after a load latency in real seconds; a full-screen show opens the test-ad overlay and
// ends completed, skipped or failed. The networks only work on the phone profiles; on the desktop
// every query answers "nothing ready" and no event is ever raised.
//
// Events are queued when they happen and delivered, in the order they happened, at frame step 1
// (before any start or update), never inside the call that caused them. A handler that calls
// back into an SDK therefore only queues more events, for the next frame.
//
// Settings: [ads.sim] and its per-network tables in assets/settings.toml.
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ws {
class Engine;
class SceneObject;
} // namespace ws

namespace ws::adsim {

enum class Network { MobileAds, Mediation, Audience, Video };
enum class Format { Banner, Interstitial, Rewarded, Offerwall };

// "AdMob", "ironSource", "Audience Network", "Kestrel Ads": what the test ads are labelled with.
const char* displayName(Network n);
// "admob", "ironsource", "audience", "kestrel": the word in settings and scenario commands.
const char* key(Network n);
// "banner", "interstitial", "rewarded", "offerwall".
const char* key(Format f);
bool parseNetwork(const std::string& word, Network& out); // also "fb" for the audience network
bool parseFormat(const std::string& word, Format& out);

// A multicast SDK event. Handlers run in subscription order; a handler added twice runs twice.
// A handler may subscribe or unsubscribe during delivery: the change counts from the next event.
template <class... Args>
class AdEvent {
public:
    using Handler = std::function<void(Args...)>;
    // Returns an id for unsubscribe.
    int subscribe(Handler h) {
        handlers_.emplace_back(++lastId_, std::move(h));
        return lastId_;
    }
    void unsubscribe(int id) {
        for (auto it = handlers_.begin(); it != handlers_.end(); ++it)
            if (it->first == id) {
                handlers_.erase(it);
                return;
            }
    }
    void clear() { handlers_.clear(); }
    size_t size() const { return handlers_.size(); }
    bool empty() const { return handlers_.empty(); }
    // The SDK side's delivery; the game never raises SDK events.
    void raise(Args... args) const {
        auto list = handlers_;
        for (auto& h : list)
            if (h.second) h.second(args...);
    }

private:
    std::vector<std::pair<int, Handler>> handlers_;
    int lastId_ = 0;
};

// One call the game made on an SDK: network, the call's name (the SDK operation, e.g.
// "showRewardedVideo") and its argument as text ("" when it has none), and the frame it came in.
// `args` holds every argument (an ad request adds "testDevice=ID" and "keyword=WORD" parts);
// `arg` is the first of them.
struct CallRecord {
    Network network;
    std::string call;
    std::string arg;
    long long frame = 0;
    std::vector<std::string> args;
};
// Every call since the start of the run (or the last clearCalls), oldest first.
const std::vector<CallRecord>& calls();
void clearCalls();

// True on the phone profiles: the SDKs work only there.
bool sdksWork();

// Installs the model into an engine: its delivery at frame step 1, the clock, and the overlay
// canvas (in both window and headless modes). Call once per engine after the engine's modules.
void install(Engine& engine);
// Registers the SDK-side component types (the mediation event listener, the overlay's widgets)
// and the scenario commands `ad`, `expect ad` and `expect noad`.
void registerTypes();
// Back to a fresh run: no ads, no objects, no subscribers, no queued events, no calls recorded,
// generator reseeded from the settings. Tests call it between cases; the runner before a scenario.
void resetForNewRun();

// ---- the test-ad overlay ---------------------------------------------------------------------

// A full-screen ad (interstitial, rewarded video, offerwall) is on screen: the game gets no frame
// time and game sounds are muted until it closes.
bool fullScreenAdUp();
// What is on screen, for tests and tools: network, format, placement of the full-screen ad.
struct OverlayState {
    bool fullScreen = false;
    Network network = Network::MobileAds;
    Format format = Format::Interstitial;
    std::string placement;
    double secondsLeft = 0;  // countdown: to the Close button, or to the end of the video
    bool closeShown = false; // Close is on screen and can be pressed
    bool skipShown = false;  // rewarded videos: Skip
    bool watched = false;    // rewarded videos: played to the end (the reward was granted)
    int banners = 0;         // banner strips on screen
};
OverlayState overlay();
// The overlay's buttons as the player sees them (nullptr when not on screen); the autoplay demo
// presses Close through the UI as a player would.
SceneObject* closeButton();
SceneObject* skipButton();
SceneObject* clickThroughButton();

// ---- driving the model (the `ad` scenario command, and tests) -------------------------------

// Forces a state or raises an event, as `ad NETWORK FORMAT STATE [ARGS]` does. The states are
// listed with the command in docs/DESIGN-NOTES.md. Returns false with the reason on bad input.
bool drive(const std::string& network, const std::string& format, const std::string& state,
           const std::vector<std::string>& args, std::string& why);

} // namespace ws::adsim
