/*
 * Starts the opener as a child process with posix_spawnp and returns without waiting for it. On
 * success the caller owns the pid and must collect it; on failure pid is left untouched and error
 * holds the reason.
 */
#include "engine/platform/url_launch.h"

#include <cstring>
#include <fcntl.h>
#include <spawn.h>

extern char** environ;

namespace ws {

bool launchUrlOpener(const std::string& program, const std::string& address, int& pid, std::string& error) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The opener must not read the game's terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // argv needs writable char pointers, hence the local copies of the const strings.
    std::string prog = program;
    std::string arg = address;
    char* argv[] = {prog.data(), arg.data(), nullptr};
    pid_t child = 0;
    // The spawn call returns its error number directly, so strerror gets rc, not errno.
    int rc = posix_spawnp(&child, prog.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        error = std::strerror(rc);
        return false;
    }
    pid = int(child);
    return true;
}

} // namespace ws
