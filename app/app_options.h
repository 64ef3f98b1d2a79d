#pragma once
#include <optional>
#include <string>
#include <vector>

namespace ws {
class Engine;

struct AppOptions {
    bool headless = false;
    bool autoplay = false; // the autoplay demo (in the window unless headless)
    std::string scenario;
    std::string dataDir;
    std::string device = "desktop";
    std::vector<std::string> sets;
    float dt = 1.0f / 60.0f;
    bool fixedDt = false; // --dt given: the window steps by dt too instead of by the clock
    int frames = -1;      // stop after this many frames (-1: run to the natural end)
    int level = 0;        // autoplay: start at this level (0: highest unlocked)
    std::string train;    // autoplay: pick this train
    int levels = 1;       // autoplay: how many levels in a row
    std::string bench;    // run a named benchmark workload
    int benchTraffic = 20;
    int benchPassengers = 0;
    double benchSeconds = 180;
    std::string screenshot;  // window: write a PNG after `frames` frames (autoplay: at its end)
    double shotAt = -1;      // window autoplay: end with the picture this long after the level's OK
    bool frameStats = false; // window or autoplay: print the frame-time summary line at exit
};

// The combinations of options that make no sense; empty when the set is fine, else the message
// for the user (the process then exits 2).
std::string optionConflict(const AppOptions& o, bool levelGiven, bool trainGiven, bool levelsGiven);

// Headless autoplay demo; returns the exit code.
int runAutoplay(Engine& engine, const AppOptions& opts);
// The same demo in the window (app/window_app.cpp).
int runWindowedAutoplay(Engine& engine, const AppOptions& opts);
// Standard performance workload; returns the exit code.
int runBenchWorkload(Engine& engine, const AppOptions& opts);

} // namespace ws
