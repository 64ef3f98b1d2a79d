/*
 * Starts the executable with the given arguments, waits for it to end and returns its exit code
 * with everything it printed.
 */
#pragma once
// Runs the real whistlestop executable from the repository root, its stdout and stderr in one file
// (tests of the command line and of whole runs).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace ws::test {

struct GameRun {
    // Stays -1 when the process could not be started or was ended by a signal.
    int exitCode = -1;
    std::string output;
};

inline GameRun runGame(const std::vector<std::string>& args, const std::filesystem::path& outFile) {
    std::vector<std::string> argv{WS_APP_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    // The pointers lead into argv's strings, so argv must not change until the spawn.
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Sharing one open file keeps both streams in written order instead of overwriting each other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    GameRun r;
    pid_t pid = 0;
    const std::filesystem::path root = std::filesystem::path(WS_DEFAULT_ASSET_DIR).parent_path();
    // Actions run in order, so a relative outFile is opened before the directory changes.
    posix_spawn_file_actions_addchdir_np(&actions, root.c_str());
    int rc = posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return r;
    int status = 0;
    waitpid(pid, &status, 0);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(outFile);
    std::stringstream ss;
    ss << in.rdbuf();
    r.output = ss.str();
    return r;
}

} // namespace ws::test
