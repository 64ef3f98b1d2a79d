/*
 * Tests two platform services that depend on process-wide state. PackageManager answers from the
 * platform.installed_packages setting and Application::platform, so its test sets both and
 * switches the platform back to Desktop at the end. DataFolder is tested on real files and
 * variables: writeWhole by content and file time, defaultPath by changing XDG_DATA_HOME and HOME,
 * and path by pointing Application::dataPath into a temporary folder.
 */
#include "engine/core/registry.h"
#include "engine/log/log.h"
#include "engine/platform/platform_services.h"
#include "engine/settings/settings.h"
#include "tests/unit/support/scoped_env.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <unistd.h>

namespace ws {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;

TEST(PackageManager, AnswersFromTheConfiguredListOnDeviceProfilesOnly) {
    Log::setStderrEnabled(false);
    Settings::get().load(Assets::path("settings.toml"), fs::path(), {}, false);
    ASSERT_TRUE(Settings::get().set("platform.installed_packages", "com.example.one,com.example.two"));
    struct Case {
        Platform platform;
        const char* package;
        bool installed;
    };
    const Case cases[] = {
        {Platform::Android, "com.example.one", true},
        {Platform::Android, "com.example.two", true},
        {Platform::Android, "com.example.three", false},
        {Platform::Android, "com.example", false}, // whole names only
        {Platform::Android, "", false},
        {Platform::IOS, "com.example.two", true},
        {Platform::Desktop, "com.example.one", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(platformName(c.platform)) + " " + c.package);
        Application::platform = c.platform;
        EXPECT_EQ(PackageManager::isInstalled(c.package), c.installed);
    }
    Application::platform = Platform::Android;
    // The platform stays Android and only the list changes, so a name that matched above must now
    // fail: a changed setting has to count on the next call.
    ASSERT_TRUE(Settings::get().set("platform.installed_packages", "[]"));
    EXPECT_FALSE(PackageManager::isInstalled("com.example.one"));
    Application::platform = Platform::Desktop;
    Log::setStderrEnabled(true);
}

// A whole-file write replaces the file's bytes, or leaves the file alone when it already holds
// them (no temporary file, no flush, the same modification time).
TEST(DataFolder, WriteWholeReplacesAFileAndLeavesOneThatHoldsTheSameBytes) {
    const fs::path dir = fs::temp_directory_path() / ("ws-write-whole-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "cache.json";
    auto read = [&] {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // A day back, so a rewritten file's time differs from it at once and no step has to sleep for
    // the clock to move.
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(24);
    struct Step {
        const char* bytes;
        bool rewritten; // the file was written again (its time moved on)
    };
    // Order matters: each step is judged against the bytes the step before it left. {"apps": 2}
    // follows {"apps": 1} with the same 11 bytes of length, so comparing sizes alone would miss
    // the change.
    const Step steps[] = {
        {"{\"apps\": 1}", true},  // a new file
        {"{\"apps\": 1}", false}, // the same bytes: left alone
        {"{\"apps\": 2}", true},  // other bytes of the same length
        {"{\"apps\": 22}", true}, // longer
        {"{\"apps\": 2}", true},  // shorter: a file that begins with the new bytes is not the same
        {"", true},
        {"", false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.bytes);
        // Ages the file before the write; a time still equal to past afterwards means writeWhole
        // did not touch it. On the first step there is no file yet, and the new one gets the
        // current time.
        if (fs::exists(file)) fs::last_write_time(file, past);
        std::string error;
        ASSERT_TRUE(DataFolder::writeWhole(file, s.bytes, error)) << error;
        EXPECT_EQ(read(), s.bytes);
        EXPECT_EQ(fs::last_write_time(file) != past, s.rewritten);
        EXPECT_FALSE(fs::exists(dir / "cache.json.tmp"));
    }
    fs::remove_all(dir);
}

TEST(DataFolder, FollowsXdgThenHomeAndIsCreatedOnDemand) {
    ScopedEnv xdg("XDG_DATA_HOME"), home("HOME");
    struct Case {
        const char* xdg;
        const char* home;
        fs::path expected;
    };
    const Case cases[] = {
        {"/data/xdg", "/home/me", "/data/xdg/whistlestop"},
        {"relative/xdg", "/home/me", "/home/me/.local/share/whistlestop"}, // XDG: relative is ignored
        {"", "/home/me", "/home/me/.local/share/whistlestop"},
        {nullptr, "/home/me", "/home/me/.local/share/whistlestop"},
        {nullptr, nullptr, fs::current_path() / ".whistlestop-data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " / " + (c.home ? c.home : "(unset)"));
        xdg.set(c.xdg ? std::optional<std::string>(c.xdg) : std::nullopt);
        home.set(c.home ? std::optional<std::string>(c.home) : std::nullopt);
        EXPECT_EQ(DataFolder::defaultPath(), c.expected);
    }

    std::string pattern = (fs::temp_directory_path() / "ws-data-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so it needs the string's own buffer, and pattern holds
    // the real folder name from here on.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    auto saved = Application::dataPath;
    // Two levels that do not exist yet, so path() has to create the parent as well. The directory
    // check must come after that call, since the call is what creates the folder.
    Application::dataPath = fs::path(pattern) / "nested" / "whistlestop";
    EXPECT_EQ(DataFolder::path(), Application::dataPath);
    EXPECT_TRUE(fs::is_directory(Application::dataPath));
    Application::dataPath = saved;
    fs::remove_all(pattern);
}

} // namespace
} // namespace ws
