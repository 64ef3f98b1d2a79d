// Writes the game's icon as PNG files in the desktop's icon sizes: assets/icons/whistlestop-N.png.
// The window uses the 64-pixel one; an install puts each into the hicolor icon theme.
#include "engine/platform/app_icon.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
    std::string out = "assets/icons";
    CLI::App cli{"Draws the game's icon into PNG files of the desktop's icon sizes."};
    cli.add_option("--out", out, "Folder to write whistlestop-N.png into")->capture_default_str();
    CLI11_PARSE(cli, argc, argv);
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        std::string path = out + "/whistlestop-" + std::to_string(size) + ".png";
        std::string error;
        if (!ws::writePng(path, ws::makeAppIcon(size), error)) {
            std::fprintf(stderr, "make_icons: %s: %s\n", path.c_str(), error.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}
