// The command line: options that cannot go together end the process with exit 2 and say why,
// before anything runs (no window, no picture, no data written); the combinations they border on
// still run.
#include "tests/unit/support/game_process.h"
#include "tests/unit/support/scoped_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using ws::test::ScopedEnv;

namespace {

using ws::test::GameRun;
using ws::test::runGame;

// Each test starts the real game through game() and judges it by exit code, captured output and
// what is left in dir, so output, picture and data folder all have to stay inside it.
class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        // The random number keeps test processes running side by side out of each other's folder.
        dir = fs::temp_directory_path() / ("ws-cli-" + std::to_string(std::random_device{}()));
        // Only dir is made here, not dir/data: the first test takes a data folder that exists as
        // proof that the game got as far as creating it.
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // {SHOT} in an argument stands for a picture path in the test's folder.
    GameRun game(std::vector<std::string> args) {
        // args is a copy, so the case table and the trace keep the placeholder. Only an argument
        // that is exactly {SHOT} is replaced.
        for (auto& a : args)
            if (a == "{SHOT}") a = shot().string();
        // Added to every run, refused ones included, so that a run which goes further than
        // expected writes here and not into the player's own data.
        args.insert(args.end(), {"--data-dir", (dir / "data").string()});
        return runGame(args, dir / "out.txt");
    }
    fs::path shot() const { return dir / "shot.png"; }
    fs::path dir;
};

// says is a piece of the message to look for, not the whole of it, so wording around it may change
// freely.
struct Refusal {
    std::vector<std::string> args;
    std::string says;
};

TEST_F(CommandLine, ConflictingOptionsExitTwoWithTheReason) {
    // Neighbouring cases peel off one reason at a time: --shot-at 1 alone lacks the autoplay, with
    // --autoplay it lacks --screenshot, and with both of them only --levels 2 is left to object
    // to. Where the text is just an option's name, as for --train blue, the message need only
    // mention that option.
    const std::vector<Refusal> cases = {
        {{"--shot-at", "1"}, "--shot-at needs the autoplay in the window"},
        {{"--headless", "--screenshot", "{SHOT}", "--shot-at", "1"}, "--screenshot needs the window"},
        {{"--autoplay", "--headless", "--screenshot", "{SHOT}"}, "--screenshot needs the window"},
        {{"--scenario", "tests/scenarios/core/none.scn", "--screenshot", "{SHOT}"},
         "--screenshot needs the window"},
        {{"--autoplay", "--shot-at", "1"}, "--shot-at needs --screenshot FILE"},
        {{"--autoplay", "--screenshot", "{SHOT}", "--shot-at", "1", "--levels", "2"}, "--levels above 1"},
        {{"--level", "2"}, "steer the autoplay"},
        {{"--train", "red", "--screenshot", "{SHOT}"}, "steer the autoplay"},
        {{"--scenario", "tests/scenarios/core/none.scn", "--levels", "3"}, "steer the autoplay"},
        {{"--autoplay", "--scenario", "tests/scenarios/core/none.scn"}, "--autoplay cannot be combined"},
        {{"--autoplay", "--bench", "workload"}, "--autoplay cannot be combined"},
        {{"--scenario", "tests/scenarios/core/none.scn", "--bench", "workload"},
         "--scenario and --bench cannot"},
        {{"--headless", "--train", "blue"}, "--train"},
        {{"--headless", "--level", "11"}, "--level"},
        {{"--autoplay", "--frames", "0"}, "--frames"},
        {{"--autoplay", "--screenshot", "{SHOT}", "--shot-at", "-1"}, "--shot-at"},
        {{"--scenario", "tests/scenarios/core/none.scn", "--frame-stats"},
         "--frame-stats times the window or the autoplay"},
        {{"--bench", "workload", "--frame-stats"}, "--frame-stats times the window or the autoplay"},
    };
    for (const auto& c : cases) {
        std::string line;
        for (auto& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        // All cases share dir, so a picture or data folder left by one case makes the later ones
        // fail too; the first failure is the one to look at.
        GameRun r = game(c.args);
        EXPECT_EQ(r.exitCode, 2) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        // The demo prints this for the scenes it enters, so its absence shows that no play began.
        EXPECT_EQ(r.output.find("autoplay: scene"), std::string::npos) << "the demo started: " << r.output;
        EXPECT_FALSE(fs::exists(shot()));
        EXPECT_FALSE(fs::exists(dir / "data")) << "the run went on to open its data folder";
    }
}

TEST_F(CommandLine, ValuesAndFilesThatCannotBeRunAreRefusedWithExitTwo) {
    // The numbers are ones a loose reader would let through: nan and inf parse as floating point,
    // 0.01abc starts with a valid number, 1e-300 is positive but below the 0.0001 limit, and 1e10
    // frames do not fit a 32-bit int. The paths exist but are no files to read: tests is a folder,
    // and /dev/zero never ends, so checking for existence would not do. The relative
    // paths.assets=tests is expected to be reported as a full path beside the default asset
    // folder.
    const std::vector<Refusal> cases = {
        {{"--headless", "--dt", "nan"}, "--dt"},
        {{"--headless", "--dt", "1e-300"}, "--dt"},
        {{"--headless", "--dt", "0.01abc"}, "--dt"},
        {{"--headless", "--dt", "inf"}, "--dt"},
        {{"--headless", "--frames", "1e10"}, "--frames"},
        {{"--bench", "workload", "--seconds", "nan"}, "--seconds"},
        {{"--scenario", "tests"}, "--scenario tests: not a regular file"},
        {{"--scenario", "/dev/zero"}, "--scenario /dev/zero: not a regular file"},
        {{"--headless", "--config", "tests"}, "--config tests: not a regular file"},
        {{"--headless", "--config", "/dev/zero"}, "--config /dev/zero: not a regular file"},
        {{"--headless", "--config", "no-such-settings.toml"}, "--config no-such-settings.toml: file not found"},
        {{"--headless", "--frames", "1", "--set", "platform.device=plan9"},
         "setting \"platform.device\" is \"plan9\": expected desktop, android or ios"},
        // Bounds read as people write them.
        {{"--headless", "--dt", "5"}, "--dt: expected a number from 0.0001 to 1, got 5"},
        {{"--bench", "workload", "--seconds", "2e6"}, "expected a number from 0.001 to 1000000, got 2e6"},
        {{"--headless", "--frames", "1", "--set", "paths.assets=tests"},
         "paths.assets " + (fs::path(WS_DEFAULT_ASSET_DIR).parent_path() / "tests").string() +
             ": not an asset folder (it holds no settings.toml)"},
    };
    for (const auto& c : cases) {
        std::string line;
        for (auto& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        GameRun r = game(c.args);
        // No check on the data folder here, unlike the conflicts above: these cases promise the
        // exit code, the reason and that the demo did not start.
        EXPECT_EQ(r.exitCode, 2) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("autoplay: scene"), std::string::npos) << "the demo started: " << r.output;
    }
}

struct Accepted {
    std::vector<std::string> args;
    std::string says;
};

// The counterparts of refusals above: --train and --level are fine once the autoplay is on, and
// --frame-stats is fine with --headless, which starts the demo by itself.
TEST_F(CommandLine, TheNeighbouringCombinationsRun) {
    // --frames 30 cuts the demo short, and that still counts as success. The newline before
    // frame-stats demands that it begins a line. The last case gives a path containing "..", yet
    // the log must show the plain default folder.
    const std::vector<Accepted> cases = {
        {{"--headless", "--frames", "30"}, "autoplay: stopped after 30 frames"},
        {{"--autoplay", "--headless", "--frames", "30", "--train", "green", "--level", "1"},
         "autoplay: stopped after 30 frames"},
        {{"--headless", "--frames", "30", "--frame-stats"}, "\nframe-stats: frames 30 median "},
        {{"--help"}, "--shot-at"},
        // The help names the keys, the environment and the files too (the man page is made of it).
        {{"--help"}, "F9                    screenshot"},
        {{"--help"}, "XDG_PICTURES_DIR"},
        {{"--help"}, "WHISTLESTOP_<KEY>"},
        {{"--help"}, "~/.local/share/whistlestop/"},
        {{"--help"}, "3 no usable display"},
        // Another asset folder, named by the setting: here the same one by a path of its own.
        {{"--headless", "--frames", "30", "--set", "paths.assets=tests/../assets"},
         "I assets: " + std::string(WS_DEFAULT_ASSET_DIR)},
    };
    for (const auto& c : cases) {
        std::string line;
        for (auto& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        GameRun r = game(c.args);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
}

// The window mode with no display to show it on says so and exits 3 instead of drawing where
// nobody sees it; off-screen drawing asked for by name still runs.
TEST_F(CommandLine, WindowWithoutADisplayExitsThree) {
    // An empty optional stands for a variable that is not set, which the first case's message
    // relies on.
    struct Case {
        std::optional<std::string> display, wayland, driver;
        int exitCode;
        std::string says;
    };
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, std::nullopt, 3,
         "no usable display: neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {":65123", std::nullopt, std::nullopt, 3, "no usable display: DISPLAY=:65123 cannot be reached"},
        {std::nullopt, "ws-no-such-wayland", std::nullopt, 3,
         "no usable display: WAYLAND_DISPLAY=ws-no-such-wayland cannot be reached"},
        {std::nullopt, std::nullopt, "offscreen", 0, "window: "},
    };
    // Under the leak checker: SDL's X11 start leaves libdbus's buffer behind, as in the window tests.
    const std::string supp = (fs::path(WS_TEST_DATA_DIR).parent_path() / "window" / "lsan.supp").string();
    // Declared outside the loop so that it lasts for all the cases.
    ScopedEnv lsan("LSAN_OPTIONS", "suppressions=" + supp);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        // All three are set for every case, so the display of the machine running the tests cannot
        // decide the result. They live until the end of the loop body and so cover the run below.
        ScopedEnv display("DISPLAY", c.display), wayland("WAYLAND_DISPLAY", c.wayland),
            driver("SDL_VIDEODRIVER", c.driver);
        // Neither --headless nor --autoplay is given, which selects the window mode; three frames
        // end the run that does open a window.
        GameRun r = game({"--frames", "3"});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        if (c.exitCode == 3) {
            EXPECT_NE(r.output.find("--headless runs the autoplay demo"), std::string::npos) << r.output;
        }
    }
}

} // namespace
