#pragma once
// Platform services the game calls: opening links, the screen-sleep setting, vibration, the
// installed-app check and the app's data folder. Headless each records what it was asked, so
// tests and scenarios can check it (`expect opened`, `expect vibrations`, `expect sleeptimeout`);
// in the window each does the real thing where the desktop has one.
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/platform/screen.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ws {

// Opens web links in the user's browser. Never through a shell: the opener program gets the URL
// as one argument of its own. Only http and https links are opened; store links (market://) are
// first turned into the store's web page from the settings store.web_base (details?id=...) and
// store.web_search_base (search?q=...).
class UrlOpener {
public:
    enum class Mode {
        Record, // log and record only (headless)
        Launch, // also start the opener program
    };
    struct Request {
        std::string url;     // as asked
        std::string address; // what the opener program gets (the web page for a store link)
    };

    // Returns false, after logging an error, when the link is refused or the program cannot start.
    static bool open(const std::string& url);
    // The links accepted so far (refused ones are only logged), oldest first.
    static const std::vector<Request>& opened();
    static void clearOpened();

    // The web address a link opens as, or empty with `why` set when it is refused.
    static std::string webAddress(const std::string& url, std::string& why);

    static void setMode(Mode m);
    static Mode mode();
    // The program started for each link, looked up on PATH unless it holds a slash.
    static void setProgram(std::string program); // default "xdg-open"
    static const std::string& program();

    // Collects finished opener programs, logging those that failed. With wait, blocks until all
    // have ended (tests); the frame loop calls it without.
    static void reapChildren(bool wait = false);
    static size_t runningChildren();
};

// Screen (size, capture, sleep timeout) lives in engine/platform/screen.h.

struct Handheld {
    // A short rumble of the game controller when one is open; otherwise recorded only.
    static void vibrate();
    static int vibrationCount(); // since the start or the last reset
    static void resetVibrationCount();
};

struct PackageManager {
    // On the android and ios device profiles: whether packageName is in the setting
    // platform.installed_packages. On the desktop nothing is installed.
    static bool isInstalled(const std::string& packageName);
};

struct DataFolder {
    // Application::dataPath when set, else defaultPath(); created when missing.
    static std::filesystem::path path();
    // $XDG_DATA_HOME/whistlestop (an absolute XDG_DATA_HOME only), else
    // ~/.local/share/whistlestop, else .whistlestop-data in the working folder.
    static std::filesystem::path defaultPath();
    // Replaces `file` with `bytes` as a whole: written to a temporary file beside it, flushed to
    // disk, then renamed over it, so a crash or a full disk leaves the old file or the new one,
    // never half of either. False with the reason in `error` (the old file then stays). A file that
    // already holds exactly these bytes is not written again.
    static bool writeWhole(const std::filesystem::path& file, std::string_view bytes, std::string& error);
};

// The game went to the background (false) or came back (true): sets Application::focused and
// holds or releases every sound. The window calls it on focus changes; the level's keys open the
// pause panel when they see it go.
void setApplicationFocus(bool focused);

// Frame-loop side of the services: reaps opener programs, applies the sleep setting once the
// window's video system is up.
class PlatformModule : public EngineModule {
public:
    explicit PlatformModule(bool headless);
    const char* moduleName() const override { return "platform"; }
    void beginFrame() override;
};

// The services as operations, for button bindings in scene data ("open this page", "quit").
class DeviceActions : public Component {
public:
    void OpenURL(const std::string& url) { UrlOpener::open(url); }
    void Vibrate() { Handheld::vibrate(); }
    void KeepScreenOn() { Screen::setSleepTimeout(Screen::NeverSleep); }
    void Quit() { Application::quit(); }
};

// Registers DeviceActions, the scenario expectations and the reset of recorded state before
// each scenario.
void registerPlatformTypes();

} // namespace ws
