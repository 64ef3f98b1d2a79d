#pragma once
// The analytics service the game reports its custom events to. An event is a name and a few named
// values; it is written to a queue in the data folder the moment it is sent (so a crash right after
// loses nothing), and when the setting analytics.endpoint names a server the queue is uploaded in
// batches as JSON, each batch removed only once the server answered 2xx. Nothing here ever blocks a
// frame: uploads go through the engine's HTTP client, polled in frame step 1.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace ws {
class Engine;
}

namespace ws::analytics {

// The running platform, as the service names it ("desktop", "android", "ios").
struct PlatformId {
    std::string name;
    bool operator==(const PlatformId&) const = default;
};

using Value = std::variant<int, float, std::string, PlatformId>;
using Params = std::map<std::string, Value>;

PlatformId currentPlatform();

enum class SendResult { Queued, Disabled, NotStored };

// Sends a custom event. With analytics.enabled = false nothing is stored or sent. Without the
// service module (a bare test engine) the event is only recorded for sentThisRun().
SendResult customEvent(const std::string& name, const Params& params);

struct SentEvent {
    std::string name;
    Params params;
};
// Every event accepted in this run, in order (scenario expectations, tests).
const std::vector<SentEvent>& sentThisRun();
void clearSent();

// The service: opens the queue "analytics.sqlite3" in the application's data folder and uploads it
// while the engine runs. Installed once per engine.
void install(Engine& engine);
// The scenario command `expect event`.
void registerTypes();

// `whistlestop --analytics`: what the queue in `dataDir` holds, a summary per event name and then
// every event. Returns the process exit code.
int printQueue(const std::filesystem::path& dataDir, std::FILE* out);

// How an event is encoded in the queue and in an upload.
std::string encodeParams(const Params& params);

} // namespace ws::analytics
