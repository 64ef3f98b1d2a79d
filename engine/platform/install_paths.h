#pragma once
// Where the game finds its own files and puts the player's: the asset folder beside the
// executable (installed or in the source tree) and the pictures folder for screenshots.
#include <filesystem>

namespace ws {

// The running executable (/proc/self/exe); empty when it cannot be read.
std::filesystem::path executablePath();

// The asset folder for an executable at `exe`: <exe's folder>/../share/whistlestop of an installed
// game, else `sourceTree` (a build inside the source tree), whichever first holds settings.toml.
// Empty when neither does.
std::filesystem::path findAssetDir(const std::filesystem::path& exe, const std::filesystem::path& sourceTree);

// The user's pictures folder: $XDG_PICTURES_DIR, else XDG_PICTURES_DIR in
// $XDG_CONFIG_HOME/user-dirs.dirs (~/.config when unset), "$HOME" expanded. Empty when neither
// names an absolute folder.
std::filesystem::path picturesFolder();

} // namespace ws
