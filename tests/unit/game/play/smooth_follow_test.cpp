// The follow camera's arithmetic: dead zones, drags, and the damped follow step.
#include "game/play/smooth_follow.h"

#include <gtest/gtest.h>

namespace ws {
namespace {

TEST(FollowCamera, DeadZonesScaleFromTheReferenceScreen) {
    // At 800 by 480 the zones come out unscaled, so these figures are the base values the larger
    // screen is checked against.
    auto ref = follow::deadZones(800, 480);
    EXPECT_EQ(ref[0].x, 0);
    EXPECT_EQ(ref[0].y, 200);
    EXPECT_EQ(ref[0].width, 290);
    EXPECT_EQ(ref[0].height, 280);
    EXPECT_EQ(ref[1].x, 570);
    EXPECT_EQ(ref[2].y, 200);
    // Width and height scale separately, here by 1600/800 = 2 and 720/480 = 1.5. The second zone's
    // x goes from 570 to 1140, while the third's height of 240 corresponds to 160 on the reference
    // screen.
    auto big = follow::deadZones(1600, 720);
    EXPECT_FLOAT_EQ(big[1].x, 1140);
    EXPECT_FLOAT_EQ(big[1].y, 510);
    EXPECT_FLOAT_EQ(big[1].width, 520);
    EXPECT_FLOAT_EQ(big[1].height, 210);
    EXPECT_FLOAT_EQ(big[2].x, 1360);
    EXPECT_FLOAT_EQ(big[2].height, 240);
}

TEST(FollowCamera, DeadZoneTestUsesPlatformCoordinatesFlipped) {
    auto z = follow::deadZones(800, 480);
    struct Case {
        const char* what;
        float x, y; // platform coordinates, origin bottom-left
        bool inside;
    };
    const Case cases[] = {
        {"lower left: the throttle", 100, 100, true},
        {"upper left is free", 100, 400, false},
        {"middle of the screen is free", 400, 240, false},
        {"lower right buttons", 600, 50, true},
        {"right edge strip", 700, 200, true},
        {"top edge of rect1 (y = 200 from the top) is inside", 10, 280, true},
        {"just above it is outside", 10, 280.5f, false},
        {"right edge of rect1 (x = 290) is outside", 290, 100, false},
    };
    // The zones measure y from the top, so the point is flipped with the screen height first: y =
    // 280 becomes 480 - 280 = 200, exactly on the edge and inside, while 280.5 becomes 199.5 and
    // falls outside. The top edge is inclusive, the right edge exclusive.
    for (auto& c : cases) EXPECT_EQ(follow::inDeadZone(z, {c.x, c.y}, 480), c.inside) << c.what;
}

TEST(FollowCamera, DragArithmetic) {
    struct Case {
        const char* what;
        float angle0, height0;
        Vec2 from, to;
        float divisor;
        float angle, height;
    };
    const Case cases[] = {
        {"5 px right adds 2 degrees", 0, 1, {300, 200}, {305, 200}, 20, 2, 1},
        {"5 px left adds -2 degrees", 0, 1, {300, 200}, {295, 200}, 20, -2, 1},
        {"whole parts are taken before the difference", 0, 1, {300.9f, 200}, {303.1f, 200}, 20, 1, 1},
        {"offset is unbounded", 359, 1, {0, 200}, {100, 200}, 20, 409, 1},
        {"100 px up raises by 5, clamped to 4.5", 0, 0, {300, 100}, {300, 200}, 20, 0, 4.5f},
        {"10 px up raises by 0.5", 0, 1, {300, 100}, {300, 110}, 20, 0, 1.5f},
        {"moving down past the start clamps at 0", 0, 1, {300, 200}, {300, 100}, 20, 0, 0},
        {"the mouse lowers when dragging up", 0, 3, {300, 100}, {300, 120}, -20, 0, 2},
    };
    for (auto& c : cases) {
        float a = c.angle0, h = c.height0;
        // Angle and height are updated in place, hence the copies. The angle gains half the
        // whole-pixel distance, cut towards zero: 5 px gives 2, -5 px gives -2, and 100 px takes
        // 359 to 409 without wrapping. The height gains the vertical distance over the divisor and
        // is held within 0 to 4.5, so a negative divisor reverses the direction.
        follow::drag(a, h, c.from, c.to, c.divisor);
        EXPECT_EQ(a, c.angle) << c.what;
        EXPECT_FLOAT_EQ(h, c.height) << c.what;
    }
}

TEST(FollowCamera, LerpAngleTakesTheShorterWay) {
    struct Case {
        float from, to, t, expected;
    };
    // Results are not brought back into 0 to 360: from 350 to 10 the short way is +20, so halfway
    // is 360, and from 0 to 270 it is -90, giving -45. A t outside 0 to 1 is clamped.
    const Case cases[] = {{0, 90, 0.5f, 45},   {350, 10, 0.5f, 360}, {10, 350, 0.5f, 0},
                          {0, 270, 0.5f, -45}, {0, 90, 2.0f, 90},    {0, 90, -1, 0}};
    for (auto& c : cases)
        EXPECT_FLOAT_EQ(follow::lerpAngle(c.from, c.to, c.t), c.expected) << c.from << "->" << c.to;
}

TEST(FollowCamera, FollowStepIsDampedAndStandsBehindTheTarget) {
    // Target at the origin heading +Z; camera heading 0 at height 5; the target yaws to 90°.
    float dt = 1.0f / 60;
    // With these numbers the heading moves 90 * 3 / 60 = 4.5 degrees and the height drops from 5
    // to about 4.83.
    auto s = follow::step(0, 5, Vec3(0, 0, 0), 90, 0, 0, 10, 3, 2, dt);
    EXPECT_FLOAT_EQ(s.currentRotationAngle, 90 * 3 * dt) << "a fraction rotationDamping × dt of the way";
    EXPECT_FLOAT_EQ(s.currentHeight, 5 - 5 * 2 * dt);
    EXPECT_FLOAT_EQ(s.wantedRotationAngle, 90);
    // Catching up takes many frames, not one.
    float heading = 0;
    int frames = 0;
    // Each step closes 1/20 of the remaining gap, so 89 degrees takes about 88 frames. The cap of
    // 1000 ends the loop if the heading never gets there.
    while (heading < 89 && frames < 1000) {
        heading = follow::step(heading, 5, Vec3(0), 90, 0, 0, 10, 3, 2, dt).currentRotationAngle;
        ++frames;
    }
    EXPECT_GT(frames, 30);
    EXPECT_LT(frames, 200);

    // Settled behind: 10 units back along the heading, at the wanted height.
    auto behind = follow::step(0, 7, Vec3(1, 2, 3), 0, 0, 5, 10, 3, 2, 1.0f);
    // With dt = 1 the damping factors exceed 1 and are clamped, so the camera lands on its goal in
    // one step: z = 3 - 10 = -7 and y = 2 + 5 = 7.
    EXPECT_NEAR(behind.position.x, 1, 1e-4);
    EXPECT_NEAR(behind.position.z, -7, 1e-4);
    EXPECT_NEAR(behind.position.y, 7, 1e-4);
    // An offset of 180 puts the camera in front, looking back at the train.
    auto front = follow::step(180, 2, Vec3(0), 0, 180, 0, 10, 3, 2, 1.0f);
    EXPECT_NEAR(front.position.z, 10, 1e-4);
    Vec3 look = front.rotation * Vec3(0, 0, 1);
    EXPECT_LT(look.z, -0.9f);
}

} // namespace
} // namespace ws
