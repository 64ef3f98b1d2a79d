// Progress lives in the data folder: what one run of the game unlocks, the next run of the process
// with the same folder still has. Runs the real executable, headless, several times.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct GameRun {
    int exitCode = -1;
    std::string output;
};

// Runs the game with these arguments from the repository root; stdout and stderr go to one file.
GameRun runGame(const std::vector<std::string>& args, const fs::path& outFile) {
    std::vector<std::string> argv{WS_APP_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    GameRun r;
    pid_t pid = 0;
    const fs::path root = fs::path(WS_DEFAULT_ASSET_DIR).parent_path();
    posix_spawn_file_actions_addchdir_np(&actions, root.c_str());
    int rc = posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return r;
    int status = 0;
    waitpid(pid, &status, 0);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(outFile);
    std::stringstream ss;
    ss << in.rdbuf();
    r.output = ss.str();
    return r;
}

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
