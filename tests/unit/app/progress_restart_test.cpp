// Progress lives in the data folder: what one run of the game unlocks, the next run of the process
// with the same folder still has. Runs the real executable, headless, several times.
#include "tests/unit/support/game_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using ws::test::GameRun;
using ws::test::runGame;

class ProgressRestart : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("ws-restart-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir / "data");
    }
    void TearDown() override { fs::remove_all(dir); }
    GameRun game(std::vector<std::string> args, const std::string& tag) {
        args.insert(args.end(), {"--data-dir", (dir / "data").string()});
        return runGame(args, dir / (tag + ".out"));
    }
    GameRun scenario(const std::string& text, const std::string& tag) {
        fs::path file = dir / (tag + ".scn");
        std::ofstream(file) << text;
        return game({"--headless", "--scenario", file.string()}, tag);
    }
    fs::path dir;
};

TEST_F(ProgressRestart, UnlocksSurviveARestartWithTheSameDataFolder) {
    // First run: a fresh store, the autoplay demo completes levels 1 and 2.
    GameRun first = game({"--headless", "--levels", "2"}, "first");
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_NE(first.output.find("level 1 completed"), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("level 2 completed"), std::string::npos) << first.output;

    // Second process: the store on disk has the progress; the pickers show it.
    GameRun second = scenario(R"(expect pref int "unlocking_no_pref" 3
load "CarChooseScene 1"
expect pref string "RedTrain_Lock" "Unlocked"
expect pref string "YellowTrain_Lock" ""
call /Canvas/NextButton
expect active /Canvas/LockButton false
call /Canvas/PlayButton
frames 2
expect scene LevelSelection
expect pref string "SelectedCArs" "AircraftPropellerred"
expect active /Canvas/Levels/Level3/Lock false
expect active /Canvas/Levels/Level4/Lock true
)",
                              "second");
    EXPECT_EQ(second.exitCode, 0) << second.output;
    EXPECT_NE(second.output.find("0 failed"), std::string::npos) << second.output;

    // Third process: the red train plays the next open level.
    GameRun third = game({"--headless", "--train", "red"}, "third");
    EXPECT_EQ(third.exitCode, 0) << third.output;
    EXPECT_NE(third.output.find("level 3 completed"), std::string::npos) << third.output;
}

TEST_F(ProgressRestart, ALockedTrainEndsTheDemoWithAnError) {
    GameRun r = game({"--headless", "--train", "yellow"}, "locked");
    EXPECT_NE(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("the yellow train is locked"), std::string::npos) << r.output;
}

} // namespace
