#include "engine/core/math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace ws::test {
namespace {

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Rotations that reach each branch of the decomposition: plain turns, headings past half a turn,
// pitches at and near the lock (where y takes what is left of the roll), unnormalised and
// negated quaternions, and a NaN one.
const Quat kRotations[] = {
    Quat(1, 0, 0, 0),
    quatFromEuler({0, 90, 0}),
    quatFromEuler({0, 270, 0}),
    quatFromEuler({0, 359.99f, 0}),
    quatFromEuler({12.5f, 200, 33}),
    quatFromEuler({350, 10, 200}),
    quatFromEuler({90, 45, 0}),
    quatFromEuler({-90, 30, 60}),
    quatFromEuler({89.99f, 120, 5}),
    quatFromEuler({270, 0, 180}),
    quatFromEuler({0, 180, 180}),
    Quat(2, 0.5f, -3, 1),
    -quatFromEuler({20, 300, 40}),
    Quat(0.7071068f, 0, 0.7071068f, 0),
    Quat(std::numeric_limits<float>::quiet_NaN(), 0, 0, 0),
};

TEST(EulerAngles, HeadingAloneIsTheFullDecompositionsY) {
    for (const Quat& q : kRotations) {
        const float y = eulerYFromQuat(q);
        const Vec3 all = eulerFromQuat(q);
        EXPECT_TRUE(sameBits(y, all.y) || (std::isnan(y) && std::isnan(all.y)))
            << "q = (" << q.w << ", " << q.x << ", " << q.y << ", " << q.z << "): " << y << " vs " << all.y;
    }
}

TEST(EulerAngles, ComeBackWithinATurn) {
    struct Case {
        Vec3 in, out;
    } cases[] = {
        {{10, 20, 30}, {10, 20, 30}},   {{-10, -20, -30}, {350, 340, 330}}, {{0, 370, 0}, {0, 10, 0}},
        {{0, -0.00001f, 0}, {0, 0, 0}}, {{45, 180, 0}, {45, 180, 0}},       {{0, 0, 359.5f}, {0, 0, 359.5f}},
    };
    for (auto& c : cases) {
        const Vec3 a = eulerFromQuat(quatFromEuler(c.in));
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(a[i], 0.0f);
            EXPECT_LT(a[i], 360.0f);
            EXPECT_NEAR(a[i], c.out[i], 2e-3f)
                << "axis " << i << " of (" << c.in.x << ", " << c.in.y << ", " << c.in.z << ")";
        }
    }
}

} // namespace
} // namespace ws::test
