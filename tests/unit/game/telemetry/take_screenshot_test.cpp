/*
 * Checks how screenshots get their folder and number, and that F9 triggers them. The fixture
 * points the pictures and data folders at a temporary tree and replaces the screen capture with a
 * handler that only records the path. No image is therefore written, and a name counts as taken on
 * disk only when a test creates the file itself. Key presses are injected and need a frame to be
 * seen, so a press is always followed by frames. The environment, the data path and the handler
 * outlive a single test unless they are undone in TearDown.
 */
#include "engine/input/input.h"
#include "engine/platform/screen.h"
#include "game/telemetry/take_screenshot.h"
#include "game/telemetry/telemetry_types.h"
#include "tests/unit/support/engine_fixture.h"
#include "tests/unit/support/scoped_env.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;

namespace ws::test {
namespace {

// Screenshots go to a fresh pictures folder (XDG_PICTURES_DIR), with the screen capture recorded
// instead of done.
class TakeScreenshotTest : public EngineFixture {
public:
    void SetUp() override {
        EngineFixture::SetUp();
        registerTelemetryTypes();
        // The process id and the test's name keep runs side by side out of each other's folders.
        // Anything left under the same name is removed before the folders are made.
        base = fs::temp_directory_path() / ("ws-shots-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        dir = base / "Pictures";
        fs::remove_all(base);
        fs::create_directories(dir);
        fs::create_directories(base / "data");
        oldData = Application::dataPath;
        Application::dataPath = base / "data";
        pictures.emplace("XDG_PICTURES_DIR", dir.string());
        // Stands in for the real capture and reports success. It holds a pointer to this fixture,
        // so TearDown takes it out before the fixture goes away.
        Screen::setCaptureHandler([this](const std::string& path) {
            captured.push_back(path);
            return true;
        });
        scenes["Shots"] = R"({"objects": [{"name": "Keys", "components": [{"type": "TakeScreenshot"}]}]})";
        ASSERT_TRUE(engine->loadSceneNow("Shots"));
        frames(1);
        shots = engine->activeScene().findPath("/Keys")->getComponent<TakeScreenshot>();
        ASSERT_NE(shots, nullptr);
    }
    void TearDown() override {
        Screen::setCaptureHandler(nullptr);
        pictures.reset();
        Application::dataPath = oldData;
        fs::remove_all(base);
        EngineFixture::TearDown();
    }
    void touch(const std::string& name) { std::ofstream(dir / name) << "png"; }
    std::string in(const std::string& name) const { return (dir / name).string(); }
    // The release gets its own frame, so that the next call counts as a new press and not as the
    // same key still held.
    void pressF9() {
        Input::injectKey("f9", true);
        frames(1);
        Input::injectKey("f9", false);
        frames(1);
    }

    fs::path base, dir, oldData;
    // Optional because the folder's name is known only in SetUp, and because TearDown can then end
    // the override at a chosen point.
    std::optional<ScopedEnv> pictures;
    std::vector<std::string> captured;
    TakeScreenshot* shots = nullptr;
};

TEST_F(TakeScreenshotTest, NextNameSkipsTakenFiles) {
    struct Case {
        std::vector<std::string> present;
        std::vector<std::string> names; // successive answers
    };
    // No file is created between the answers, so the second one depends on the object's own
    // counter as well as on the disk. With 1 and 3 present, the first answer is 2. The count then
    // goes on to 3, finds it taken and gives 4.
    const Case cases[] = {
        {{}, {"screenshot1.png", "screenshot2.png"}},
        {{"screenshot1.png", "screenshot2.png"}, {"screenshot3.png", "screenshot4.png"}},
        {{"screenshot1.png", "screenshot3.png"}, {"screenshot2.png", "screenshot4.png"}},
        {{"screenshot2.png"}, {"screenshot1.png", "screenshot3.png"}},
    };
    for (const Case& c : cases) {
        for (auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
        for (auto& p : c.present) touch(p);
        // A new object for each row, since the counter would otherwise carry on from the row
        // before.
        TakeScreenshot fresh;
        std::vector<std::string> got;
        std::vector<std::string> want;
        for (size_t i = 0; i < c.names.size(); ++i) {
            got.push_back(fresh.nextScreenshotName());
            want.push_back(in(c.names[i]));
        }
        EXPECT_EQ(got, want);
    }
}

// With files 1 and 2 present, the first F9 captures into number 3; nothing happens without F9.
TEST_F(TakeScreenshotTest, F9CapturesIntoTheFirstFreeName) {
    touch("screenshot1.png");
    touch("screenshot2.png");
    log.clear();
    // Half a minute's patience is not needed here: thirty frames without a key, and then one with
    // another key, must neither capture nor log anything.
    frames(30);
    EXPECT_TRUE(captured.empty());
    EXPECT_TRUE(log.empty());
    Input::injectKey("space", true);
    frames(1);
    Input::injectKey("space", false);
    frames(1);
    EXPECT_TRUE(captured.empty());

    pressF9();
    EXPECT_EQ(captured, std::vector<std::string>{in("screenshot3.png")});
    // The count holds the number last used, not how many captures were made: one capture has
    // brought it to 3.
    EXPECT_EQ(shots->screenshotCount, 3);
    // Held down, the key captures once.
    Input::injectKey("f9", true);
    // The key stays down for five frames but adds only screenshot4.png. Since screenshot3.png was
    // never really written, the 4 comes from the counter.
    frames(5);
    Input::injectKey("f9", false);
    frames(1);
    EXPECT_EQ(captured, (std::vector<std::string>{in("screenshot3.png"), in("screenshot4.png")}));
}

// The pictures folder comes from XDG_PICTURES_DIR, else from user-dirs.dirs in the config folder
// ($HOME expanded); a relative, missing or unset one leaves the screenshots in the data folder.
TEST_F(TakeScreenshotTest, FolderIsThePicturesFolderElseTheDataFolder) {
    const fs::path config = base / "config", home = base / "home";
    fs::create_directories(config);
    fs::create_directories(home / "Bilder");
    struct Case {
        std::optional<std::string> env;  // XDG_PICTURES_DIR
        std::optional<std::string> dirs; // user-dirs.dirs in XDG_CONFIG_HOME
        fs::path want;
    };
    const Case cases[] = {
        {dir.string(), std::nullopt, dir},
        {dir.string(), "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", dir}, // the variable wins
        {std::nullopt, "# comment\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", home / "Bilder"},
        {std::nullopt, "XDG_PICTURES_DIR=\"" + dir.string() + "\"\n", dir},
        {"Pictures", std::nullopt, base / "data"},                        // relative: ignored
        {(base / "missing").string(), std::nullopt, base / "data"},       // not there
        {std::nullopt, "XDG_PICTURES_DIR=$HOME/Bilder\n", base / "data"}, // unquoted: not the format
        {std::nullopt, std::nullopt, base / "data"},
    };
    // Both variables stay redirected for the whole test, so the real home and config folders of
    // the user who runs it play no part.
    ScopedEnv configHome("XDG_CONFIG_HOME", config.string()), homeDir("HOME", home.string());
    for (const Case& c : cases) {
        // An empty optional means that the variable is unset, which also hides the value the
        // fixture put there. The override ends with each round of the loop.
        ScopedEnv env("XDG_PICTURES_DIR", c.env);
        // Removes the file of the previous row, so that a row without one really has none.
        fs::remove(config / "user-dirs.dirs");
        if (c.dirs) std::ofstream(config / "user-dirs.dirs") << *c.dirs;
        EXPECT_EQ(TakeScreenshot::screenshotFolder(), c.want)
            << c.env.value_or("(unset)") << " / " << c.dirs.value_or("(none)");
    }
    // In the data folder the numbering starts over from what is there.
    ScopedEnv env("XDG_PICTURES_DIR", std::nullopt);
    // With the variable unset and the last row's file holding no entry, the data folder is used.
    // Number 1 is taken there, so the new object answers with 2.
    std::ofstream(base / "data" / "screenshot1.png") << "png";
    TakeScreenshot fresh;
    EXPECT_EQ(fresh.nextScreenshotName(), (base / "data" / "screenshot2.png").string());
}

} // namespace
} // namespace ws::test
