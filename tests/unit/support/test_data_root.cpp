// Every unit test finds the test scenes and prefabs (tests/data) after the game's assets, as the
// scenario runner does.
#include "engine/core/registry.h"

#include <gtest/gtest.h>

namespace {

struct TestDataRoot : ::testing::Environment {
    void SetUp() override { ws::Assets::addRoot(WS_TEST_DATA_DIR, "tests/data"); }
};

[[maybe_unused]] const ::testing::Environment* const registered =
    ::testing::AddGlobalTestEnvironment(new TestDataRoot);

} // namespace
