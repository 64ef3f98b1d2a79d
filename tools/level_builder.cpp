// level_builder: expands the level sources under assets/levels/ into the gameplay scene and the
// train prefabs. Run it from the repository root after editing a level source:
//
//   build/dev/level_builder            # writes assets/scenes/GamePlay.json, the train prefabs and
//                                      # the trains' models
//   build/dev/level_builder --check    # exits 1 when the committed files differ from the sources
//
// A source it cannot build from is refused with one line naming the file and entry, exit 1.
#include "tools/content/level_builder.h"
#include "tools/content/scene_writer.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>
#include <sstream>

int main(int argc, char** argv) {
    std::string assets = "assets";
    bool check = false;
    CLI::App cli{"Expand assets/levels/ into the gameplay scene and the train prefabs."};
    cli.add_option("--assets", assets, "The assets folder (default: ./assets)");
    cli.add_flag("--check", check, "Compare with the committed files instead of writing them");
    CLI11_PARSE(cli, argc, argv);

    ws::content::BuildInput in;
    ws::content::BuildOutput out;
    std::string error;
    try {
        if (!ws::content::readSources(assets + "/levels", in, error) ||
            !ws::content::buildGamePlay(in, out, error)) {
            std::fprintf(stderr, "level_builder: %s\n", error.c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        // A reader that let a library error through: still one line and no abort.
        std::fprintf(stderr, "level_builder: %s/levels: %s\n", assets.c_str(), e.what());
        return 1;
    }
    int drifted = 0;
    for (auto& [name, doc] : out.files) {
        std::string path = assets + "/" + name;
        std::string text = ws::content::documentText(doc);
        if (check) {
            std::ifstream f(path);
            std::stringstream ss;
            ss << f.rdbuf();
            if (!f || ss.str() != text) {
                std::fprintf(stderr, "level_builder: %s differs from its sources\n", path.c_str());
                ++drifted;
            }
            continue;
        }
        std::ofstream f(path, std::ios::trunc);
        f << text;
        if (!f) {
            std::fprintf(stderr, "level_builder: cannot write %s\n", path.c_str());
            return 2;
        }
        std::printf("wrote %s\n", path.c_str());
    }
    return drifted ? 1 : 0;
}
