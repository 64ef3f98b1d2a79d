/*
 * Works out folders from the running executable, the environment and the desktop's user-dirs.dirs
 * file, without creating anything. The path from executablePath can be passed to findAssetDir,
 * which probes for settings.toml. Failures come back as empty paths rather than exceptions or log
 * lines, so callers test for empty.
 */
#include "engine/platform/install_paths.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace ws {

fs::path executablePath() {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : p;
}

fs::path findAssetDir(const fs::path& exe, const fs::path& sourceTree) {
    std::error_code ec;
    // The error_code overload makes an unreadable or missing folder count as "not here" instead of
    // throwing.
    auto holds = [&](const fs::path& dir) {
        return !dir.empty() && fs::is_regular_file(dir / "settings.toml", ec);
    };
    if (!exe.empty()) {
        // Purely textual: /opt/ws/bin/game gives /opt/ws/share/whistlestop, with the ".." folded
        // away.
        fs::path installed = (exe.parent_path() / ".." / "share" / "whistlestop").lexically_normal();
        if (holds(installed)) return installed;
    }
    if (holds(sourceTree)) return sourceTree;
    return {};
}

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// One value of user-dirs.dirs: XDG_PICTURES_DIR="$HOME/Pictures" (a shell assignment, quoted,
// where only $HOME is expanded).
std::string userDirsValue(const fs::path& file, const std::string& key) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        // Comparing the "=" too keeps a longer key with the same beginning from matching. The
        // first matching line decides, even when its value turns out malformed.
        if (line.compare(start, key.size() + 1, key + "=") != 0) continue;
        std::string value = line.substr(start + key.size() + 1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
            value.pop_back();
        // The size test stops a lone quote from counting as both the opening and the closing one.
        if (value.size() < 2 || value.front() != '"' || value.back() != '"') return {};
        value = value.substr(1, value.size() - 2);
        if (value.rfind("$HOME", 0) == 0) {
            std::string home = env("HOME");
            if (home.empty()) return {};
            value = home + value.substr(5);
        }
        return value;
    }
    return {};
}

} // namespace

fs::path picturesFolder() {
    fs::path p = env("XDG_PICTURES_DIR");
    if (p.empty() || !p.is_absolute()) {
        fs::path config = env("XDG_CONFIG_HOME");
        if (config.empty() || !config.is_absolute()) {
            std::string home = env("HOME");
            config = home.empty() ? fs::path() : fs::path(home) / ".config";
        }
        p = config.empty() ? fs::path()
                           : fs::path(userDirsValue(config / "user-dirs.dirs", "XDG_PICTURES_DIR"));
    }
    // Checked again because the value from the file may itself be empty or relative.
    if (p.empty() || !p.is_absolute()) return {};
    return p.lexically_normal();
}

} // namespace ws
