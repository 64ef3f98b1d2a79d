/*
 * Records the game's custom events in a queue file and uploads them in batches. customEvent notes
 * the event in memory and hands it to the module, which encodes it, pushes it and trims the queue
 * to its cap. Each frame beginFrame either polls the request in flight or, once the wait is over,
 * posts the oldest events; finishBatch then removes them or sets the retry delay. One request at
 * most is open, and batchSeqs_ ties its answer to the queued rows. printQueue reads the same file
 * on its own, without the module.
 */
#include "sdk/analytics/analytics.h"

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/log/log.h"
#include "engine/net/http.h"
#include "engine/settings/settings.h"
#include "sdk/analytics/event_queue.h"

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <random>

namespace ws::analytics {

namespace {

constexpr const char* kQueueFile = "analytics.sqlite3";

struct Config {
    bool enabled = true;
    std::string endpoint;
    int batchSize = 50;
    std::int64_t queueCap = 10000;
    double sendInterval = 5;
    double retryBase = 2;
    double retryMax = 300;
    std::size_t maxAnswerBytes = 64 * 1024;
};

Config readConfig() {
    Config c;
    auto& st = Settings::get();
    // A bare test engine has no settings loaded: the defaults above apply.
    if (st.has("analytics.enabled")) c.enabled = st.getBool("analytics.enabled");
    if (st.has("analytics.endpoint")) c.endpoint = st.getString("analytics.endpoint");
    // Kept within 1 to 10000, so a setting of 0 still sends one event at a time.
    if (st.has("analytics.batch_size")) c.batchSize = std::clamp(st.getInt("analytics.batch_size"), 1, 10000);
    if (st.has("analytics.queue_cap")) c.queueCap = std::max(1, st.getInt("analytics.queue_cap"));
    if (st.has("analytics.send_interval"))
        c.sendInterval = std::max(0.0, st.getFloat("analytics.send_interval"));
    if (st.has("analytics.retry_base")) c.retryBase = std::max(0.01, st.getFloat("analytics.retry_base"));
    // Comes after retry_base because its lower limit is that value: base 2 with a maximum of 1
    // gives a maximum of 2.
    if (st.has("analytics.retry_max")) c.retryMax = std::max(c.retryBase, st.getFloat("analytics.retry_max"));
    return c;
}

std::string utcNow() {
    using namespace std::chrono;
    auto now = system_clock::now();
    // strftime has no milliseconds, so they are taken from the same clock reading and added by
    // hand. The result is always 24 characters, such as 2024-01-02T03:04:05.007Z, which fits the
    // time column of printQueue.
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    return fmt::format("{}.{:03}Z", buf, ms);
}

std::string newLaunchId() {
    std::random_device rd;
    // Four 32-bit random numbers, each padded to eight hex digits, give 32 characters. Padding
    // keeps the length fixed when a number is small.
    return fmt::format("{:08x}{:08x}{:08x}{:08x}", rd(), rd(), rd(), rd());
}

nlohmann::json toJson(const Value& v) {
    return std::visit(
        [](const auto& x) -> nlohmann::json {
            using T = std::decay_t<decltype(x)>;
            // The platform is stored as its plain name, so a reader of the JSON cannot tell it
            // from a string value.
            if constexpr (std::is_same_v<T, PlatformId>)
                return x.name;
            else if constexpr (std::is_same_v<T, float>)
                return std::isfinite(x) ? nlohmann::json(x) : nlohmann::json();
            else
                return x;
        },
        v);
}

std::vector<SentEvent>& sent() {
    static std::vector<SentEvent> s;
    return s;
}

class AnalyticsModule;
// The module built last. customEvent reaches the service through it, without needing the engine.
AnalyticsModule* g_service = nullptr;

// Owns the queue and the upload. Uploads run one batch at a time: the next batch starts when the
// last one was answered; a failure waits retryBase × 2^(failures − 1) seconds, at most retryMax.
class AnalyticsModule : public EngineModule {
public:
    AnalyticsModule() : launch_(newLaunchId()) {
        g_service = this;
        refresh();
    }
    ~AnalyticsModule() override {
        // Cleared only if it still points here, so destroying an older module does not unhook a
        // newer one.
        if (g_service == this) g_service = nullptr;
    }
    const char* moduleName() const override { return "analytics"; }
    // Settings are read again at every scene load, so a scenario's `set` takes effect there.
    void sceneLoaded(Scene&) override { refresh(); }

    void refresh() { config_ = readConfig(); }

    // The queue file is made when the first event arrives, not for a run that sends none.
    void openQueue() {
        // Returning before the flag is set lets a later call try again once analytics is enabled
        // or the data path is known.
        if (queueTried_ || !config_.enabled || Application::dataPath.empty()) return;
        // Set before opening, so a file that cannot be opened is tried and logged once, not at
        // every event and frame.
        queueTried_ = true;
        std::string why;
        std::filesystem::path file = Application::dataPath / kQueueFile;
        // An open can succeed and still fill in why; that case is logged as damage and the queue
        // is used.
        if (!queue_.open(file, why))
            logError("analytics: cannot open the event queue {}: {}", file.string(), why);
        else if (!why.empty())
            logError("analytics: the event queue {} was damaged: {}", file.string(), why);
    }

    const Config& config() const { return config_; }

    bool store(const std::string& name, const Params& params) {
        openQueue();
        if (!queue_.isOpen()) return false;
        QueuedEvent e{0, utcNow(), launch_, WS_VERSION, name, encodeParams(params)};
        std::string why;
        if (!queue_.push(e, why)) {
            logError("analytics: cannot queue \"{}\": {}", name, why);
            return false;
        }
        // Trimming follows the push, so the new event counts towards the cap: with a cap of 10000,
        // the 10001st event pushes out the oldest.
        if (std::int64_t dropped = queue_.trimTo(config_.queueCap); dropped > 0 && !warnedFull_) {
            warnedFull_ = true; // once a run: a full queue stays full while the server is away
            logError("analytics: the event queue is full ({} events); the oldest are dropped",
                     config_.queueCap);
        }
        return true;
    }

    void beginFrame() override {
        if (!config_.enabled || config_.endpoint.empty()) return;
        openQueue(); // events queued by an earlier run go out too
        if (!queue_.isOpen()) return;
        // Unscaled time, so slowing or pausing the game's clock does not hold up uploads or
        // retries.
        double now = Time::unscaledTime;
        if (inFlight_) {
            // After an answer the frame ends here as well, so the next batch starts on a later
            // frame at the earliest.
            if (!request_.done()) return;
            finishBatch(request_.result(), now);
            return;
        }
        if (now < nextAttempt_ || queue_.count() == 0) return;
        auto batch = queue_.oldest(config_.batchSize);
        batchSeqs_.clear();
        nlohmann::json events = nlohmann::json::array();
        for (auto& e : batch) {
            // Remembers which rows are in the request. Events queued while it is in flight are not
            // in this list and stay for a later batch.
            batchSeqs_.push_back(e.seq);
            // Parsed without exceptions. Text that is not valid JSON is replaced by an empty
            // object, so one bad row does not hold up the whole batch.
            nlohmann::json params = nlohmann::json::parse(e.params, nullptr, false);
            if (params.is_discarded()) params = nlohmann::json::object();
            events.push_back({{"seq", e.seq},
                              {"time", e.time},
                              {"launch", e.launch},
                              {"version", e.version},
                              {"name", e.name},
                              {"params", std::move(params)}});
        }
        nlohmann::json body{{"game", "Whistlestop"}, {"version", WS_VERSION}, {"events", std::move(events)}};
        request_ = httpPost({.url = config_.endpoint, .maxBodyBytes = config_.maxAnswerBytes}, body.dump());
        inFlight_ = true;
    }

private:
    void finishBatch(const HttpResult& r, double now) {
        inFlight_ = false;
        // Needs both a completed request and a 2xx status; a redirect or server error that reaches
        // this point counts as a failure, and the rows stay queued.
        if (r.ok && r.response.status >= 200 && r.response.status < 300) {
            std::string why;
            if (!queue_.remove(batchSeqs_, why)) logError("analytics: cannot remove sent events: {}", why);
            failures_ = 0;
            // More waiting: straight on; else wait a little so events gather into batches.
            nextAttempt_ = queue_.count() > 0 ? now : now + config_.sendInterval;
            return;
        }
        ++failures_;
        // With the defaults the waits run 2, 4, 8 and so on up to 256 seconds at the eighth
        // failure; the ninth would be 512 and is cut to 300. The exponent stops at 30 so a long
        // outage cannot make the power grow without limit.
        double wait =
            std::min(config_.retryMax, config_.retryBase * std::pow(2.0, std::min(failures_ - 1, 30)));
        nextAttempt_ = now + wait;
        std::string reason = r.ok ? fmt::format("HTTP {}", r.response.status) : r.error;
        logError("analytics: sending {} events failed ({}); next try in {:g} s", batchSeqs_.size(), reason,
                 wait);
    }

    Config config_;
    std::string launch_;
    EventQueue queue_;
    bool queueTried_ = false;
    bool warnedFull_ = false;
    HttpRequest request_;
    bool inFlight_ = false;
    std::vector<std::int64_t> batchSeqs_;
    int failures_ = 0;
    double nextAttempt_ = 0;
};

} // namespace

PlatformId currentPlatform() { return {platformName(Application::platform)}; }

std::string encodeParams(const Params& params) {
    // Starts as an object so that an event without values encodes as {} and not null.
    nlohmann::json o = nlohmann::json::object();
    for (auto& [k, v] : params) o[k] = toJson(v);
    return o.dump();
}

SendResult customEvent(const std::string& name, const Params& params) {
    // Without a module the settings are read directly, so the enabled switch still applies.
    bool enabled = g_service ? g_service->config().enabled : readConfig().enabled;
    if (!enabled) return SendResult::Disabled;
    // Recorded before storing, so an event that ends as NotStored still appears in sentThisRun().
    sent().push_back({name, params});
    if (!g_service || !g_service->store(name, params)) return SendResult::NotStored;
    return SendResult::Queued;
}

const std::vector<SentEvent>& sentThisRun() { return sent(); }
void clearSent() { sent().clear(); }

void install(Engine& engine) {
    // A second call for the same engine does nothing; another module would take over g_service and
    // open the same queue file.
    if (engine.module<AnalyticsModule>()) return;
    engine.addModule(std::make_unique<AnalyticsModule>());
}

int printQueue(const std::filesystem::path& dataDir, std::FILE* out) {
    std::filesystem::path file = dataDir / kQueueFile;
    std::error_code ec;
    // A missing file is a normal state before the first event, so it returns 0. The error_code
    // form keeps a failed check from throwing.
    if (!std::filesystem::exists(file, ec)) {
        fmt::print(out, "analytics queue {}: no events (no queue file yet)\n", file.string());
        return 0;
    }
    EventQueue q;
    std::string why;
    // Opened read-only, since this is only a look at the queue and must not change it.
    if (!q.open(file, why, /*readOnly=*/true)) {
        fmt::print(stderr, "whistlestop: cannot read the analytics queue {}: {}\n", file.string(), why);
        return 1;
    }
    auto events = q.all();
    if (events.empty()) {
        fmt::print(out, "analytics queue {}: no events\n", file.string());
        return 0;
    }
    std::vector<std::string> launches;
    std::vector<std::pair<std::string, int>> perName; // in order of first appearance
    // Collects the distinct launches and the count per name in one pass. Vectors are searched
    // instead of using a map, which would sort the names and lose their order of appearance.
    for (auto& e : events) {
        if (std::find(launches.begin(), launches.end(), e.launch) == launches.end())
            launches.push_back(e.launch);
        auto it = std::find_if(perName.begin(), perName.end(), [&](auto& p) { return p.first == e.name; });
        if (it == perName.end())
            perName.push_back({e.name, 1});
        else
            ++it->second;
    }
    // front() and back() need at least one event, which the empty check above ensures.
    fmt::print(out, "analytics queue {}: {} events from {} launch{}, {} to {}\n", file.string(), events.size(),
               launches.size(), launches.size() == 1 ? "" : "es", events.front().time, events.back().time);
    fmt::print(out, "\n{:>7}  event\n", "count");
    for (auto& [name, n] : perName) fmt::print(out, "{:>7}  {}\n", n, name);
    fmt::print(out, "\n{:>7}  {:<24}  {:<8}  {:<8}  event and parameters\n", "seq", "time (UTC)", "launch",
               "version");
    // Only the first 8 of the 32 launch characters are shown, to fit the column; the count above
    // compares whole ids.
    for (auto& e : events)
        fmt::print(out, "{:>7}  {:<24}  {:<8}  {:<8}  \"{}\" {}\n", e.seq, e.time, e.launch.substr(0, 8),
                   e.version, e.name, e.params);
    return 0;
}

} // namespace ws::analytics
