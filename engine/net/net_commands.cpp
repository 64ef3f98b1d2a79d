// Scenario command for runs that download:
//   http wait [SECONDS]   runs frames (at the scenario's frame step) in real time until no
//                         transfer has been running for 10 frames; fails after SECONDS of wall
//                         time (default 10). Game time moves on meanwhile, as on a device.
#include "engine/core/engine.h"
#include "engine/net/http.h"
#include "engine/scenario/scenario.h"

#include <fmt/format.h>

#include <charconv>
#include <chrono>
#include <thread>

namespace ws {

void registerNetTypes() {
    ScenarioCommands::add("http", [](ScenarioContext& ctx, const ScenarioLine& l) {
        if (l.argc() < 1 || l.arg(0) != "wait" || l.argc() > 2) return ctx.error("usage: http wait [SECONDS]");
        double limit = 10;
        if (l.argc() == 2) {
            const std::string& s = l.arg(1);
            auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), limit);
            if (ec != std::errc() || end != s.data() + s.size() || limit <= 0)
                return ctx.error("http wait needs a number of seconds");
        }
        auto* net = ctx.engine().module<NetModule>();
        if (!net) return ctx.error("no HTTP client is running");
        using Clock = std::chrono::steady_clock;
        const auto until = Clock::now() + std::chrono::duration<double>(limit);
        int quiet = 0;
        while (quiet < 10) {
            if (Clock::now() > until)
                return ctx.error(fmt::format("transfers still running after {} s", limit));
            ctx.runFrames(1);
            if (net->client().activeCount() == 0) {
                ++quiet;
            } else {
                quiet = 0;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        return true;
    });
}

} // namespace ws
