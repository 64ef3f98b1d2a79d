// The countdown's clock: limits per level, the tick, the display, and when the time runs out.
#include "game/play/level_countdown.h"

#include <gtest/gtest.h>

namespace ws {
namespace {

// The clock is three separate floats, minutes, seconds and hundredths, which tick changes in
// place. The tables check single calls, and runOutAfter feeds the clock back into tick until
// runOut reports the end. No engine or scene is involved.
TEST(Countdown, LimitGoesByTheLevelsDecimalText) {
    struct Case {
        int level;
        float minutes;
    };
    const Case cases[] = {{1, 3}, {2, 4}, {5, 4}, {6, 5}, {10, 5}, {0, 0}, {11, 0}, {-1, 0}, {100, 0}};
    for (auto& c : cases) EXPECT_EQ(countdown::limitMinutes(c.level), c.minutes) << "level " << c.level;
}

TEST(Countdown, TickTable) {
    struct Case {
        const char* what;
        float m, s, ms, dt;
        float em, es, ems;
    };
    // When the hundredths are at or below zero, a second is borrowed and they restart from 100
    // before dt × 100 is taken off. So -5 with 0.1 s gives 90, not 85, and 5 s gives 100 - 500 =
    // -400.
    const Case cases[] = {
        {"fresh clock: a minute less and 59 seconds", 3, 0, 0, 0.01f, 2, 59, 99},
        {"hundredths left: only they count down", 2, 30, 50, 0.1f, 2, 30, 40},
        {"hundredths used up: one second less", 2, 30, 0, 0.1f, 2, 29, 90},
        {"hundredths below zero count as used up", 2, 30, -5, 0.1f, 2, 29, 90},
        {"a whole minute boundary", 1, 0, 0, 0.5f, 0, 59, 50},
        {"a frame far longer than a second still moves one second", 2, 30, 0, 5.0f, 2, 29, -400},
        {"no limit runs into negative minutes", 0, 0, 0, 0.01f, -1, 59, 99},
        {"time scale 0 stands still", 2, 30, 40, 0.0f, 2, 30, 40},
    };
    for (auto& c : cases) {
        // tick writes to its arguments and the cases are const, so it works on copies.
        float m = c.m, s = c.s, ms = c.ms;
        countdown::tick(m, s, ms, c.dt);
        EXPECT_EQ(m, c.em) << c.what;
        EXPECT_EQ(s, c.es) << c.what;
        EXPECT_NEAR(ms, c.ems, 1e-3) << c.what;
    }
}

TEST(Countdown, TextHasNoLeadingZeros) {
    EXPECT_EQ(countdown::text(2, 59), "2 : 59");
    EXPECT_EQ(countdown::text(0, 5), "0 : 5");
    EXPECT_EQ(countdown::text(-1, 59), "-1 : 59");
    EXPECT_EQ(countdown::text(10, 0), "10 : 0");
}

// Runs a clock of `limit` minutes at a fixed frame step; returns the game time (after the first
// frame) at which it ran out, or -1.
double runOutAfter(float limit, float dt, double maxSeconds = 400) {
    float m = limit, s = 0, ms = 0;
    double t = 0;
    for (long frame = 0; t < maxSeconds; ++frame) {
        countdown::tick(m, s, ms, dt);
        // The first tick borrows at once, turning 3:00 into 2:59, so time is counted from there
        // and 0:00 follows 179 s later.
        if (frame > 0) t += dt;
        if (countdown::runOut(m, s)) return t;
    }
    return -1;
}

TEST(Countdown, RunsOutOneSecondShortOfTheLimit) {
    struct Case {
        float limit, dt;
        double expected;
    };
    const Case cases[] = {{3, 1.0f / 60, 179}, {4, 1.0f / 60, 239}, {5, 1.0f / 60, 299},
                          {3, 1.0f / 30, 179}, {3, 0.02f, 179},     {3, 1.0f / 144, 179}};
    for (auto& c : cases)
        EXPECT_NEAR(runOutAfter(c.limit, c.dt), c.expected, c.dt + 1e-4) << c.limit << " min at " << c.dt;
    // The first tick takes 0:00 to -1:59, so the loop runs to maxSeconds and returns -1.
    EXPECT_EQ(runOutAfter(0, 1.0f / 60), -1) << "a level without a limit never runs out";
}

} // namespace
} // namespace ws
