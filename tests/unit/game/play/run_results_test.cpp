// The result screen's figures: the star rating, the clock, what counts as a better result and what
// a completion opened; then the real result scene, shown after prepared runs, keeping the best.
#include "engine/prefs/preference_store.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/game_types.h"
#include "game/play/catalogue.h"
#include "game/play/run_results.h"
#include "tests/unit/support/engine_fixture.h"

#include <gtest/gtest.h>

namespace ws::test {
namespace {

// The results functions are checked with plain tables, then the LevelEnd scene is loaded to see
// the same figures on its labels. The preference store is the link between a run and that scene:
// show writes the run's keys, and the tests read back the labels and the best results kept per
// level. Those results last from one show to the next within a test, so the order of the calls
// matters.
TEST(RunResults, StarsComeFromTheShareOfTheCountdownLeft) {
    struct Case {
        bool completed;
        int left, limit, expected;
    };
    // Three stars need a sixth of the limit: 30 of 180 and 50 of 300 reach it, 29 and 49 do not.
    // The step from one star to two lies between 11 and 12 of 180. A completion earns at least one
    // star and a failure none, however much time is left.
    const Case
        cases[] =
            {
                {true, 30, 180, 3}, {true, 29, 180, 2}, {true, 12, 180, 2}, {true, 11, 180, 1},
                {true, 0, 180, 1},  {true, 50, 300, 3}, {true, 49, 300, 2}, {false, 170, 180, 0},
                {true, 10, 0, 1}, // a level without a limit still earns its completion
            };
    for (auto& c : cases)
        EXPECT_EQ(results::stars(c.completed, c.left, c.limit), c.expected)
            << c.completed << " " << c.left << " of " << c.limit;
}

TEST(RunResults, ClockAndBetterResults) {
    EXPECT_EQ(results::clock(0), "0:00");
    EXPECT_EQ(results::clock(65), "1:05");
    EXPECT_EQ(results::clock(300), "5:00");
    EXPECT_EQ(results::clock(-4), "0:00");
    struct Case {
        int stars, left, bestStars, bestLeft;
        bool better;
    };
    // Stars decide first and time left only breaks a tie, and it must be strictly greater for the
    // result to count as better.
    const Case cases[] = {
        {1, 5, 0, 0, true},    // the first completion
        {2, 20, 3, 40, false}, // fewer stars
        {3, 30, 2, 90, true},  // more stars, less time
        {3, 41, 3, 40, true},  // as many stars, more time
        {3, 40, 3, 40, false}, // the same
        {0, 0, 0, 0, false},   // a failure never is
    };
    for (auto& c : cases)
        EXPECT_EQ(results::improves(c.stars, c.left, c.bestStars, c.bestLeft), c.better)
            << c.stars << "/" << c.left << " against " << c.bestStars << "/" << c.bestLeft;
}

TEST(RunResults, ACentredRowOfButtons) {
    using V = std::vector<float>;
    // Three buttons of 132 with two gaps of 14 make 424, so the row starts at -212. The first
    // centre is -212 + 66 = -146, and each next one is 146 further on.
    EXPECT_EQ(results::centredRow({132, 132, 132}, 14), (V{-146, 0, 146}));
    EXPECT_EQ(results::centredRow({132, 132}, 14), (V{-73, 73}));
    EXPECT_EQ(results::centredRow({100}, 14), V{0});
    EXPECT_EQ(results::centredRow({}, 14), V{});
}

TEST(RunResults, WhatACompletionOpens) {
    using V = std::vector<std::string>;
    // In the rows that open something the last number is one above the number before it; where the
    // two are equal, nothing is announced. Trains come on top of the level: Red after level 2 and
    // Yellow after level 5.
    EXPECT_EQ(results::unlocks(true, 1, 1, 2), V{"Level 2 unlocked!"});
    EXPECT_EQ(results::unlocks(true, 2, 2, 3), (V{"Level 3 unlocked!", "Red train unlocked!"}));
    EXPECT_EQ(results::unlocks(true, 5, 5, 6), (V{"Level 6 unlocked!", "Yellow train unlocked!"}));
    EXPECT_EQ(results::unlocks(true, 1, 4, 4), V{}) << "replaying an older level opens nothing";
    EXPECT_EQ(results::unlocks(true, 10, 10, 10), V{}) << "after the last level there is none to open";
    EXPECT_EQ(results::unlocks(false, 2, 2, 2), V{});
}

class ResultScreen : public EngineFixture {
public:
    void SetUp() override {
        EngineFixture::SetUp();
        registerGameTypes();
        // The store is reset here and again in TearDown, so that best results kept by one test do
        // not count as earlier results in another.
        setPrefs(nullptr);
        prefs().setInt(keys::Rate, 1);
    }
    void TearDown() override {
        setPrefs(nullptr);
        EngineFixture::TearDown();
    }
    // A run of `level` as the gameplay scene leaves it, then the result scene.
    void show(int level, int progress, const char* outcome, int left, int taken) {
        // Everything is written before the scene is loaded, because the scene builds its figures
        // from these keys.
        auto& s = prefs();
        s.setInt(keys::Level, level);
        s.setInt(keys::UnlockedLevels, progress);
        s.setString(keys::LevelEnd, outcome);
        s.setInt(keys::LastTimeLeft, left);
        s.setInt(keys::LastTimeTaken, taken);
        s.setInt(keys::LastStations, 3);
        s.setInt(keys::LastPassengers, 7);
        ASSERT_TRUE(engine->loadSceneNow("LevelEnd"));
        frames(2);
    }
    Text* text(const std::string& name) {
        SceneObject* o = engine->activeScene().findPath("/ResultCanvas/Dialogue/Box/" + name);
        return o ? o->getComponent<Text>() : nullptr;
    }
    int litStars() {
        int n = 0;
        for (const char* s : {"Star1", "Star2", "Star3"}) {
            // A star counts as lit only if it is active and its colour has a strong red part, so a
            // star that is shown but dimmed is not counted.
            Text* t = text(s);
            if (t && t->object().activeSelf() && t->color.r > 0.9f) ++n;
        }
        return n;
    }
};

TEST_F(ResultScreen, ShowsTheRunWithItsStarsKeepsTheBestAndSaysWhatItOpened) {
    show(1, 1, "", 77, 103);
    // 77 s left and 103 s taken make the 180 s of level 1, and 77 is well above the 30 needed for
    // three stars.
    EXPECT_EQ(litStars(), 3);
    EXPECT_EQ(text("Stats")->text,
              "Time taken 1:43    Time left 1:17\nStations 3    Passengers carried 7\nNew best!");
    EXPECT_EQ(text("Unlocks")->text, "Level 2 unlocked!");
    EXPECT_EQ(prefs().getInt("BestStars_L1"), 3);
    EXPECT_EQ(prefs().getInt("BestTimeLeft_L1"), 77);
    EXPECT_EQ(prefs().getInt(keys::UnlockedLevels), 2) << "the result screen's own unlock is untouched";

    // A slower replay: two stars, the best stays and is shown, nothing more opens.
    show(1, 2, "", 20, 160);
    // 20 of 180 lies between the 12 needed for two stars and the 30 needed for three.
    EXPECT_EQ(litStars(), 2);
    EXPECT_EQ(
        text("Stats")->text,
        "Time taken 2:40    Time left 0:20\nStations 3    Passengers carried 7\nBest: 3 stars with 1:17 left");
    EXPECT_EQ(text("Unlocks")->text, "");
    EXPECT_EQ(prefs().getInt("BestStars_L1"), 3);
    EXPECT_EQ(prefs().getInt("BestTimeLeft_L1"), 77);
}

TEST_F(ResultScreen, AFailureShowsNoStarsAndKeepsNoResult) {
    // 95 s left of 240 would be worth three stars on a completed run, so the missing stars come
    // from the outcome alone.
    show(2, 2, "GameOver", 95, 145);
    EXPECT_EQ(litStars(), 0);
    for (const char* s : {"Star1", "Star2", "Star3"}) EXPECT_FALSE(text(s)->object().activeSelf());
    EXPECT_EQ(text("Stats")->text, "Time taken 2:25    Time left 1:35\nStations 3    Passengers carried 7");
    EXPECT_EQ(text("Unlocks")->text, "");
    // Nothing has been stored for this level, so the lookup gives 0.
    EXPECT_EQ(prefs().getInt("BestStars_L2"), 0);
    EXPECT_EQ(prefs().getInt(keys::UnlockedLevels), 2);
    // Without Next the row of Home and Retry (150 wide, 14 apart) is centred in the panel.
    auto x = [&](const char* b) {
        return engine->activeScene()
            .findPath(std::string("/ResultCanvas/Dialogue/Box/") + b)
            ->getComponent<RectTransform>()
            ->anchoredPosition.x;
    };
    // Two buttons of 150 and one gap make 314, so the row starts at -157 and the first centre is
    // -157 + 75 = -82.
    EXPECT_FLOAT_EQ(x("HomeButton"), -82);
    EXPECT_FLOAT_EQ(x("RetryButton"), 82);
}

TEST_F(ResultScreen, TheSecondTrainOpensWithLevelTwo) {
    // The outcome here is the word complete, while the first test leaves it empty; both count as a
    // completion.
    show(2, 2, "complete", 100, 140);
    EXPECT_EQ(text("Unlocks")->text, "Level 3 unlocked!   Red train unlocked!");
}

} // namespace
} // namespace ws::test
