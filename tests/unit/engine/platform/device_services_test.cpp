#include "engine/core/registry.h"
#include "engine/log/log.h"
#include "engine/platform/platform_services.h"
#include "engine/settings/settings.h"
#include "tests/unit/support/scoped_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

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
    ASSERT_TRUE(Settings::get().set("platform.installed_packages", "[]"));
    EXPECT_FALSE(PackageManager::isInstalled("com.example.one"));
    Application::platform = Platform::Desktop;
    Log::setStderrEnabled(true);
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
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    auto saved = Application::dataPath;
    Application::dataPath = fs::path(pattern) / "nested" / "whistlestop";
    EXPECT_EQ(DataFolder::path(), Application::dataPath);
    EXPECT_TRUE(fs::is_directory(Application::dataPath));
    Application::dataPath = saved;
    fs::remove_all(pattern);
}

} // namespace
} // namespace ws
