/*
 * Checks that the world pose a transform keeps equals one computed anew from local values, after
 * every kind of change in a small object tree. `composed` walks up the parents to compute the
 * expected pose and `expectPose` compares it with the kept one, down to the bits for position and
 * rotation. The first test runs a table of changes whose effects add up, with different reads in
 * between. The second follows the pose stamp, which must change when the world pose does and stay
 * the same otherwise.
 */
#include "tests/unit/support/engine_fixture.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace ws::test {
namespace {

class TransformTest : public EngineFixture {};

// The world pose composed from scratch, level by level, for comparison with the kept one.
Transform::Pose composed(const SceneObject& o) {
    const Transform& t = o.transform();
    if (!o.parent()) return {t.localPosition(), t.localRotation(), t.localScale()};
    // Recursion ends at the object without a parent, whose local pose is its world pose. Only
    // local values are read on the way, so computing the expected pose takes nothing from the kept
    // world poses being tested.
    Transform::Pose w = composed(*o.parent());
    // Scale first, then turn, then shift: with a parent at (1, 2, 3), scale 2 and no rotation, a
    // local (0, 0, 5) ends at (1, 2, 13). The results are compared bit for bit, so regrouping
    // these operations could round differently and fail the tests.
    return {w.position + w.rotation * (w.scale * t.localPosition()),
            glm::normalize(w.rotation * t.localRotation()), w.scale * t.localScale()};
}

void expectPose(const SceneObject& o, const std::string& what) {
    Transform::Pose want = composed(o);
    const Transform::Pose& got = o.transform().worldPose();
    // memcmp tells -0.0 from 0.0, which == treats as equal. The scale below is compared with ==,
    // so there the sign of a zero does not count.
    EXPECT_EQ(std::memcmp(&got.position, &want.position, sizeof want.position), 0) << o.name() << ": " << what;
    EXPECT_EQ(std::memcmp(&got.rotation, &want.rotation, sizeof want.rotation), 0) << o.name() << ": " << what;
    EXPECT_EQ(got.scale, want.scale) << o.name() << ": " << what;
    EXPECT_EQ(o.transform().position(), got.position);
    EXPECT_EQ(o.transform().rotation(), got.rotation);
    EXPECT_EQ(o.transform().lossyScale(), got.scale);
}

// Each step changes something and then reads only `read` (nothing, or one object of the chain)
// before the next: kept poses above and below a change must still follow it, also when the
// marking of a subtree stopped at a pose already out of date.
TEST_F(TransformTest, KeptWorldPosesFollowEverySetterAndReparentingWhateverWasReadBetween) {
    // Root holds Mid, and Mid holds Leaf and Sibling; Other stands alone until Mid moves under it.
    // With the values set below, Leaf starts at (6, 2, 3): Mid's yaw of 90 turns (0, 0, 5) into
    // (5, 0, 0), and Root adds (1, 2, 3).
    SceneObject& root = SceneObject::create("Root");
    SceneObject& mid = SceneObject::create("Mid", &root);
    SceneObject& leaf = SceneObject::create("Leaf", &mid);
    SceneObject& sibling = SceneObject::create("Sibling", &mid);
    SceneObject& other = SceneObject::create("Other");
    root.transform().setLocalPosition({1, 2, 3});
    mid.transform().setLocalRotation(quatFromEuler({0, 90, 0}));
    leaf.transform().setLocalPosition({0, 0, 5});
    sibling.transform().setLocalScale({1, 2, 1});
    other.transform().setLocalScale({2, 2, 2});

    struct Step {
        const char* what;
        std::function<void()> change;
        SceneObject* read; // read after the change, before the checks
    };
    // The order matters, as nothing is undone between steps: moving Other affects Mid's subtree
    // only after the reparenting, and the negative zero must come last because it is checked after
    // the loop.
    std::vector<Step> steps = {
        {"nothing changed", [] {}, &leaf},
        {"a root's local position",
         [&] {
             root.transform().setLocalPosition({11, 2, 3});
         },
         nullptr},
        {"the root again, nothing read since",
         [&] {
             root.transform().setLocalPosition({12, 2, 3});
         },
         &root},
        {"the root again, only the root read since",
         [&] {
             root.transform().setLocalPosition({13, 2, 3});
         },
         &mid},
        {"a middle rotation",
         [&] {
             mid.transform().setLocalRotation(quatFromEuler({30, 0, 0}));
         },
         &sibling},
        {"a scale two levels up",
         [&] {
             root.transform().setLocalScale({1, 3, 1});
         },
         nullptr},
        {"a setter on the leaf",
         [&] {
             leaf.transform().setPosition({4, 4, 4});
         },
         &leaf},
        {"the root's world position",
         [&] {
             root.transform().setPosition({5, 0, 0});
         },
         &root},
        {"the middle's world rotation",
         [&] {
             mid.transform().setRotation(quatFromEuler({0, 45, 0}));
         },
         nullptr},
        {"a local turn two levels up",
         [&] {
             root.transform().rotate({0, 0, 30});
         },
         &mid},
        {"local Euler angles in the middle",
         [&] {
             mid.transform().setLocalEulerAngles({10, 0, 0});
         },
         nullptr},
        {"a translation of the leaf",
         [&] {
             leaf.transform().translate({0, 1, 0}, true);
         },
         nullptr},
        {"a look at",
         [&] {
             mid.transform().lookAt({3, 3, 3});
         },
         &root},
        {"reparented, keeping the world position", [&] { mid.setParent(&other, true); }, nullptr},
        {"the new parent moved",
         [&] {
             other.transform().setLocalPosition({0, 7, 0});
         },
         &other},
        {"reparented without keeping its place", [&] { leaf.setParent(&root, false); }, &root},
        {"reparented to the root level", [&] { leaf.setParent(nullptr, false); }, nullptr},
        {"a child created under a moved parent",
         [&] {
             other.transform().setLocalPosition({0, 8, 0});
             SceneObject::create("Late", &other).transform().setLocalPosition({1, 0, 0});
         },
         nullptr},
        {"a negative zero",
         [&] {
             leaf.transform().setLocalPosition({0, -0.0f, 0});
         },
         nullptr},
    };
    for (auto& s : steps) {
        // Read everything first so the step changes poses that were already kept.
        for (SceneObject* o : {&root, &mid, &leaf, &sibling, &other}) (void)o->transform().position();
        // Taken after the reads above, so no pending update is left that could change the stamp on
        // its own.
        unsigned long long before = leaf.transform().poseStamp();
        s.change();
        if (s.read) (void)s.read->transform().rotation();
        for (SceneObject* o : {&root, &mid, &leaf, &sibling, &other}) expectPose(*o, s.what);
        // Null until the step that creates "Late" has run; from then on it is checked in each step
        // as well.
        if (SceneObject* late = other.findChild("Late")) expectPose(*late, s.what);
        // The step is recognised by its text, so renaming that entry would silently drop the stamp
        // check.
        if (std::string(s.what) == "nothing changed") {
            EXPECT_EQ(leaf.transform().poseStamp(), before) << "an unchanged pose keeps its stamp";
        }
    }
    // Leaf has no parent by now, so its local value reaches the world pose unchanged; adding a
    // parent's +0.0 would have turned -0.0 into +0.0.
    EXPECT_TRUE(std::signbit(leaf.transform().position().y)) << "a negative zero is kept as written";
}

TEST_F(TransformTest, TheStampMovesWithEveryChangeAboveAndStaysWhenOnlyOthersMove) {
    SceneObject& root = SceneObject::create("Root");
    SceneObject& leaf = SceneObject::create("Leaf", &root);
    SceneObject& elsewhere = SceneObject::create("Elsewhere");
    unsigned long long s0 = leaf.transform().poseStamp();
    EXPECT_NE(s0, 0u);
    elsewhere.transform().setLocalPosition({3, 0, 0});
    (void)elsewhere.transform().position();
    EXPECT_EQ(leaf.transform().poseStamp(), s0) << "another tree moved";
    root.transform().setLocalRotation(quatFromEuler({0, 10, 0}));
    unsigned long long s1 = leaf.transform().poseStamp();
    EXPECT_NE(s1, s0) << "the parent turned";
    EXPECT_EQ(leaf.transform().poseStamp(), s1) << "read twice";
    // The same angles give the same quaternion bits, so this write changes nothing and the stamp
    // must stay.
    root.transform().setLocalRotation(quatFromEuler({0, 10, 0}));
    root.transform().setLocalPosition(root.transform().localPosition());
    EXPECT_EQ(leaf.transform().poseStamp(), s1) << "the same values written again";
    // Root's x was 0.0 and compares equal to -0.0, so a setter that detects changes with == would
    // miss this one.
    root.transform().setLocalPosition({-0.0f, 0, 0});
    EXPECT_NE(leaf.transform().poseStamp(), s1) << "a negative zero is a change";
}

} // namespace
} // namespace ws::test
