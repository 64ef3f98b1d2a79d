// A library with a large thread-local block: loaded first by tls_probe, it takes up the loader's
// spare static space, so that the next library's block is allocated from the heap.
#include <cstddef>

extern "C" {
thread_local volatile char ws_tls_filler_block[4000];

std::size_t ws_tls_filler_touch() {
    ws_tls_filler_block[0] = 1;
    return sizeof ws_tls_filler_block;
}
}
