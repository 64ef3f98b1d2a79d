// Scenario lines with values that once hung the run, ran nothing, or stored a part of a number.
#include "engine/prefs/preference_store.h"
#include "engine/scenario/scenario.h"
#include "tests/unit/support/engine_fixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace ws::test {
namespace {

class ScenarioValues : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // Commands go in after the base set-up and before any runner is made, since every test
        // here runs its lines through them.
        registerCoreScenarioCommands();
        scenes["Idle"] = R"({"objects": [{"name": "Idle"}]})";
    }
    // Runs the lines after loading an idle scene; the run's exit code.
    int run(const std::string& lines) {
        // The runner is new for each call but the engine is the fixture's, so a preference stored
        // by one line is still there after later runs.
        ScenarioRunner runner(*engine);
        return runner.runText("load Idle\n" + lines + "\n");
    }
};

TEST_F(ScenarioValues, AbsurdValuesAreErrorsNotHangs) {
    const char* refused[] = {
        "dt 1e-50",
        "dt 1e-300",
        "dt 0",
        "dt nan",
        "dt inf",
        "dt 5",
        "timescale 1e39",
        "timescale -1",
        "timescale nan",
        "frames 1e10",
        "frames 2.5",
        "frames -1",
        "frames 12abc",
        "advance 1e12",
        "advance -3",
        "pref int k 12abc",
        "pref int k 4294967296",
        "pref int k 2.5",
        "pref float k 1e39",
        "pref float k nan",
        "expect pref int k 7x",
    };
    for (const char* line : refused) {
        EXPECT_EQ(run(line), 1) << line;
    }
    // The refused pref lines all use the key k, so one look covers them. It has to come before the
    // accepted list, which stores -12 under that key.
    EXPECT_EQ(prefs().typeOf("k"), PreferenceStore::Type::None) << "no refused value reached the store";

    // Zero is fine for timescale and frames though not for dt, and dt 1 passes where dt 5 was
    // refused.
    const char* accepted[] = {"dt 0.0001", "dt 1",        "timescale 100",  "timescale 0",     "frames 0",
                              "frames 3",  "advance 0.1", "pref int k -12", "pref float f 1e3"};
    for (const char* line : accepted) EXPECT_EQ(run(line), 0) << line;
    EXPECT_EQ(prefs().getInt("k"), -12);
    EXPECT_EQ(prefs().getFloat("f"), 1000.0f);
}

TEST_F(ScenarioValues, OnlyPlainFilesAreScenarios) {
    auto dir = std::filesystem::temp_directory_path() / ("ws-scn-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // A directory, a device that never reaches an end of file, and a missing file all give 2,
    // apart from the 1 of a bad line.
    for (const std::string& path : {dir.string(), std::string("/dev/zero"), (dir / "none.scn").string()}) {
        ScenarioRunner runner(*engine);
        EXPECT_EQ(runner.runFile(path), 2) << path;
    }
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace ws::test
