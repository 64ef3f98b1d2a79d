/*
 * Builds walkable grids from boxes and checks what queries on them return: paths, nearest points,
 * heights and slides along an edge. Each test makes its own GridNav and calls build with floor
 * boxes, obstacle boxes and a config before it queries. Expected positions follow from the box
 * sizes, loosened by a cell or two where the grid's resolution matters. Paths are judged by
 * sampling points along them, not by comparing exact corners.
 */
#include "engine/nav/grid_nav.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ws::test {
namespace {

// An axis-aligned box from its centre and size (corner order as worldBox gives it), turned by
// `yawDegrees` about its centre.
NavBox box(Vec3 centre, Vec3 size, float yawDegrees = 0) {
    NavBox b;
    const float c = std::cos(glm::radians(yawDegrees)), s = std::sin(glm::radians(yawDegrees));
    for (int i = 0; i < 8; ++i) {
        // The bits of i pick the side on each axis: bit 0 for x, bit 1 for y, bit 2 for z. Corner
        // 5 (binary 101) is +x, -y, +z.
        Vec3 d = 0.5f * Vec3(i & 1 ? size.x : -size.x, i & 2 ? size.y : -size.y, i & 4 ? size.z : -size.z);
        b[size_t(i)] = centre + Vec3(c * d.x + s * d.z, d.y, -s * d.x + c * d.z);
    }
    return b;
}

// The floor's top is at y = 0.
const NavBox kFloor = box({0, -0.5f, 0}, {12, 1, 12});
// Spans x -3 to 3 and z -0.2 to 0.2, standing on the floor; the numbers in insideWallWithClearance
// repeat these half sizes and must change with them.
const NavBox kWall = box({0, 0.5f, 0}, {6, 1, 0.4f});

bool insideWallWithClearance(Vec3 p, float clearance) {
    return std::abs(p.x) < 3 + clearance && std::abs(p.z) < 0.2f + clearance;
}

TEST(GridNav, PathGoesAroundTheObstacleOverWalkableCellsOnly) {
    GridNav nav;
    GridNavConfig cfg;
    ASSERT_TRUE(nav.build({kFloor}, {kWall}, cfg));
    std::vector<Vec3> corners;
    bool complete = false;
    ASSERT_TRUE(nav.findPath({0, 0, -3}, {0, 0, 3}, corners, &complete));
    EXPECT_TRUE(complete);
    ASSERT_GE(corners.size(), 3u) << "a straight line would cross the wall";
    EXPECT_NEAR(corners.front().z, -3, 1e-4);
    EXPECT_NEAR(corners.back().z, 3, 1e-4);
    float length = 0;
    for (size_t i = 1; i < corners.size(); ++i) {
        length += glm::length(corners[i] - corners[i - 1]);
        // Checks 51 points on each segment, both ends included, because corners on walkable cells
        // do not prove that the line between them stays on such cells.
        for (int k = 0; k <= 50; ++k) {
            Vec3 p = glm::mix(corners[i - 1], corners[i], float(k) / 50.0f);
            float y = 0;
            ASSERT_TRUE(nav.heightAt(p, y))
                << "segment " << i << " leaves the walkable cells at " << p.x << ", " << p.z;
            EXPECT_NEAR(y, 0, 1e-4);
            // The path should keep agentRadius from the wall; one cell less is asked for, as the
            // grid can place the border only to within a cell.
            EXPECT_FALSE(insideWallWithClearance(p, cfg.agentRadius - cfg.cellSize)) << "segment " << i;
        }
    }
    // Around a 6-unit wall from 3 in front to 3 behind: about 2 * sqrt(3^2 + 3^2) = 8.5, not a grid zigzag.
    EXPECT_GT(length, 8.4f);
    EXPECT_LT(length, 9.5f);
}

TEST(GridNav, NearestPointKeepsClearOfEdgesAndObstaclesAndRespectsTheExtents) {
    GridNav nav;
    GridNavConfig cfg;
    ASSERT_TRUE(nav.build({kFloor}, {kWall}, cfg));
    Vec3 out;
    ASSERT_TRUE(nav.nearest({2, 1, -4}, {2, 4, 2}, out));
    EXPECT_NEAR(out.x, 2, 1e-4);
    EXPECT_NEAR(out.y, 0, 1e-4);
    EXPECT_NEAR(out.z, -4, 1e-4);

    ASSERT_TRUE(nav.nearest({0, 0, 0}, {2, 4, 2}, out)) << "inside the wall: the nearest point beside it";
    // Either side of the wall is a valid answer from its centre, hence the absolute value.
    EXPECT_GE(std::abs(out.z), 0.2f + cfg.agentRadius - cfg.cellSize);

    ASSERT_TRUE(nav.nearest({6.5f, 0, 0}, {2, 4, 2}, out)) << "off the floor's edge";
    // Walkable ground ends about one agentRadius inside the floor's edge at x = 6. The answer may
    // lie up to one cell beyond that border or two cells short of it.
    EXPECT_LE(out.x, 6 - cfg.agentRadius + cfg.cellSize);
    EXPECT_GE(out.x, 6 - cfg.agentRadius - 2 * cfg.cellSize);

    EXPECT_FALSE(nav.nearest({20, 0, 0}, {2, 4, 2}, out)) << "beyond the extents";
    EXPECT_FALSE(nav.nearest({0, 10, -4}, {2, 4, 2}, out)) << "too far above";
}

TEST(GridNav, StepsUpToTheClimbConnectHigherOnesDoNot) {
    struct Case {
        float step;
        bool connected;
    };
    for (Case c : {Case{0.0f, true}, Case{0.3f, true}, Case{1.0f, false}}) {
        GridNav nav;
        // The boxes meet at x = 0, with tops at y = 0 and y = step, so the height difference alone
        // decides whether they connect.
        const NavBox low = box({-3, -0.5f, 0}, {6, 1, 4}), high = box({3, -0.5f + c.step, 0}, {6, 1, 4});
        ASSERT_TRUE(nav.build({low, high}, {}, GridNavConfig{}));
        std::vector<Vec3> corners;
        bool complete = true;
        // An unreachable goal still gives a path and returns true; complete tells the cases apart.
        // It starts as true, so the false expected for the 1.0 step has to come from the call.
        ASSERT_TRUE(nav.findPath({-4, 0, 0}, {4, c.step, 0}, corners, &complete)) << c.step;
        EXPECT_EQ(complete, c.connected) << "step " << c.step;
        if (!c.connected) {
            EXPECT_LT(corners.back().x, 0.0f) << "a cut-off path ends on the start's side";
        }
    }
}

TEST(GridNav, FarApartPlatformsAreSeparateAndTurnedBoxesKeepTheirShape) {
    GridNav nav;
    const NavBox a = box({0, -0.5f, 0}, {4, 1, 40}), b = box({500, -0.5f, 0}, {4, 1, 40}, 45);
    ASSERT_TRUE(nav.build({a, b}, {}, GridNavConfig{}));
    EXPECT_EQ(nav.gridCount(), 2);
    float y = 0;
    EXPECT_TRUE(nav.heightAt({500, 0, 0}, y));
    // Turned by 45 degrees its length runs along (+x, +z): walkable there, not across it.
    EXPECT_TRUE(nav.heightAt({500 + 7, 0, 7}, y));
    // Both points lie 9.9 from the centre. The first is along the length, which reaches 20; this
    // one is across the width, which reaches 2. A grid that filled the box's axis-aligned bounds
    // would wrongly accept it.
    EXPECT_FALSE(nav.heightAt({500 + 7, 0, -7}, y));
    std::vector<Vec3> corners;
    bool complete = true;
    ASSERT_TRUE(nav.findPath({0, 0, 0}, {500, 0, 0}, corners, &complete));
    EXPECT_FALSE(complete);
    EXPECT_LT(corners.back().x, 3.0f);
}

TEST(GridNav, MoveSlidesAlongAnEdgeInsteadOfLeavingTheGrid) {
    GridNav nav;
    ASSERT_TRUE(nav.build({kFloor}, {}, GridNavConfig{}));
    // From near the +x edge, heading out and forward: the forward part is kept.
    Vec3 to = nav.move({5.5f, 0, 0}, {6.5f, 0, 1});
    float y = 0;
    EXPECT_TRUE(nav.heightAt(to, y));
    EXPECT_NEAR(to.x, 5.5f, 1e-4);
    EXPECT_NEAR(to.z, 1.0f, 1e-4);
    // Straight out: it stays.
    Vec3 stay = nav.move({5.5f, 0, 0}, {7, 0, 0});
    EXPECT_NEAR(stay.x, 5.5f, 1e-4);
}

TEST(GridNav, OnlyFacesWithinTheMaxSlopeAreWalkable) {
    // A box tipped by 60 degrees about z: its faces now slope by 30 and 60 degrees.
    NavBox tipped = box({0, 0, 0}, {4, 1, 4});
    const float c = std::cos(glm::radians(60.0f)), s = std::sin(glm::radians(60.0f));
    // Turns each corner in the x-y plane. The former top now slopes by 60 degrees, and a side that
    // stood upright by 30.
    for (auto& p : tipped) p = Vec3(c * p.x - s * p.y, s * p.x + c * p.y, p.z);
    GridNav nav;
    GridNavConfig steepOk;
    EXPECT_TRUE(nav.build({tipped}, {}, steepOk)) << "the 30-degree face is within 45";
    GridNavConfig strict;
    strict.agentMaxSlope = 20;
    EXPECT_FALSE(nav.build({tipped}, {}, strict));
    EXPECT_TRUE(nav.empty());
}

} // namespace
} // namespace ws::test
