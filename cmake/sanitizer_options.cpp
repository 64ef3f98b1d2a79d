// Defaults of the sanitizer runtime in the WS_SANITIZE build, for every program that links
// ws_allocator (the game, the unit tests, the benchmarks); ASAN_OPTIONS adds to them and wins.
//
// intercept_tls_get_addr=0: GCC 12's runtime records the dynamic TLS block of a dlopen'd library
// (the GL driver and its LLVM) by guessing at a header that older C libraries put before the
// block. When the block happens to start 16 bytes into a page, it reads the allocator's own chunk
// header as that header and gets a bogus range; the leak check at exit then scans it and its
// thread tracer dies on SIGSEGV ("Tracer caught signal 11"), failing a test that passed. Where the
// block lands depends on the heap's history, so it came and went with unrelated changes. Without
// the interception the blocks are still heap chunks the loader allocated, which the leak check
// counts as reachable and scans, so what they point to is not reported as leaked.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
