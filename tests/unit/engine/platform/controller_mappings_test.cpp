/*
 * Checks that loadControllerMappings reads both the file named by SDL_GAMECONTROLLERCONFIG_FILE
 * and the one in the data folder, and how it reports the results. The fixture starts SDL's
 * controller subsystem, which holds the mapping table, and makes a temporary folder. A log
 * subscription sorts messages into errors and infos, so the tests compare the returned count, the
 * log text and the name SDL then holds for a pad.
 */
#include "engine/platform/controller_mappings.h"

#include "engine/log/log.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace ws {
namespace {

namespace fs = std::filesystem;

// Two made-up pads: nothing SDL ships knows these GUIDs.
const char* kPadA = "03000000aaaa0000bbbb000000000000";
const char* kPadB = "03000000cccc0000dddd000000000000";

// Ends in a newline so that calls can be joined into one file. SDL loads a database line only when
// its platform field matches the running system, so the expected counts hold on Linux.
std::string line(const char* guid, const char* name) {
    return std::string(guid) + "," + name +
           ",a:b0,b:b1,start:b7,dpup:h0.1,dpdown:h0.4,leftx:a0,lefty:a1,platform:Linux,\n";
}

// A mapping reads guid,name,bindings, so the name lies between the first two commas. Empty when
// SDL has no mapping; the string SDL returns is the caller's to free.
std::string mappingName(const char* guid) {
    char* m = SDL_GameControllerMappingForGUID(SDL_JoystickGetGUIDFromString(guid));
    if (!m) return {};
    std::string s(m);
    SDL_free(m);
    auto a = s.find(','), b = s.find(',', a + 1);
    return s.substr(a + 1, b - a - 1);
}

class ControllerMappings : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        dir = fs::temp_directory_path() / ("ws-pads-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        unsetenv("SDL_GAMECONTROLLERCONFIG_FILE");
        sub = Log::subscribe(
            [this](const LogMessage& m) { (m.kind == LogKind::Error ? errors : infos).push_back(m.text); });
    }
    void TearDown() override {
        Log::unsubscribe(sub);
        unsetenv("SDL_GAMECONTROLLERCONFIG_FILE");
        fs::remove_all(dir);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
    fs::path dir;
    int sub = 0;
    std::vector<std::string> infos, errors;
};

TEST_F(ControllerMappings, FromTheDataFolderAndTheVariableTheLaterWinning) {
    write(dir / kControllerDbFile,
          line(kPadA, "Folder Pad") + "# a comment line\n" + line(kPadB, "Folder Pad B"));
    const fs::path other = dir / "elsewhere.txt";
    write(other, line(kPadA, "Variable Pad"));
    setenv("SDL_GAMECONTROLLERCONFIG_FILE", other.c_str(), 1);
    // Pad A's second line replaces its mapping: two controllers are new.
    EXPECT_EQ(loadControllerMappings(dir), 2);
    // The variable's file is read first and adds A, 1 new. The folder's file then replaces A and
    // adds B, 1 new again: 2 in all, with A left as Folder Pad.
    EXPECT_EQ(mappingName(kPadA), "Folder Pad");
    EXPECT_EQ(mappingName(kPadB), "Folder Pad B");
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0], "controllers: 1 new mappings from " + other.string());
    EXPECT_EQ(infos[1], "controllers: 1 new mappings from " + (dir / kControllerDbFile).string());
}

TEST_F(ControllerMappings, NoFileIsQuietAMissingNamedFileOrAnOversizedOneIsAnError) {
    EXPECT_EQ(loadControllerMappings(dir), 0);
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(infos.empty());

    setenv("SDL_GAMECONTROLLERCONFIG_FILE", (dir / "missing.txt").c_str(), 1);
    EXPECT_EQ(loadControllerMappings(dir), 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("which is not a file"), std::string::npos) << errors[0];

    unsetenv("SDL_GAMECONTROLLERCONFIG_FILE");
    {
        std::ofstream big(dir / kControllerDbFile, std::ios::binary);
        // One byte written at offset kControllerDbMaxBytes makes the file one byte longer than the
        // limit. The block closes the stream before the load looks at it.
        big.seekp(std::streamoff(kControllerDbMaxBytes));
        big.put('\n');
    }
    EXPECT_EQ(loadControllerMappings(dir), 0);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[1].find("not read"), std::string::npos) << errors[1];
}

} // namespace
} // namespace ws
