/*
 * Feeds SDL up to two mapping files and returns the sum of the newly added mappings.
 * loadControllerMappings chooses the files, and loadFile checks, loads and logs one at a time. A
 * file that is absent, too large or unreadable counts as 0, so its failure does not stop the
 * other.
 */
#include "engine/platform/controller_mappings.h"

#include "engine/log/log.h"

#include <SDL.h>

#include <cstdlib>
#include <system_error>

namespace ws {

namespace {

int loadFile(const std::filesystem::path& file, const char* from) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        // The variable names a file that is not there: say so, the player set it for a reason.
        if (std::string_view(from) == "SDL_GAMECONTROLLERCONFIG_FILE")
            logError("controllers: {} names {}, which is not a file", from, file.string());
        return 0;
    }
    const auto size = std::filesystem::file_size(file, ec);
    // Checked before SDL reads anything; a file of exactly the limit still passes.
    if (ec || size > kControllerDbMaxBytes) {
        logError("controllers: {} ({}) is larger than {} bytes, not read", file.string(), from,
                 kControllerDbMaxBytes);
        return 0;
    }
    const int n = SDL_GameControllerAddMappingsFromFile(file.string().c_str());
    // SDL reports failure as a negative count, which must not reach the caller's total.
    if (n < 0) {
        logError("controllers: {} ({}) could not be read: {}", file.string(), from, SDL_GetError());
        return 0;
    }
    logInfo("controllers: {} new mappings from {}", n, file.string());
    return n;
}

} // namespace

int loadControllerMappings(const std::filesystem::path& dataFolder) {
    int total = 0;
    // A variable set to an empty string is treated like an unset one.
    if (const char* env = std::getenv("SDL_GAMECONTROLLERCONFIG_FILE"); env && *env)
        total += loadFile(env, "SDL_GAMECONTROLLERCONFIG_FILE");
    if (!dataFolder.empty()) total += loadFile(dataFolder / kControllerDbFile, "data folder");
    return total;
}

} // namespace ws
