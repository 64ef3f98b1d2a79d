/*
 * Simulates the ad networks with one shared clock, one notice queue and at most one full-screen
 * session. Loads and shows change an ad's state at once but only queue what the game should hear.
 * Each frame the engine module advances the clock, finishes due loads, runs the session's timers,
 * delivers the queue to the ads' sinks and then refreshes the overlay. Callers own the ad objects;
 * the model keeps weak references, except for the ad on screen, which the session holds. install()
 * attaches the module to an engine, and resetForNewRun() returns the shared state to its start.
 */
#include "sdk/ads/ad_model.h"

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/log/log.h"
#include "engine/settings/settings.h"

#include <algorithm>
#include <charconv>

namespace ws::adsim {

namespace {

constexpr const char* kNoFill = "No fill";
constexpr int kNoFillCode = 509;

// Asks has() first so that a setting stored as 0 is kept and only a missing one takes the
// fallback.
double settingFloat(const std::string& key, double fallback) {
    auto& s = Settings::get();
    return s.has(key) ? s.getFloat(key) : fallback;
}

std::string settingString(const std::string& key, const std::string& fallback) {
    auto& s = Settings::get();
    return s.has(key) ? s.getString(key) : fallback;
}

// The module that runs the model at frame step 1 and holds the game's time under a full-screen ad.
class AdSimModule : public EngineModule {
public:
    const char* moduleName() const override { return "ads"; }
    void beginFrame() override {
        // Real time is used because this module holds the game's frame time while an ad is up; on
        // held time the countdown would never finish.
        model().step(Time::realDeltaTime);
        model().deliver();
        // Comes after delivery because a handler may open, hide or dispose an ad, and the overlay
        // should show that in this frame.
        updateOverlay();
        if (auto* audio = AudioModule::get()) {
            bool up = model().session.has_value();
            // Sound is switched only when a session appears or ends, not every frame, so muting
            // done elsewhere in between is not overwritten.
            if (up != mutedByUs_) {
                audio->setMuted(up);
                mutedByUs_ = up;
            }
        }
    }
    bool holdsFrameTime() const override { return model().session.has_value(); }
    // The model is a process-wide static and outlives the engine, so the state tied to this engine
    // is cleared here by hand.
    ~AdSimModule() override {
        destroyOverlay();
        model().installed = false;
    }

private:
    bool mutedByUs_ = false;
};

} // namespace

// ---- names -------------------------------------------------------------------------------------

const char* displayName(Network n) {
    switch (n) {
    case Network::MobileAds: return "AdMob";
    case Network::Mediation: return "ironSource";
    case Network::Audience: return "Audience Network";
    case Network::Video: return "Kestrel Ads";
    }
    return "";
}

// These words form the setting names read by config() and are also what scenarios type, so
// changing one changes both.
const char* key(Network n) {
    switch (n) {
    case Network::MobileAds: return "admob";
    case Network::Mediation: return "ironsource";
    case Network::Audience: return "audience";
    case Network::Video: return "kestrel";
    }
    return "";
}

const char* key(Format f) {
    switch (f) {
    case Format::Banner: return "banner";
    case Format::Interstitial: return "interstitial";
    case Format::Rewarded: return "rewarded";
    case Format::Offerwall: return "offerwall";
    }
    return "";
}

// `out` is written only on success. "fb" is accepted as a second word for the audience network,
// but key() never produces it.
bool parseNetwork(const std::string& word, Network& out) {
    for (Network n : {Network::MobileAds, Network::Mediation, Network::Audience, Network::Video})
        if (word == key(n)) {
            out = n;
            return true;
        }
    if (word == "fb") {
        out = Network::Audience;
        return true;
    }
    return false;
}

bool parseFormat(const std::string& word, Format& out) {
    for (Format f : {Format::Banner, Format::Interstitial, Format::Rewarded, Format::Offerwall})
        if (word == key(f)) {
            out = f;
            return true;
        }
    return false;
}

// ---- configuration -----------------------------------------------------------------------------

SimConfig config(Network n, Format f) {
    SimConfig c;
    // Gives names such as `ads.sim.ironsource.rewarded.latency`. The settings are read afresh on
    // each call, so a change applies from the next load or show.
    const std::string base = std::string("ads.sim.") + key(n) + "." + key(f) + ".";
    c.fill = settingString(base + "fill", "always");
    c.latency = std::max(0.0, settingFloat(base + "latency", 1.0));
    const std::string outcome = settingString(base + "outcome", "completed");
    // An unknown word is logged and leaves the default, Completed, in place.
    if (outcome == "skipped")
        c.outcome = Outcome::Skipped;
    else if (outcome == "failed")
        c.outcome = Outcome::Failed;
    else if (outcome != "completed")
        logError("ads: setting \"{}outcome\" is \"{}\"; expected completed, skipped or failed", base, outcome);
    c.failCode = static_cast<int>(settingFloat(base + "fail_code", 0));
    c.failDescription = settingString(base + "fail_description", "");
    c.rewardAmount = settingFloat(base + "reward_amount", 1);
    c.rewardName = settingString(base + "reward_name", "");
    return c;
}

// ---- the model ---------------------------------------------------------------------------------

namespace {
// A plain bool with a constant initializer has no destructor, so it can still be read after the
// static Model has been destroyed.
bool g_modelAlive = true;
}

Model::~Model() { g_modelAlive = false; }

bool modelAlive() { return g_modelAlive; }

Model& model() {
    static Model m;
    return m;
}

void record(Network n, const std::string& call, std::vector<std::string> args) {
    // Copies the first argument before the vector is moved into the record below.
    std::string first = args.empty() ? std::string() : args.front();
    model().calls.push_back({n, call, std::move(first), Time::frameCount, std::move(args)});
}

const std::vector<CallRecord>& calls() { return model().calls; }
void clearCalls() { model().calls.clear(); }

bool sdksWork() { return Application::isMobile(); }

// The returned pointer is the only owner. If the caller drops it, a load in progress ends without
// a notice. Expired entries are swept here so that the list does not grow without limit.
std::shared_ptr<AdObject> Model::make(Network n, Format f, const std::string& unit) {
    auto ad = std::make_shared<AdObject>();
    ad->network = n;
    ad->format = f;
    ad->unit = unit;
    std::erase_if(objects_, [](auto& w) { return w.expired(); });
    objects_.push_back(ad);
    return ad;
}

// Safe against changes to the object list during a loop, unlike forEachLive: resetForNewRun
// disposes ads while walking this copy, and dispose erases from objects_.
std::vector<std::shared_ptr<AdObject>> Model::liveObjects() const {
    std::vector<std::shared_ptr<AdObject>> out;
    for (auto& w : objects_)
        if (auto p = w.lock(); p && p->state != AdState::Disposed) out.push_back(p);
    return out;
}

void Model::forget(const AdObject* ad) {
    std::erase_if(objects_, [&](auto& w) {
        auto p = w.lock();
        return !p || p.get() == ad;
    });
}

// The shift leaves values from 0 to 16777215, so the result never reaches 1. A fill of "1"
// therefore always succeeds and a fill of "0" never does.
double Model::draw() {
    // 24 bits of the generator, so the same seed gives the same draws on every standard library.
    return static_cast<double>(gen_() >> 8) / 16777216.0;
}

void Model::reseed() { gen_.seed(static_cast<std::mt19937::result_type>(settingFloat("ads.sim.seed", 1))); }

// The forced fill wins over the `ads.simulated_fill` switch, which wins over the format's own
// setting. Only a probability consumes a draw, so the other cases do not shift the random
// sequence.
bool Model::decideFill(AdObject& ad) {
    if (auto it = forcedFill.find({ad.network, ad.format}); it != forcedFill.end()) return it->second;
    auto& s = Settings::get();
    if (s.has("ads.simulated_fill") && !s.getBool("ads.simulated_fill")) return false;
    const std::string fill = config(ad.network, ad.format).fill;
    if (fill == "always") return true;
    if (fill == "never") return false;
    double p = 0;
    auto [end, ec] = std::from_chars(fill.data(), fill.data() + fill.size(), p);
    // The whole string must be a number: "50%" stops at the percent sign and is refused. The
    // negated range test also catches NaN, which would pass a plain `p < 0 || p > 1`.
    if (ec != std::errc() || end != fill.data() + fill.size() || !(p >= 0 && p <= 1)) {
        logError("ads: fill \"{}\" of {} {} is not always, never or a probability from 0 to 1; no fill", fill,
                 key(ad.network), key(ad.format));
        return false;
    }
    return draw() < p;
}

// Calling it again restarts the load, and a Loaded ad goes back to Loading. The fill is decided
// now, but the result comes from step() once the clock reaches readyAt, even with a latency of 0.
void Model::load(const std::shared_ptr<AdObject>& ad) {
    if (!ad || !sdksWork()) return;
    if (ad->state == AdState::Disposed || ad->state == AdState::Showing) return;
    if (ad->singleUse && ad->state == AdState::Used) return;
    ad->state = AdState::Loading;
    ad->willFill = decideFill(*ad);
    ad->readyAt = now + config(ad->network, ad->format).latency;
}

void Model::completeLoad(const std::shared_ptr<AdObject>& ad) {
    if (ad->willFill) {
        ad->state = AdState::Loaded;
        notify(ad, {NoticeKind::Loaded});
    } else {
        ad->state = AdState::Empty;
        notify(ad, {NoticeKind::LoadFailed, kNoFillCode, kNoFill});
    }
}

// A single session is shared by all networks, so a second show is refused while one is open. True
// means the show was accepted, not that it succeeded.
bool Model::show(const std::shared_ptr<AdObject>& ad, const std::string& placement) {
    if (!ad || !sdksWork() || ad->state != AdState::Loaded || session) return false;
    const SimConfig c = config(ad->network, ad->format);
    // A configured failure uses up the loaded ad without opening a session; the game learns of it
    // from the queued notice, which carries the result callback.
    if (c.outcome == Outcome::Failed) {
        ad->state = ad->singleUse ? AdState::Used : AdState::Empty;
        Notice n{NoticeKind::ShowFailed, c.failCode, c.failDescription};
        n.callback = ad->resultCallback;
        notify(ad, std::move(n));
        return true;
    }
    ad->state = AdState::Showing;
    Session s;
    s.ad = ad;
    s.placement = placement;
    s.openedAt = now;
    const bool rewarded = ad->format == Format::Rewarded;
    s.length = rewarded ? std::max(0.0, settingFloat("ads.sim.video_seconds", 6))
                        : std::max(0.0, settingFloat("ads.sim.close_delay", 2));
    s.autoSkip = c.outcome == Outcome::Skipped;
    session = std::move(s);
    // Queued in the order the game should hear them. None arrives inside this call, so the
    // caller's own code finishes first.
    notify(ad, {NoticeKind::Opened});
    if (rewarded) notify(ad, {NoticeKind::Started});
    notify(ad, {NoticeKind::Impression});
    notify(ad, {NoticeKind::ShowSucceeded});
    return true;
}

void Model::setHidden(const std::shared_ptr<AdObject>& ad, bool hidden) {
    if (ad) ad->hidden = hidden;
}

// Ends a running session of this ad without a Closed notice. Notices still queued for the ad are
// dropped by deliver().
void Model::dispose(const std::shared_ptr<AdObject>& ad) {
    if (!ad) return;
    if (session && session->ad == ad) session.reset();
    ad->state = AdState::Disposed;
    ad->sink = nullptr;
    forget(ad.get());
}

// The queue holds the ad weakly, so a pending notice does not keep it alive.
void Model::notify(const std::shared_ptr<AdObject>& ad, Notice n) { queue_.emplace_back(ad, std::move(n)); }

double Model::sessionSecondsLeft() const {
    if (!session) return 0;
    return std::max(0.0, session->openedAt + session->length - now);
}

// For a rewarded ad the `watched` flag decides, not the clock, so Close cannot appear before the
// reward has been queued.
bool Model::closeAvailable() const {
    if (!session) return false;
    if (session->ad->format == Format::Rewarded) return session->watched;
    return sessionSecondsLeft() <= 0;
}

// Requires an open session. It is moved out first, so the model already counts as free when the
// closing notices are queued.
void Model::endSession(bool rewarded) {
    auto s = std::move(*session);
    session.reset();
    auto& ad = s.ad;
    if (ad->state == AdState::Showing) ad->state = ad->singleUse ? AdState::Used : AdState::Empty;
    if (ad->network == Network::Video) {
        Notice n{NoticeKind::Result};
        // 2 means finished and 1 skipped. A rewarded video left early gives 1; an interstitial
        // gives 2 however it ended. The result is queued ahead of Closed.
        n.code = rewarded || ad->format != Format::Rewarded ? 2 : 1;
        n.callback = ad->resultCallback;
        notify(ad, std::move(n));
        ad->resultCallback = nullptr;
    }
    notify(ad, {NoticeKind::Closed});
}

// Leaving a rewarded video early counts as a skip; an interstitial ignores the call until its
// delay has passed.
void Model::closeSession() {
    if (!session) return;
    if (session->ad->format == Format::Rewarded && !session->watched) {
        skipSession();
        return;
    }
    if (!closeAvailable()) return;
    endSession(session->watched);
}

void Model::skipSession() {
    if (!session || session->ad->format != Format::Rewarded || session->watched) return;
    endSession(false);
}

// Ignores the close delay, unlike closeSession. An unwatched rewarded video is first marked
// watched, so endSession receives true.
void Model::finishSession() {
    if (!session) return;
    if (session->ad->format == Format::Rewarded && !session->watched) watchToEnd();
    endSession(session->watched);
}

// Queues ShowFailed alone, with no Closed or Result notice; the result callback travels inside it
// and is then cleared from the ad.
void Model::failSession(int code, const std::string& description) {
    if (!session) return;
    auto s = std::move(*session);
    session.reset();
    auto& ad = s.ad;
    ad->state = ad->singleUse ? AdState::Used : AdState::Empty;
    Notice n{NoticeKind::ShowFailed, code, description};
    n.callback = ad->resultCallback;
    ad->resultCallback = nullptr;
    notify(ad, std::move(n));
}

void Model::clickThrough() {
    // The flag limits a session to one click, however often the button is pressed.
    if (!session || session->clicked) return;
    session->clicked = true;
    notify(session->ad, {NoticeKind::Clicked});
    notify(session->ad, {NoticeKind::LeftApplication});
}

// Reports a complete visit at once, from Opened to Closed. The banner stays Loaded, so it can be
// clicked again.
void Model::clickBanner(const std::shared_ptr<AdObject>& ad) {
    if (!ad || ad->state != AdState::Loaded) return;
    notify(ad, {NoticeKind::Opened});
    notify(ad, {NoticeKind::Clicked});
    notify(ad, {NoticeKind::LeftApplication});
    notify(ad, {NoticeKind::Closed});
}

// Needs an open session and leaves it open: the player or a timer still has to close it. Callers
// check `watched` first, which keeps the reward to one per show.
void Model::watchToEnd() {
    auto& s = *session;
    s.watched = true;
    const SimConfig c = config(s.ad->network, s.ad->format);
    notify(s.ad, {NoticeKind::Ended});
    Notice r{NoticeKind::Rewarded};
    r.amount = c.rewardAmount;
    r.name = c.rewardName;
    r.text = s.placement;
    notify(s.ad, std::move(r));
    notify(s.ad, {NoticeKind::ServerValidated});
}

void Model::step(double realDt) {
    now += realDt;
    // A completed load only changes the object's state and queues its notice.
    forEachLive([&](const std::shared_ptr<AdObject>& ad) {
        // The margin absorbs rounding in the summed clock: ten steps of 0.1 add up to
        // 0.9999999999999999, which would otherwise miss a load due at 1.
        if (ad->state == AdState::Loading && now + 1e-9 >= ad->readyAt) completeLoad(ad);
    });
    // Runs after finished loads are marked, so both hooks see this frame's states.
    tickMediation();
    tickVideoAds();
    if (!session) return;
    auto& s = *session;
    const bool rewarded = s.ad->format == Format::Rewarded;
    if (rewarded && !s.watched && now + 1e-9 >= s.openedAt + s.length) watchToEnd();
    // A 6-second rewarded video is skipped after 1 second. One lasting 0.5 seconds has just been
    // marked watched above, so it is closed instead. An interstitial with a 2-second delay is
    // tried from 1 second on but closes at 2.
    if (s.autoSkip && now + 1e-9 >= s.openedAt + std::min(1.0, s.length)) {
        if (rewarded && !s.watched)
            skipSession();
        else if (closeAvailable())
            closeSession();
        return;
    }
    if (Settings::get().has("ads.sim.auto_close") && Settings::get().getBool("ads.sim.auto_close") &&
        closeAvailable())
        closeSession();
}

void Model::deliver() {
    if (queue_.empty()) return;
    // The batch is taken out first because handlers may queue more. Those notices wait for the
    // next pass, which keeps the loop finite and its iterators valid.
    auto batch = std::move(queue_);
    queue_.clear();
    for (auto& [weak, notice] : batch) {
        auto ad = weak.lock();
        // The locked pointer keeps the ad alive while its sink runs. The state is checked for each
        // notice because an earlier one in the batch may have disposed the ad.
        if (!ad || ad->state == AdState::Disposed || !ad->sink) continue;
        ++queueDelivered;
        ad->sink(notice);
    }
}

// ---- set-up ------------------------------------------------------------------------------------

void resetForNewRun() {
    auto& m = model();
    m.session.reset();
    m.calls.clear();
    m.forcedFill.clear();
    m.lastVideoCallback = nullptr;
    m.now = 0;
    m.clearQueue();
    resetMobileAds();
    resetMediation();
    resetAudience();
    resetVideoAds();
    // Runs after the network resets, so objects those resets made or kept are disposed too.
    for (auto& ad : m.liveObjects()) m.dispose(ad);
    // Restarting the generator makes each run with the same seed draw the same fills.
    m.reseed();
}

void install(Engine& engine) {
    // A second call for the same engine changes nothing, so a running clock and session are not
    // reset.
    if (engine.module<AdSimModule>()) return;
    engine.addModule(std::make_unique<AdSimModule>());
    model().installed = true;
    model().now = 0;
    // An ad left open by an earlier engine of the process must not hold this one's time.
    model().session.reset();
    buildOverlay();
}

bool fullScreenAdUp() { return model().session.has_value(); }

} // namespace ws::adsim
