// The --frame-stats summary: nearest-rank percentiles over every frame, in the one line format a
// script can read.
#include "engine/core/frame_times.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Case {
    const char* what;
    std::vector<double> ms;
    double p, expected;
};

// Each case feeds a fresh FrameTimes and asks for one percentile. Nearest rank picks a recorded
// frame instead of interpolating, so {4, 1, 3, 2} at 50 gives 2, not 2.5; with no frames the
// answer is 0.
TEST(FrameTimes, PercentilesAreFramesThatHappened) {
    std::vector<double> hundred;
    for (int i = 100; i >= 1; --i) hundred.push_back(i); // arrival order must not matter
    // Sorted, the spike is the last of 100 frames: p99 takes rank 99 and still reads 5, while p100
    // takes rank 100 and reads 80.
    std::vector<double> spike(99, 5.0);
    spike.push_back(80.0);
    const std::vector<Case> cases = {
        {"no frames", {}, 50, 0},
        {"one frame", {7.5}, 99, 7.5},
        {"median of an odd count", {3, 1, 2}, 50, 2},
        {"median of an even count is the lower middle", {4, 1, 3, 2}, 50, 2},
        {"p95 of 1..100", hundred, 95, 95},
        {"p99 of 1..100", hundred, 99, 99},
        {"p100 is the slowest", hundred, 100, 100},
        {"p0 is the fastest", hundred, 0, 1},
        {"one spike in a hundred stays out of p95 and p99", spike, 99, 5},
        {"but not out of p100", spike, 100, 80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ws::FrameTimes t;
        for (double v : c.ms) t.add(v);
        EXPECT_DOUBLE_EQ(t.percentile(c.p), c.expected);
    }
}

TEST(FrameTimes, SummaryLine) {
    ws::FrameTimes t;
    EXPECT_EQ(t.summary(), "frame-stats: frames 0 median 0.00 ms p95 0.00 ms p99 0.00 ms");
    // Frames run from 0.125 to 25 ms, so ranks 100, 190 and 198 give 12.5, 23.75 and 24.75, which
    // two decimals show without rounding.
    for (int i = 1; i <= 200; ++i) t.add(i * 0.125);
    EXPECT_EQ(t.summary(), "frame-stats: frames 200 median 12.50 ms p95 23.75 ms p99 24.75 ms");
}

} // namespace
