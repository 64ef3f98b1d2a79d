#include "tests/unit/support/engine_fixture.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

namespace ws::test {
namespace {

class TransformTest : public EngineFixture {};

// The world pose composed from scratch, level by level, for comparison with the kept one.
Transform::Pose composed(const SceneObject& o) {
    const Transform& t = o.transform();
    if (!o.parent()) return {t.localPosition, t.localRotation, t.localScale};
    Transform::Pose w = composed(*o.parent());
    return {w.position + w.rotation * (w.scale * t.localPosition), glm::normalize(w.rotation * t.localRotation),
            w.scale * t.localScale};
}

TEST_F(TransformTest, KeptWorldPosesFollowEveryWriteToTheLocalFieldsAndReparenting) {
    SceneObject& root = SceneObject::create("Root");
    SceneObject& mid = SceneObject::create("Mid", &root);
    SceneObject& leaf = SceneObject::create("Leaf", &mid);
    SceneObject& other = SceneObject::create("Other");
    root.transform().localPosition = {1, 2, 3};
    mid.transform().localRotation = quatFromEuler({0, 90, 0});
    leaf.transform().localPosition = {0, 0, 5};
    other.transform().localScale = {2, 2, 2};

    struct Step {
        const char* what;
        std::function<void()> change;
    };
    std::vector<Step> steps = {
        {"nothing changed", [] {}},
        {"a root's field written directly", [&] { root.transform().localPosition.x += 10; }},
        {"a middle rotation",
         [&] {
             mid.transform().localRotation = quatFromEuler({30, 0, 0});
         }},
        {"a scale two levels up",
         [&] {
             root.transform().localScale = {1, 3, 1};
         }},
        {"a setter on the leaf",
         [&] {
             leaf.transform().setPosition({4, 4, 4});
         }},
        {"reparented, keeping the world position", [&] { mid.setParent(&other, true); }},
        {"reparented to the root level", [&] { leaf.setParent(nullptr, false); }},
        {"a zero", [&] { leaf.transform().localPosition.y = 0.0f; }},
        {"a negative zero", [&] { leaf.transform().localPosition.y = -0.0f; }},
    };
    unsigned long long lastStamp = 0;
    for (auto& s : steps) {
        // Read first so the step changes a pose that was already kept.
        (void)leaf.transform().position();
        unsigned long long before = leaf.transform().poseStamp();
        s.change();
        Transform::Pose want = composed(leaf);
        const Transform::Pose& got = leaf.transform().worldPose();
        EXPECT_EQ(std::memcmp(&got.position, &want.position, sizeof want.position), 0) << s.what;
        EXPECT_EQ(std::memcmp(&got.rotation, &want.rotation, sizeof want.rotation), 0) << s.what;
        EXPECT_EQ(got.scale, want.scale) << s.what;
        EXPECT_EQ(leaf.transform().position(), got.position);
        EXPECT_EQ(leaf.transform().rotation(), got.rotation);
        EXPECT_EQ(leaf.transform().lossyScale(), got.scale);
        if (std::string(s.what) == "nothing changed")
            EXPECT_EQ(leaf.transform().poseStamp(), before) << "an unchanged pose keeps its stamp";
        else
            EXPECT_NE(leaf.transform().poseStamp(), before) << s.what;
        lastStamp = leaf.transform().poseStamp();
    }
    EXPECT_TRUE(std::signbit(leaf.transform().position().y)) << "the pose is made again for a sign of zero";
    EXPECT_NE(lastStamp, 0u);
}

TEST_F(TransformTest, InsideAPoseScopeEverySetterUpTheChainIsSeenAndDirectWritesAfterItCloses) {
    SceneObject& root = SceneObject::create("Root");
    SceneObject& mid = SceneObject::create("Mid", &root);
    SceneObject& leaf = SceneObject::create("Leaf", &mid);
    SceneObject& other = SceneObject::create("Other");
    other.transform().localPosition = {0, 7, 0};
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    std::vector<Step> steps = {
        {"the root's world position",
         [&] {
             root.transform().setPosition({5, 0, 0});
         }},
        {"the middle's world rotation",
         [&] {
             mid.transform().setRotation(quatFromEuler({0, 45, 0}));
         }},
        {"a local turn two levels up",
         [&] {
             root.transform().rotate({0, 0, 30});
         }},
        {"local Euler angles in the middle",
         [&] {
             mid.transform().setLocalEulerAngles({10, 0, 0});
         }},
        {"a translation of the leaf",
         [&] {
             leaf.transform().translate({0, 1, 0}, true);
         }},
        {"a look at",
         [&] {
             mid.transform().lookAt({3, 3, 3});
         }},
        {"the middle reparented without keeping its place", [&] { mid.setParent(&other, false); }},
    };
    leaf.transform().localPosition = {0, 0, 2};
    std::optional<Transform::PoseScope> outer;
    outer.emplace();
    for (auto& s : steps) {
        Transform::PoseScope inner; // scopes nest
        (void)leaf.transform().position();
        s.change();
        Transform::Pose want = composed(leaf);
        EXPECT_EQ(std::memcmp(&leaf.transform().worldPose().position, &want.position, sizeof want.position), 0)
            << s.what;
        EXPECT_EQ(std::memcmp(&leaf.transform().worldPose().rotation, &want.rotation, sizeof want.rotation), 0)
            << s.what;
    }
    // A direct write inside a scope is the one thing it does not see, also through a nested
    // scope; once the last one closes, the pose follows the write again.
    Vec3 before = leaf.transform().position();
    other.transform().localPosition.x += 100; // the middle hangs under it now
    {
        Transform::PoseScope nested;
        EXPECT_EQ(leaf.transform().position(), before);
    }
    EXPECT_EQ(leaf.transform().position(), before) << "the outer scope is still open";
    outer.reset();
    Transform::Pose want = composed(leaf);
    EXPECT_EQ(std::memcmp(&leaf.transform().worldPose().position, &want.position, sizeof want.position), 0);
    EXPECT_NE(leaf.transform().position(), before);
}

} // namespace
} // namespace ws::test
