#include "engine/ui/navigation.h"

#include <gtest/gtest.h>

namespace ws {
namespace {

// Where one step goes from a 100 x 40 button at (0, 0), over a fixed layout of candidates.
TEST(NavigationPick, ChoosesTheWidgetThatWayNotTheNearest) {
    const UiRect from{0, 0, 100, 40};
    const std::vector<UiRect> layout = {
        {150, 0, 100, 40},    // 0: straight right, near
        {400, 0, 100, 40},    // 1: straight right, far
        {120, 200, 100, 40},  // 2: up and a little right
        {0, -120, 100, 40},   // 3: straight down
        {-300, -10, 100, 40}, // 4: left, overlapping the row
        {-60, 300, 100, 40},  // 5: far up, a little left
    };
    struct Case {
        Vec2 dir;
        int want;
        const char* why;
    };
    const Case cases[] = {
        {{1, 0}, 0, "the nearer of two in the same row"},
        {{-1, 0}, 4, "a widget that overlaps the row counts as straight ahead"},
        {{0, -1}, 3, "straight down"},
        {{0, 1}, 5, "above: the far one over the column, not the nearer one off to the side"},
    };
    for (const Case& c : cases) EXPECT_EQ(navigationPick(from, c.dir, layout), c.want) << c.why;
}

TEST(NavigationPick, NothingThatWay) {
    const UiRect from{0, 0, 100, 40};
    // Behind, level with it, or so steeply to the side that it is not "that way".
    EXPECT_EQ(navigationPick(from, {1, 0}, {{-200, 0, 100, 40}}), -1);
    EXPECT_EQ(navigationPick(from, {0, 1}, {{300, 0, 100, 40}}), -1);
    EXPECT_EQ(navigationPick(from, {1, 0}, {{110, 900, 100, 40}}), -1);
    EXPECT_EQ(navigationPick(from, {1, 0}, {}), -1);
}

TEST(NavigationPick, StraightAheadBeatsNearerButOffTheLine) {
    // A list below a wide title: down from the title reaches the first row, not a corner
    // button that happens to be a little nearer.
    const UiRect title{300, 400, 200, 40};
    const std::vector<UiRect> below = {{30, 360, 80, 30}, {340, 300, 120, 40}};
    EXPECT_EQ(navigationPick(title, {0, -1}, below), 1);
}

} // namespace
} // namespace ws
