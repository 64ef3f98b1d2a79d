// Screen sleep, vibration, installed-app check, data folder, and the platform module.
#include "engine/audio/audio.h"
#include "engine/core/json_file.h"
#include "engine/log/log.h"
#include "engine/platform/platform_services.h"
#include "engine/settings/settings.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace ws {

namespace {

struct DeviceState {
    int sleepTimeout = Screen::SystemSetting;
    int appliedSleep = Screen::SystemSetting; // what the desktop was last told
    int vibrations = 0;
    bool headless = true;
};

DeviceState& device() {
    static DeviceState d;
    return d;
}

// The window's video system may come up after the boot scene asked; apply once it is there.
void applySleep() {
    auto& d = device();
    if (d.headless || d.appliedSleep == d.sleepTimeout || !SDL_WasInit(SDL_INIT_VIDEO)) return;
    if (d.sleepTimeout == Screen::NeverSleep)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
    d.appliedSleep = d.sleepTimeout;
}

} // namespace

void Screen::setSleepTimeout(int timeout) {
    device().sleepTimeout = timeout;
    applySleep();
}
int Screen::sleepTimeout() { return device().sleepTimeout; }

void Handheld::vibrate() {
    ++device().vibrations;
    if (device().headless || !SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return;
    // Only controllers the input system already opened: FromInstanceID does not open one.
    for (int i = 0, n = SDL_NumJoysticks(); i < n; ++i) {
        if (!SDL_IsGameController(i)) continue;
        if (SDL_GameController* gc = SDL_GameControllerFromInstanceID(SDL_JoystickGetDeviceInstanceID(i))) {
            SDL_GameControllerRumble(gc, 0xC000, 0xC000, 400);
            return;
        }
    }
}
int Handheld::vibrationCount() { return device().vibrations; }
void Handheld::resetVibrationCount() { device().vibrations = 0; }

bool PackageManager::isInstalled(const std::string& packageName) {
    if (!Application::isMobile() || packageName.empty()) return false;
    auto& s = Settings::get();
    if (!s.has("platform.installed_packages")) return false;
    auto list = s.getStringList("platform.installed_packages");
    return std::find(list.begin(), list.end(), packageName) != list.end();
}

std::filesystem::path DataFolder::defaultPath() {
    namespace fs = std::filesystem;
    // XDG says a relative XDG_DATA_HOME is invalid and must be ignored.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x && fs::path(x).is_absolute())
        return fs::path(x) / "whistlestop";
    if (const char* h = std::getenv("HOME"); h && *h) return fs::path(h) / ".local/share/whistlestop";
    return fs::current_path() / ".whistlestop-data";
}

void setApplicationFocus(bool focused) {
    Application::focused = focused;
    if (auto* audio = AudioModule::get()) audio->setPaused(!focused);
}

std::filesystem::path DataFolder::path() {
    if (Application::dataPath.empty()) Application::dataPath = defaultPath();
    std::error_code ec;
    if (!std::filesystem::is_directory(Application::dataPath, ec)) {
        std::filesystem::create_directories(Application::dataPath, ec);
        if (ec) logError("cannot create the data folder {}: {}", Application::dataPath.string(), ec.message());
    }
    return Application::dataPath;
}

bool DataFolder::writeWhole(const std::filesystem::path& file, std::string_view bytes, std::string& error) {
    // A file that already holds these very bytes is left as it is: a start that downloads the same
    // catalogue and icons again would otherwise pay a flush to disk for each of them.
    {
        std::string held, why;
        if (readSmallFile(file.string(), bytes.size(), held, why) && held == bytes) return true;
    }
    std::filesystem::path tmp = file;
    tmp += ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += size_t(n);
    }
    if (!ok || ::fsync(fd) != 0) {
        error = std::strerror(errno ? errno : EIO);
        ::close(fd);
        ::unlink(tmp.c_str());
        return false;
    }
    if (::close(fd) != 0 || ::rename(tmp.c_str(), file.c_str()) != 0) {
        error = std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

PlatformModule::PlatformModule(bool headless) {
    device().headless = headless;
    device().appliedSleep = Screen::SystemSetting;
    UrlOpener::setMode(headless ? UrlOpener::Mode::Record : UrlOpener::Mode::Launch);
}

void PlatformModule::beginFrame() {
    UrlOpener::reapChildren(false);
    applySleep();
}

} // namespace ws
