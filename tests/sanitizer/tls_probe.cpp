// A run-time loaded library's thread-local block placed 16 bytes into a page, then a clean exit:
// the sanitizer build's leak check at exit must get through it (see cmake/sanitizer_options.cpp).
//   tls_probe FILLER LIBRARY
// Exits 0 when the block landed there and the process got through its exit, 2 when the heap
// could not be arranged so.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void* load(const char* path, const char* symbol) {
    void* lib = dlopen(path, RTLD_NOW);
    void* fn = lib ? dlsym(lib, symbol) : nullptr;
    if (!fn) std::fprintf(stderr, "tls_probe: %s\n", dlerror());
    return fn;
}

void* kept[8192];

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tls_probe FILLER LIBRARY\n");
        return 2;
    }
    // The loader puts the first run-time libraries' blocks in its spare static space; the filler
    // takes it up, so the probe library's block is allocated from the heap, on its first use.
    auto touch = reinterpret_cast<std::size_t (*)()>(load(argv[1], "ws_tls_filler_touch"));
    auto offset = reinterpret_cast<std::uintptr_t (*)()>(load(argv[2], "ws_tls_probe_offset"));
    if (!touch || !offset) return 2;
    touch();
    // Small allocations come one after another from the same run of chunks, so step the heap
    // until the next small block would start 16 bytes into a page.
    int n = 0;
    kept[n++] = std::malloc(4);
    kept[n++] = std::malloc(4);
    const auto stride = reinterpret_cast<std::uintptr_t>(kept[1]) - reinterpret_cast<std::uintptr_t>(kept[0]);
    while (n < 8192 && (reinterpret_cast<std::uintptr_t>(kept[n - 1]) + stride) % 4096 != 16)
        kept[n++] = std::malloc(4);
    const std::uintptr_t at = offset();
    std::printf("tls_probe: the library's thread-local block starts %zu bytes into its page\n", size_t(at));
    for (int i = 0; i < n; ++i) std::free(kept[i]);
    return at == 16 ? 0 : 2;
}
