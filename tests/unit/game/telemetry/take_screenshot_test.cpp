#include "engine/input/input.h"
#include "engine/platform/screen.h"
#include "game/telemetry/take_screenshot.h"
#include "game/telemetry/telemetry_types.h"
#include "tests/unit/support/engine_fixture.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace ws::test {
namespace {

// Runs in a fresh working folder, with the screen capture recorded instead of done.
class TakeScreenshotTest : public EngineFixture {
public:
    void SetUp() override {
        EngineFixture::SetUp();
        registerTelemetryTypes();
        oldCwd = fs::current_path();
        dir = fs::temp_directory_path() / ("ws-shots-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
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
        fs::current_path(oldCwd);
        fs::remove_all(dir);
        EngineFixture::TearDown();
    }
    void touch(const std::string& name) { std::ofstream(dir / name) << "png"; }
    void pressF9() {
        Input::injectKey("f9", true);
        frames(1);
        Input::injectKey("f9", false);
        frames(1);
    }

    fs::path oldCwd, dir;
    std::vector<std::string> captured;
    TakeScreenshot* shots = nullptr;
};

TEST_F(TakeScreenshotTest, NextNameSkipsTakenFiles) {
    struct Case {
        std::vector<std::string> present;
        std::vector<std::string> names; // successive answers
    };
    const Case cases[] = {
        {{}, {"screenshot1.png", "screenshot2.png"}},
        {{"screenshot1.png", "screenshot2.png"}, {"screenshot3.png", "screenshot4.png"}},
        {{"screenshot1.png", "screenshot3.png"}, {"screenshot2.png", "screenshot4.png"}},
        {{"screenshot2.png"}, {"screenshot1.png", "screenshot3.png"}},
    };
    for (const Case& c : cases) {
        for (auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
        for (auto& p : c.present) touch(p);
        TakeScreenshot fresh;
        std::vector<std::string> got;
        for (size_t i = 0; i < c.names.size(); ++i) got.push_back(fresh.nextScreenshotName());
        EXPECT_EQ(got, c.names);
    }
}

// With files 1 and 2 present, the first F9 captures into number 3; nothing happens without F9.
TEST_F(TakeScreenshotTest, F9CapturesIntoTheFirstFreeName) {
    touch("screenshot1.png");
    touch("screenshot2.png");
    log.clear();
    frames(30);
    EXPECT_TRUE(captured.empty());
    EXPECT_TRUE(log.empty());
    Input::injectKey("space", true);
    frames(1);
    Input::injectKey("space", false);
    frames(1);
    EXPECT_TRUE(captured.empty());

    pressF9();
    EXPECT_EQ(captured, std::vector<std::string>{"screenshot3.png"});
    EXPECT_EQ(shots->screenshotCount, 3);
    // Held down, the key captures once.
    Input::injectKey("f9", true);
    frames(5);
    Input::injectKey("f9", false);
    frames(1);
    EXPECT_EQ(captured, (std::vector<std::string>{"screenshot3.png", "screenshot4.png"}));
}

} // namespace
} // namespace ws::test
