// fuzz_replay TARGET PATH...: runs every file under the paths through one fuzz target, as the
// libFuzzer build would, and reports how many it read. A crash or a sanitizer report fails it.
#include "tests/fuzz/fuzz_targets.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc < 3) {
        std::fprintf(stderr, "usage: fuzz_replay TARGET PATH...\n");
        return 2;
    }
    ws::fuzz::setUp();
    const ws::fuzz::Target* target = ws::fuzz::findTarget(argv[1]);
    if (!target) {
        std::fprintf(stderr, "fuzz_replay: no target %s\n", argv[1]);
        return 2;
    }
    int inputs = 0;
    auto replay = [&](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        target->run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ++inputs;
    };
    for (int i = 2; i < argc; ++i) {
        fs::path root = argv[i];
        if (fs::is_regular_file(root)) {
            replay(root);
            continue;
        }
        if (!fs::is_directory(root)) {
            std::fprintf(stderr, "fuzz_replay: %s is neither a file nor a folder\n", argv[i]);
            return 2;
        }
        for (auto& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file()) replay(e.path());
    }
    if (inputs == 0) {
        std::fprintf(stderr, "fuzz_replay: no inputs for %s\n", argv[1]);
        return 1;
    }
    std::printf("fuzz_replay %s: %d inputs\n", argv[1], inputs);
    return 0;
}
