// Traffic cars: the trigger rule and the ray rule, on small physics scenes. A recorder stands in
// for the path mover so each test sees exactly which messages reach the car, frame by frame.
#include "engine/physics/physics.h"
#include "game/game_types.h"
#include "game/movement/traffic_cars.h"
#include "tests/unit/support/engine_fixture.h"

#include <gtest/gtest.h>

namespace ws::test {
namespace {

// Receives what a path mover would, and keeps the order.
class HoldRecorder : public Behaviour {
public:
    static inline std::vector<std::string> received;
    void Pause() { received.push_back("Pause"); }
    void Resume() { received.push_back("Resume"); }
};

class TrafficScene : public EngineFixture {
public:
    void SetUp() override {
        EngineFixture::SetUp();
        registerGameTypes();
        types()
            .add<HoldRecorder>("HoldRecorder")
            .op("Pause", &HoldRecorder::Pause)
            .op("Resume", &HoldRecorder::Resume);
        HoldRecorder::received.clear();
    }
    SceneObject& obj(const std::string& path) {
        SceneObject* o = engine->activeScene().findPath(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    std::vector<std::string> takeReceived() { return std::exchange(HoldRecorder::received, {}); }
};

// A car standing at the origin with a trigger volume 6 units long around it, a train body and a
// second, untagged body, both kinematic and parked far away.
constexpr const char* kTriggerScene = R"({"objects": [
    {"name": "Car", "components": [
        {"type": "BoxCollider", "isTrigger": true, "size": [4, 2, 6]},
        {"type": "TrafficControllerAI"},
        {"type": "HoldRecorder"}]},
    {"name": "Buss", "tag": "car", "position": [50, 0, 0], "components": [
        {"type": "RigidBody", "isKinematic": true, "useGravity": false},
        {"type": "BoxCollider", "size": [1, 1, 1]}]},
    {"name": "Cow", "position": [-50, 0, 0], "components": [
        {"type": "RigidBody", "isKinematic": true, "useGravity": false},
        {"type": "BoxCollider", "size": [1, 1, 1]}]}]})";

TEST_F(TrafficScene, TrainInTheVolumeHoldsTheCarAndLeavingReleasesIt) {
    scenes["T"] = kTriggerScene;
    ASSERT_TRUE(engine->loadSceneNow("T"));
    frames(3);
    EXPECT_TRUE(takeReceived().empty());

    obj("/Buss").transform().setPosition(Vec3(0, 0, 1));
    frames(3);
    EXPECT_EQ(takeReceived(), (std::vector<std::string>{"Pause"}));

    obj("/Buss").transform().setPosition(Vec3(50, 0, 0));
    frames(3);
    EXPECT_EQ(takeReceived(), (std::vector<std::string>{"Resume"}));
}

TEST_F(TrafficScene, AnotherBodyEnteringWhileTheTrainIsInsideReleasesTheCar) {
    scenes["T"] = kTriggerScene;
    ASSERT_TRUE(engine->loadSceneNow("T"));
    obj("/Buss").transform().setPosition(Vec3(0, 0, 1));
    frames(3);
    obj("/Cow").transform().setPosition(Vec3(0, 0, -1.5f));
    frames(3);
    EXPECT_EQ(takeReceived(), (std::vector<std::string>{"Pause", "Resume"}));
    // The other body leaving says nothing; the train leaving releases once more.
    obj("/Cow").transform().setPosition(Vec3(-50, 0, 0));
    frames(3);
    EXPECT_TRUE(takeReceived().empty());
    obj("/Buss").transform().setPosition(Vec3(50, 0, 0));
    frames(3);
    EXPECT_EQ(takeReceived(), (std::vector<std::string>{"Resume"}));
}

// A car at the origin looking along +Z with the ray rule, and an obstacle whose near face is at
// the given distance ahead.
std::string rayScene(float nearFace, const std::string& obstacleTag, const std::string& extra = "") {
    return R"({"objects": [
        {"name": "Car", "components": [
            {"type": "BoxCollider", "size": [2, 1, 4]},
            {"type": "Traffic_RayCast", "tag": "Obstacle"},
            {"type": "HoldRecorder"}]},
        {"name": "Thing", "tag": ")" +
           obstacleTag + R"(", "position": [0, 0, )" + std::to_string(nearFace + 0.5f) + R"(],
         "components": [{"type": "BoxCollider", "size": [3, 3, 1]}]})" +
           extra + "]}";
}

TEST_F(TrafficScene, RayHoldsForATaggedObjectWithinTenUnits) {
    struct Case {
        const char* what;
        float nearFace;
        const char* tag;
        const char* verdict;
    };
    const Case cases[] = {
        {"tagged at 9.9", 9.9f, "Obstacle", "Pause"},      {"tagged at 10.1", 10.1f, "Obstacle", "Resume"},
        {"tagged right ahead", 2.5f, "Obstacle", "Pause"}, {"untagged at 5", 5.0f, "Untagged", "Resume"},
        {"behind the car", -8.0f, "Obstacle", "Resume"},
    };
    for (auto& c : cases) {
        scenes["R"] = rayScene(c.nearFace, c.tag);
        ASSERT_TRUE(engine->loadSceneNow("R")) << c.what;
        takeReceived();
        log.clear();
        frames(4);
        // One verdict per frame, whether it changed or not.
        EXPECT_EQ(takeReceived(), std::vector<std::string>(4, c.verdict)) << c.what;
        long close = std::count(log.begin(), log.end(), "Close to enemy");
        EXPECT_EQ(close, std::string(c.verdict) == "Pause" ? 4 : 0) << c.what;
    }
}

TEST_F(TrafficScene, OnlyTheNearestHitCounts) {
    // An untagged wall at 3 units hides the tagged object at 6.
    scenes["R"] = rayScene(
        6.0f, "Obstacle",
        R"(, {"name": "Wall", "position": [0, 0, 3.5], "components": [{"type": "BoxCollider", "size": [3, 3, 1]}]})");
    ASSERT_TRUE(engine->loadSceneNow("R"));
    frames(2);
    EXPECT_EQ(takeReceived(), (std::vector<std::string>{"Resume", "Resume"}));
    // The wall goes; the tagged object is seen from the next frame on.
    obj("/Wall").setActive(false);
    frames(2);
    EXPECT_EQ(takeReceived(), (std::vector<std::string>{"Pause", "Pause"}));
}

TEST_F(TrafficScene, TheTagOfABodyIsReadOnTheBodysObject) {
    // The tagged object's collider sits on an untagged child of its rigid body.
    scenes["R"] = R"({"objects": [
        {"name": "Car", "components": [{"type": "Traffic_RayCast", "tag": "Obstacle"}, {"type": "HoldRecorder"}]},
        {"name": "Truck", "tag": "Obstacle", "position": [0, 0, 7], "components": [
            {"type": "RigidBody", "isKinematic": true, "useGravity": false}],
         "children": [{"name": "Hull", "components": [{"type": "BoxCollider", "size": [3, 3, 3]}]}]}]})";
    ASSERT_TRUE(engine->loadSceneNow("R"));
    frames(1);
    EXPECT_EQ(takeReceived(), (std::vector<std::string>{"Pause"}));
}

TEST_F(TrafficScene, TheRayFollowsTheCarsHeading) {
    scenes["R"] = rayScene(5.0f, "Obstacle");
    ASSERT_TRUE(engine->loadSceneNow("R"));
    obj("/Car").transform().setEulerAngles(Vec3(0, 90, 0)); // now looking along +X
    frames(1);
    EXPECT_EQ(takeReceived(), (std::vector<std::string>{"Resume"}));
    obj("/Car").transform().setEulerAngles(Vec3(0, 0, 0));
    frames(1);
    EXPECT_EQ(takeReceived(), (std::vector<std::string>{"Pause"}));
}

TEST_F(TrafficScene, OnACarWithBothRulesTheRaySpeaksLastEveryFrame) {
    // The train sits inside the volume but not ahead, so the ray sees nothing and releases the car
    // in the same frame the trigger held it.
    scenes["T"] = R"({"objects": [
        {"name": "Car", "components": [
            {"type": "BoxCollider", "isTrigger": true, "size": [6, 2, 6]},
            {"type": "TrafficControllerAI"},
            {"type": "Traffic_RayCast", "tag": "car"},
            {"type": "HoldRecorder"}]},
        {"name": "Buss", "tag": "car", "position": [50, 0, 0], "components": [
            {"type": "RigidBody", "isKinematic": true, "useGravity": false},
            {"type": "BoxCollider", "size": [1, 1, 1]}]}]})";
    ASSERT_TRUE(engine->loadSceneNow("T"));
    frames(2);
    takeReceived();
    obj("/Buss").transform().setPosition(Vec3(2, 0, 0));
    frames(2);
    EXPECT_EQ(takeReceived(), (std::vector<std::string>{"Pause", "Resume", "Resume"}));
    // Straight ahead the train holds the car through the ray as well.
    obj("/Buss").transform().setPosition(Vec3(0, 0, 2.5f));
    frames(2);
    auto got = takeReceived();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), "Pause");
    EXPECT_EQ(std::count(got.begin(), got.end(), "Pause"), 2) << "one verdict per frame";
}

TEST_F(TrafficScene, ACarWithNothingToReceiveTheVerdictIsReportedOnce) {
    scenes["R"] =
        R"({"objects": [{"name": "Car", "components": [{"type": "Traffic_RayCast", "tag": "Obstacle"}]}]})";
    ASSERT_TRUE(engine->loadSceneNow("R"));
    frames(30);
    EXPECT_EQ(std::count(log.begin(), log.end(), "/Car: no receiver for Resume"), 1);
}

} // namespace
} // namespace ws::test
