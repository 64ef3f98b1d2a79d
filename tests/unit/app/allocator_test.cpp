// The game, its tests and benchmarks link mimalloc in place of the C library's malloc. If the link
// order ever changed (or a linker dropped the library as unused), the program would quietly fall
// back to glibc's allocator and lose what it was linked for; these checks notice.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#ifdef WS_MIMALLOC
#include <mimalloc.h>

TEST(Allocator, EveryWayOfAllocatingGoesThroughMimalloc) {
    void* c = std::malloc(24);
    auto* one = new int(7);
    auto many = std::make_unique<double[]>(1000);
    std::vector<std::string> strings(50, std::string(100, 'x'));
    void* big = std::malloc(8u << 20); // above glibc's mmap threshold

    EXPECT_TRUE(mi_is_in_heap_region(c));
    EXPECT_TRUE(mi_is_in_heap_region(one));
    EXPECT_TRUE(mi_is_in_heap_region(many.get()));
    EXPECT_TRUE(mi_is_in_heap_region(strings.data()));
    EXPECT_TRUE(mi_is_in_heap_region(strings.back().data()));
    EXPECT_TRUE(mi_is_in_heap_region(big));

    // realloc and free of what mimalloc handed out stay in its heap.
    c = std::realloc(c, 4096);
    EXPECT_TRUE(mi_is_in_heap_region(c));
    std::free(c);
    std::free(big);
    delete one;
}
#endif
