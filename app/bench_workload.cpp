// `whistlestop --bench workload`: the standard workload, headless, as fast as the machine allows.
#include "app/app_options.h"
#include "app/peak_memory.h"
#include "engine/core/engine.h"
#include "engine/log/log.h"
#include "engine/scene/scene_loader.h"
#include "game/bench/bench_probes.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

namespace ws {

int runBenchWorkload(Engine& engine, const AppOptions& o) {
    // Checked before stderr logging is switched off below; 2 is the exit code for a bad command
    // line.
    if (o.bench != "workload") {
        Log::error("unknown benchmark \"" + o.bench + "\" (known: workload)");
        return 2;
    }
    Log::setStderrEnabled(false);
    // The load time covers the scene, both prefabs and all the spawning, up to loadMs.
    auto loadStart = std::chrono::steady_clock::now();
    if (!engine.loadSceneNow("bench/Workload")) return 1;
    auto rig = Assets::get<Prefab>("bench/TrafficRig");
    auto walker = Assets::get<Prefab>("bench/Walker");
    if (!rig || !walker) {
        Log::error("bench prefabs missing under assets/prefabs/bench");
        return 1;
    }
    // Traffic rings outside the track, 40 to a ring; walkers on a grid beside it.
    for (int t = 0; t < o.benchTraffic; ++t) {
        // Integer division picks the ring: cars 0 to 39 share radius 360, 9 degrees apart, and car
        // 40 opens the next ring at 410.
        float ringRadius = 360.0f + 50.0f * float(t / 40);
        float a = 2.0f * float(M_PI) * float(t % 40) / 40.0f;
        rig->instantiate(nullptr, Vec3(std::cos(a) * ringRadius, 0, std::sin(a) * ringRadius));
    }
    // Rows of 50, 8 units apart: walker 50 starts the second row at x 0, z 408.
    for (int p = 0; p < o.benchPassengers; ++p)
        walker->instantiate(nullptr, Vec3(float(p % 50) * 8.0f, 0, 400.0f + float(p / 50) * 8.0f));
    // Zeroed after the spawning, so the totals belong to the frames run below.
    BenchTriggerCounter::entries = 0;
    BenchRayCaster::hits = 0;
    double loadMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - loadStart).count();

    // The step is fixed here; o.dt has no effect on the workload.
    const float dt = 1.0f / 60.0f;
    long frames = 0;
    auto start = std::chrono::steady_clock::now();
    // The small margin absorbs rounding in the summed steps, which could otherwise cost one extra
    // frame at the end.
    double target = o.benchSeconds - 1e-6;
    while (Time::time < target) {
        engine.frame(dt);
        ++frames;
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Both quotients guard against a zero divisor. For example, 180 game seconds in 0.9 s of wall
    // time is a ratio of 200, and over 10800 frames about 83.33 us each.
    std::printf(
        "workload: frames %ld, game %.1f s, wall %.3f s, ratio %.0f, trigger entries %lld, ray hits %lld, "
        "peak memory %ld kB, traffic %d, passengers %d, %.2f us/frame, load %.1f ms\n",
        frames, Time::time, wall, wall > 0 ? Time::time / wall : 0.0, BenchTriggerCounter::entries,
        BenchRayCaster::hits, peakMemoryKiB(), o.benchTraffic, o.benchPassengers,
        frames ? wall * 1e6 / double(frames) : 0.0, loadMs);
    return 0;
}

} // namespace ws
