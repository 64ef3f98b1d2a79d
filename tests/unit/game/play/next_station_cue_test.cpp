// The HUD's next-station line: its wording, and which marker it names in a small scene with a
// train on the throttle and two markers along its way.
#include "engine/render/mesh_renderer.h"
#include "engine/ui/text.h"
#include "game/game_types.h"
#include "game/play/next_station_cue.h"
#include "tests/unit/support/engine_fixture.h"

#include <gtest/gtest.h>

namespace ws::test {
namespace {

// The wording is checked by calling cue::text directly, and the choice of marker by loading a
// small scene and reading its label. The scene test is one sequence: it hides one marker, then the
// other, and after each change lets time run before it reads the label again. Each step builds on
// the state the last one left.
TEST(NextStationCueText, NamesReadAsWordsAndDistancesRound) {
    struct Case {
        const char* name;
        float distance;
        const char* expected;
    };
    // Short distances are given to the metre and longer ones to the nearest ten: 47.4 reads 47,
    // but 55 reads 60. Negative distances read 0. Digits stay together, so Station12 gets one
    // space and not two.
    const Case cases[] = {
        {"Station1", 243, "Next: Station 1 \u00b7 240 m"},
        {"FinalStation", 1234.9f, "Next: Final Station \u00b7 1230 m"},
        {"Station12", 47.4f, "Next: Station 12 \u00b7 47 m"},
        {"Station2", -3, "Next: Station 2 \u00b7 0 m"},
        {"Mill", 55, "Next: Mill \u00b7 60 m"},
        {"", 10, "Next:  \u00b7 10 m"},
    };
    for (auto& c : cases) EXPECT_EQ(cue::text(c.name, c.distance), c.expected) << c.name;
}

class NextStationCueScene : public EngineFixture {
public:
    void SetUp() override {
        EngineFixture::SetUp();
        registerGameTypes();
        // Distances are measured from the train at the origin. Near is at (30, 0, 40), which is 50
        // m away, Far is at 300 m, and Other would win at 5 m if its set were active.
        scenes["Cue"] = R"({"objects": [
            {"name": "Train", "children": [{"name": "Loco", "position": [0, 0, 0]}]},
            {"name": "HUD", "children": [
              {"name": "Throttle", "components": [{"type": "Slider"}, {"type": "SliderController", "SliderObject": ".", "AllTrain": ["/Train"]}]},
              {"name": "Line", "components": [{"type": "Text"}, {"type": "NextStationCue", "Label": ".", "Objectives": "/Objectives", "Throttle": "/HUD/Throttle"}]}]},
            {"name": "Objectives", "children": [
              {"name": "Level1", "children": [
                {"name": "Far", "position": [0, 0, 300], "components": [{"type": "MeshRenderer", "mesh": "box"}, {"type": "LevelObjectives"}]},
                {"name": "Near", "position": [30, 0, 40], "components": [{"type": "MeshRenderer", "mesh": "box"}, {"type": "LevelObjectives"}],
                 "children": [{"name": "Beacon", "components": [{"type": "MeshRenderer", "mesh": "cone"}, {"type": "MarkerBeacon"}]}]}]},
              {"name": "Level2", "active": false, "children": [
                {"name": "Other", "position": [0, 0, 5], "components": [{"type": "MeshRenderer", "mesh": "box"}, {"type": "LevelObjectives"}]}]}]}]})";
        ASSERT_TRUE(engine->loadSceneNow("Cue"));
        // The label is filled in while frames run, so one must pass before a test reads it.
        frames(1);
    }
    SceneObject* at(const std::string& p) { return engine->activeScene().findPath(p); }
    std::string line() { return at("/HUD/Line")->getComponent<Text>()->text; }
};

TEST_F(NextStationCueScene, NamesTheNearestShowingMarkerOfThePlayedSetUntilItIsPassed) {
    EXPECT_EQ(line(), "Next: Near \u00b7 50 m") << "the inactive set's nearer marker is not a target";
    // The beacon has a renderer of its own, separate from its gate's, so it is checked both while
    // the gate shows and after it is hidden.
    EXPECT_TRUE(at("/Objectives/Level1/Near/Beacon")->getComponent<MeshRenderer>()->enabled());
    // Passing a marker hides its gate (and, with a next target, switches it off).
    at("/Objectives/Level1/Near")->getComponent<MeshRenderer>()->setEnabled(false);
    advance(0.5);
    EXPECT_EQ(line(), "Next: Far \u00b7 300 m");
    EXPECT_FALSE(at("/Objectives/Level1/Near/Beacon")->getComponent<MeshRenderer>()->enabled())
        << "the beacon goes with its gate";
    // This marker goes by switching off the whole object, where Near only lost its renderer;
    // either way it stops being a target.
    at("/Objectives/Level1/Far")->setActive(false);
    advance(0.5);
    // The label must be cleared and not keep the last station's name.
    EXPECT_EQ(line(), "") << "nothing left to head for";
}

} // namespace
} // namespace ws::test
