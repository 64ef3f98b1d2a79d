// The window opens as it was left: window.json in the data folder, written on close, read on the
// next start; settings the player gave win; a broken file is ignored and replaced; a picture run
// keeps to the size asked for. The window draws off screen (SDL_VIDEODRIVER=offscreen).
#include "tests/unit/support/game_process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// A test puts window.json in place with writeState, runs the game on that data folder and looks at
// both the logged window size and the file left behind.
class RememberedWindow : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("ws-winstate-" + std::to_string(std::random_device{}()));
        // The data folder must exist before the first run, because writeState opens a file in it
        // and an ofstream does not create folders.
        fs::create_directories(dir / "data");
        // The variable belongs to the whole test process, so its old value is kept for TearDown;
        // an empty oldDriver means there is nothing to put back.
        if (const char* old = std::getenv("SDL_VIDEODRIVER")) oldDriver = old;
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
    void TearDown() override {
        if (oldDriver.empty())
            ::unsetenv("SDL_VIDEODRIVER");
        else
            ::setenv("SDL_VIDEODRIVER", oldDriver.c_str(), 1);
        fs::remove_all(dir);
    }
    ws::test::GameRun game(std::vector<std::string> args) {
        // Three frames let the run end by itself, so that the window is closed and its state
        // written.
        args.insert(args.end(), {"--frames", "3", "--data-dir", (dir / "data").string()});
        return ws::test::runGame(args, dir / "out.txt");
    }
    fs::path state() const { return dir / "data" / "window.json"; }
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the game starts.
    void writeState(const std::string& text) { std::ofstream(state()) << text; }
    nlohmann::json readState() {
        std::ifstream in(state());
        // With exceptions off, a missing or broken file yields a discarded value, which fails the
        // comparison in the test instead of throwing.
        return nlohmann::json::parse(in, nullptr, false);
    }
    fs::path dir;
    std::string oldDriver;
};

TEST_F(RememberedWindow, OpensAsLeftUnlessThePlayerSaysOtherwise) {
    struct Case {
        const char* note;
        std::string file; // window.json before the run ("" for none)
        std::vector<std::string> args;
        std::string opens;    // the window's log line
        nlohmann::json after; // window.json after the run
    };
    const nlohmann::json was = {{"width", 1280}, {"height", 720}, {"fullscreen", false}};
    const nlohmann::json left = {{"width", 900}, {"height", 500}, {"fullscreen", false}};
    // The file counts as a whole: with only window.width=1000 given, the height is the default 720
    // and not the remembered 500, and a width of -5 drops the valid height beside it as well. A
    // width that is merely too large is cut instead, 99999 to 7680, and its height of 500 stays.
    const std::vector<Case> cases = {
        {"first run: the defaults, then kept", "", {}, "window: 1280x720 on offscreen", was},
        {"as left", left.dump(), {}, "window: 900x500 on offscreen", left},
        // Fullscreen covers the (off-screen) desktop and keeps the windowed size for later.
        {"fullscreen as left",
         R"({"width": 900, "height": 500, "fullscreen": true})",
         {},
         "window: 1024x768 on offscreen",
         {{"width", 900}, {"height", 500}, {"fullscreen", true}}},
        {"fullscreen when the player says so",
         R"({"width": 900, "height": 500, "fullscreen": false})",
         {"--set", "window.fullscreen=true"},
         "window: 1024x768 on offscreen",
         {{"width", 900}, {"height", 500}, {"fullscreen", true}}},
        {"a size given wins",
         left.dump(),
         {"--set", "window.width=1000"},
         "window: 1000x720 on offscreen",
         {{"width", 1000}, {"height", 720}, {"fullscreen", false}}},
        {"not JSON: ignored and replaced", "{\"width\": 9", {}, "window: 1280x720 on offscreen", was},
        {"a silly size: ignored", R"({"width": -5, "height": 500})", {}, "window: 1280x720 on offscreen", was},
        {"a huge one is held to the screen limits",
         R"({"width": 99999, "height": 500})",
         {},
         "window: 7680x500 on offscreen",
         {{"width", 7680}, {"height", 500}, {"fullscreen", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        // The previous case's run left its own window.json, which would otherwise be the input of
        // a case that wants none. Removing a file that is not there is no error.
        fs::remove(state());
        if (!c.file.empty()) writeState(c.file);
        ws::test::GameRun r = game(c.args);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find(c.opens), std::string::npos) << r.output;
        // The whole object is compared, so an extra or missing key fails too; the order of keys
        // does not matter.
        EXPECT_EQ(readState(), c.after);
    }
    // A broken file says so.
    writeState("[1, 2]");
    // Unlike the cut-off text in the table, this parses as JSON, so it is the check for an object
    // that has to turn it down.
    ws::test::GameRun r = game({});
    EXPECT_NE(r.output.find("window.json ignored (not a JSON object)"), std::string::npos) << r.output;
}

TEST_F(RememberedWindow, APictureRunKeepsToTheSizeAskedFor) {
    const std::string left = R"({"width": 900, "height": 500, "fullscreen": false})";
    writeState(left);
    ws::test::GameRun r = game({"--screenshot", (dir / "shot.png").string()});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("window: 1280x720 on offscreen"), std::string::npos) << r.output;
    EXPECT_TRUE(fs::exists(dir / "shot.png"));
    // Compared as raw text, not through readState, so that writing the same values back with other
    // spacing would also show.
    std::ifstream in(state());
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), left) << "a picture run rewrote the remembered window";
}

} // namespace
