// Boarding scenes on a small scene: a HUD, the driving and map cameras, the train body and a
// stand-in level controller that logs the messages it receives.
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "game/game_types.h"
#include "tests/unit/support/engine_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ws::test {
namespace {

class LevelControllerStandIn : public Behaviour {
public:
    void NextObjective_Message_Display() { Log::info("controller: next objective"); }
    void LevelCompleted() { Log::info("controller: level completed"); }
};

// The three flags each leave one object out, for the tests on incomplete scenes. The text in extra
// goes in behind the boarding object, so it would have to begin with a comma.
std::string boardingScene(const std::string& tag, const std::string& extra = "", bool withBus = true,
                          bool withController = true, bool withMap = true) {
    std::string s = R"({"objects": [
        {"name": "HUD"},
        {"name": "BusCam", "components": [{"type": "Camera"}]})";
    if (withMap) s += R"(, {"name": "MapCamera", "components": [{"type": "Camera", "depth": 1}]})";
    if (withBus)
        s +=
            R"(, {"name": "Buss", "components": [{"type": "RigidBody", "isKinematic": true, "useGravity": false},
                                                  {"type": "BoxCollider"}]})";
    if (withController)
        s += R"(, {"name": "GameController", "components": [{"type": "LevelControllerStandIn"}]})";
    // Inactive at load, so the boarding does not begin until arrive switches it on and the ten
    // seconds count from there.
    s += R"(, {"name": "Boarding", "tag": ")" + tag + R"(", "active": false,
         "components": [{"type": "AnimationController", "MainCAnves": "/HUD", "MainBusCam": "/BusCam"}],
         "children": [{"name": "Content"}]})" +
         extra + "]}";
    return s;
}

class Boarding : public EngineFixture {
public:
    void SetUp() override {
        EngineFixture::SetUp();
        registerGameTypes();
        types()
            .add<LevelControllerStandIn>("LevelControllerStandIn")
            .op("NextObjective_Message_Display", &LevelControllerStandIn::NextObjective_Message_Display)
            .op("LevelCompleted", &LevelControllerStandIn::LevelCompleted);
        // The time scale is static and outlives a test, so it is reset on both sides; a test that
        // failed during a pause would otherwise freeze the next one.
        Time::timeScale = 1;
    }
    void TearDown() override {
        Time::timeScale = 1;
        EngineFixture::TearDown();
    }
    void load(const std::string& json) {
        scenes["B"] = json;
        // Cleared before the load, so log counts cover this scene alone. The ASSERT below leaves
        // only load, not the test that called it.
        log.clear();
        ASSERT_TRUE(engine->loadSceneNow("B"));
        frames(2);
    }
    void arrive() {
        at("/Boarding")->setActive(true);
        frames(1);
    }
    SceneObject* at(const std::string& p) { return engine->activeScene().findPath(p); }
    // A missing object counts as inactive, so a false result does not prove that the object
    // exists. The two helpers below dereference the lookup and need the object and its component
    // to be there.
    bool active(const std::string& p) { return at(p) && at(p)->activeSelf(); }
    bool cameraOn(const std::string& p) { return at(p)->getComponent<Camera>()->enabled(); }
    bool kinematic() { return at("/Buss")->getComponent<RigidBody>()->isKinematic; }
    int count(const std::string& line) const { return int(std::count(log.begin(), log.end(), line)); }
};

TEST_F(Boarding, TheTagChoosesTheEnding) {
    struct Case {
        const char* tag;
        bool pickUp;
    };
    // Just the exact tag "Pick" gives the pick-up ending; lower case, empty and unknown tags all
    // fall to the drop-off.
    const Case cases[] = {{"Pick", true}, {"Untagged", false}, {"", false}, {"pick", false}, {"Drop", false}};
    for (auto& c : cases) {
        SCOPED_TRACE(std::string("tag \"") + c.tag + "\"");
        load(boardingScene(c.tag));
        arrive();
        // While the boarding plays: no driving camera, no HUD; the drop-off also drops the map.
        EXPECT_FALSE(cameraOn("/BusCam"));
        EXPECT_FALSE(active("/HUD"));
        EXPECT_EQ(cameraOn("/MapCamera"), c.pickUp);
        // 9.9 seconds and then 0.2 more put the checks just before and just after the ten-second
        // ending.
        advance(9.9);
        EXPECT_TRUE(active("/Boarding"));
        EXPECT_TRUE(kinematic());
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // log.
        EXPECT_TRUE(log.empty()) << log.front();
        advance(0.2);
        if (c.pickUp) {
            EXPECT_FALSE(kinematic());
            EXPECT_EQ(log, std::vector<std::string>{"controller: next objective"});
            EXPECT_TRUE(active("/HUD"));
            EXPECT_FALSE(active("/Boarding"));
            EXPECT_TRUE(cameraOn("/BusCam")) << "the camera comes back after the object switched itself off";
            EXPECT_TRUE(cameraOn("/MapCamera"));
        } else {
            // The drop-off leaves everything as the boarding set it: body held, HUD hidden, both
            // cameras off. Its one action is the message to the controller.
            EXPECT_TRUE(kinematic());
            EXPECT_EQ(log, std::vector<std::string>{"controller: level completed"});
            EXPECT_FALSE(active("/HUD"));
            EXPECT_TRUE(active("/Boarding"));
            EXPECT_FALSE(cameraOn("/BusCam"));
            EXPECT_FALSE(cameraOn("/MapCamera"));
        }
        // Longer than a whole boarding, so a second ending would show up in the log.
        advance(11);
        EXPECT_EQ(log.size(), 1u) << "each ending happens once";
    }
}

TEST_F(Boarding, PausingLengthensTheBoardingByThePausedTime) {
    load(boardingScene("Pick"));
    arrive();
    advance(3);
    // The five seconds at scale 0 do not count: 3 + 6.9 gives 9.9 seconds of game time, still
    // before the ending, and the last 0.2 makes 10.1.
    Time::timeScale = 0;
    advance(5);
    Time::timeScale = 1;
    advance(6.9);
    EXPECT_TRUE(active("/Boarding"));
    EXPECT_EQ(count("controller: next objective"), 0);
    advance(0.2);
    EXPECT_FALSE(active("/Boarding"));
    EXPECT_EQ(count("controller: next objective"), 1);
}

TEST_F(Boarding, AFinishedPickUpActivatedAgainDoesNotReplay) {
    load(boardingScene("Pick"));
    arrive();
    advance(10.1);
    // The pick-up switched its own object off at ten seconds, so this is a real second activation.
    // A replay would hide the HUD and the driving camera again.
    arrive();
    EXPECT_TRUE(active("/HUD"));
    EXPECT_TRUE(cameraOn("/BusCam"));
    advance(11);
    EXPECT_EQ(count("controller: next objective"), 1);
    EXPECT_TRUE(active("/Boarding")) << "nothing switches it off a second time";
}

TEST_F(Boarding, ThePickUpReleasesTheBodyToPhysics) {
    // With gravity on, the released body falls; before the release it hangs where it was put.
    std::string scene = boardingScene("Pick");
    // 19 is the length of the replaced text, from its opening quote to the end of false. A change
    // of spacing in boardingScene would make find fail and replace throw.
    scene.replace(scene.find("\"useGravity\": false"), 19, "\"useGravity\": true");
    load(scene);
    arrive();
    advance(9.9);
    EXPECT_FLOAT_EQ(at("/Buss")->transform().position().y, 0.0f);
    // The clock now stands at 11 seconds, about one second after the release. Half a unit is a
    // loose bound for a second of free fall.
    advance(1.1);
    EXPECT_LT(at("/Buss")->transform().position().y, -0.5f);
}

TEST_F(Boarding, MissingSceneObjectsAreReportedAndDrivingStillComesBack) {
    load(boardingScene("Pick", "", /*withBus*/ false, /*withController*/ false));
    // The driving camera's object lost its camera.
    Component::destroy(*at("/BusCam")->getComponent<Camera>());
    frames(1);
    arrive();
    advance(10.1);
    // Every fault is logged once and none stops the sequence: the later steps still bring the HUD
    // back and switch the boarding off.
    EXPECT_EQ(count("boarding: /BusCam has no camera to switch off"), 1);
    EXPECT_EQ(count("boarding: no object named \"Buss\" to release"), 1);
    EXPECT_EQ(count("boarding: no object named \"GameController\" for NextObjective_Message_Display"), 1);
    EXPECT_EQ(count("boarding: /BusCam has no camera to switch on"), 1);
    EXPECT_TRUE(active("/HUD"));
    EXPECT_FALSE(active("/Boarding"));

    // The map camera is looked up only for the drop-off, so this case needs a tag other than
    // "Pick". load has cleared the log, so these counts start from zero.
    load(boardingScene("Untagged", "", true, true, /*withMap*/ false));
    arrive();
    EXPECT_EQ(count("boarding: no MapCamera object to switch its camera off"), 1);
    advance(10.1);
    EXPECT_EQ(count("controller: level completed"), 1);
}

TEST_F(Boarding, ABodyWithoutRigidBodyAndAControllerWithoutTheOperationAreReported) {
    load(boardingScene("Pick", "", false, false));
    // A "Buss" without a body and a "GameController" with nothing that takes the message.
    SceneObject::create("Buss");
    SceneObject::create("GameController");
    arrive();
    advance(10.1);
    EXPECT_EQ(count("boarding: /Buss has no rigid body to release"), 1);
    EXPECT_EQ(count("boarding: /GameController has no receiver for NextObjective_Message_Display"), 1);
    EXPECT_TRUE(active("/HUD"));
}

} // namespace
} // namespace ws::test
