#pragma once
// The window's size and fullscreen state kept between runs, as a small JSON file.
#include <filesystem>
#include <string>

namespace ws {

struct RememberedWindow {
    int width = 0, height = 0; // in points, out of fullscreen
    bool fullscreen = false;
};

// False with the reason when the file cannot be read or is not {"width": W, "height": H,
// "fullscreen": B} with a sane size; `out` is then unchanged.
bool readRememberedWindow(const std::filesystem::path& file, RememberedWindow& out, std::string& why);
// Replaces the file as a whole (DataFolder::writeWhole).
bool writeRememberedWindow(const std::filesystem::path& file, const RememberedWindow& state, std::string& why);

} // namespace ws
