#pragma once
#include <optional>
#include <string>
#include <vector>

namespace ws {
class Engine;

struct AppOptions {
    bool headless = false;
    std::string scenario;
    std::string dataDir;
    std::string device = "desktop";
    std::vector<std::string> sets;
    float dt = 1.0f / 60.0f;
    int frames = -1;        // stop after this many frames (-1: run to the natural end)
    int level = 0;          // autoplay: start at this level (0: highest unlocked)
    std::string train;      // autoplay: pick this train
    int levels = 1;         // autoplay: how many levels in a row
    std::string bench;      // run a named benchmark workload
    int benchTraffic = 20;
    int benchPassengers = 0;
    double benchSeconds = 180;
    std::string screenshot; // window: write a PNG after `frames` frames
};

// Headless autoplay demo; returns the exit code.
int runAutoplay(Engine& engine, const AppOptions& opts);
// Standard performance workload; returns the exit code.
int runBenchWorkload(Engine& engine, const AppOptions& opts);

} // namespace ws
