#pragma once
// Game controller mappings beyond the ones SDL knows: text files of "GUID,name,mapping" lines in
// SDL's database format. Loaded when the window starts the controller support, from the file
// named by SDL_GAMECONTROLLERCONFIG_FILE and then from gamecontrollerdb.txt in the data folder
// (the later file wins for a controller both name). Each file read is logged with its count.
#include <cstdint>
#include <filesystem>

namespace ws {

inline constexpr const char* kControllerDbFile = "gamecontrollerdb.txt";
inline constexpr std::uintmax_t kControllerDbMaxBytes = 8u << 20;

// Needs SDL's controller subsystem started. Returns how many controllers got a mapping they
// did not have (a line for a known controller replaces its mapping and is not counted).
int loadControllerMappings(const std::filesystem::path& dataFolder);

} // namespace ws
