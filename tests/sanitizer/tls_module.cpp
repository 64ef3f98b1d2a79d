// A library with a small thread-local block of its own, loaded at run time by tls_probe.
#include <cstdint>

namespace {
thread_local int counter;
}

// Where this thread's block of the library starts, relative to its page.
extern "C" std::uintptr_t ws_tls_probe_offset() {
    ++counter;
    return reinterpret_cast<std::uintptr_t>(&counter) % 4096;
}
