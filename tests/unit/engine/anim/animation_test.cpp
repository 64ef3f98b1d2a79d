/*
 * Plays clips through the Animation component in a small scene and checks positions, active flags
 * and clip events after set amounts of time. The scene is registered as JSON text and loaded for
 * each test, while the clips are found by name under the test data folder. Probes beside the
 * components turn clip events into log lines, which count() adds up. Time moves only when a test
 * calls advance, so a state read straight after play() or setActive() is what that call itself
 * did.
 */
#include "tests/unit/engine/anim/anim_fixture.h"

#include <algorithm>

namespace ws::test {
namespace {

class AnimationTest : public AnimFixture {
public:
    void SetUp() override {
        AnimFixture::SetUp();
        // Text starts inactive so that the clip can be seen switching it on. Auto starts inactive
        // so that its clip, which plays automatically by default, waits for the test to activate
        // it.
        scenes["Clips"] = R"({"objects": [
            {"name": "ObjectiveStrip",
             "components": [{"type": "Animation", "clip": "StripIn", "playAutomatically": false},
                            {"type": "DebugProbe", "label": "strip"}],
             "children": [{"name": "Strip", "position": [-10, 0, 0], "children": [{"name": "Text", "active": false}]}]},
            {"name": "Passenger",
             "components": [{"type": "Animation", "clips": ["Move_Walk225"], "playAutomatically": false},
                            {"type": "DebugProbe", "label": "p"}],
             "children": [{"name": "Body"}]},
            {"name": "Auto", "active": false, "components": [{"type": "Animation", "clip": "StripIn"},
                                                             {"type": "DebugProbe", "label": "auto"}],
             "children": [{"name": "Strip"}]}]})";
        ASSERT_TRUE(engine->loadSceneNow("Clips"));
    }
    Animation& anim(const char* path) { return *obj(path).getComponent<Animation>(); }
    // Matches whole lines over the log so far, so counts add up within a test.
    long count(const std::string& line) const { return std::count(log.begin(), log.end(), line); }
};

TEST_F(AnimationTest, DefaultClipPlaysOnceOverItsLengthThenEnds) {
    auto& a = anim("/ObjectiveStrip");
    EXPECT_FALSE(a.isPlaying()) << "playAutomatically is off";
    ASSERT_TRUE(a.play());
    // The strip moves from -10 to 0 in one second, so half a second puts it at -5; the 0.6 s
    // further on passes the end and must hold 0.
    advance(0.5);
    EXPECT_TRUE(a.isPlaying("StripIn"));
    EXPECT_NEAR(obj("/ObjectiveStrip/Strip").transform().localPosition().x, -5.0f, 1e-3f);
    EXPECT_TRUE(obj("/ObjectiveStrip/Strip/Text").activeSelf()) << "the active track switched it on at 0.5 s";
    EXPECT_EQ(count("strip: strip in"), 0);
    advance(0.6);
    EXPECT_FALSE(a.isPlaying());
    EXPECT_FLOAT_EQ(obj("/ObjectiveStrip/Strip").transform().localPosition().x, 0.0f) << "ends on its last key";
    EXPECT_EQ(count("strip: strip in"), 1) << "the event at the end fires once";
    // Played again, it starts over from its first key.
    a.play();
    // No time has passed since play(), so the call itself has to apply the first key.
    EXPECT_FLOAT_EQ(obj("/ObjectiveStrip/Strip").transform().localPosition().x, -10.0f);
    EXPECT_FALSE(obj("/ObjectiveStrip/Strip/Text").activeSelf());
}

TEST_F(AnimationTest, NamedClipLoopsUntilStoppedAndKeepsItsLastSample) {
    auto& a = anim("/Passenger");
    obj("/Passenger").sendMessage("PlayClip", "Move_Walk225");
    advance(2.25);
    EXPECT_TRUE(a.isPlaying("Move_Walk225"));
    EXPECT_FALSE(a.isPlaying("StripIn"));
    EXPECT_NEAR(obj("/Passenger/Body").transform().localPosition().y, 0.05f, 1e-4f);
    EXPECT_EQ(count("p: step"), 2) << "a looping clip fires its event once per pass";
    a.stop();
    float y = obj("/Passenger/Body").transform().localPosition().y;
    advance(1.0);
    EXPECT_FALSE(a.isPlaying());
    // Compared exactly: after stop() nothing may write the position again, not even a value close
    // by.
    EXPECT_EQ(obj("/Passenger/Body").transform().localPosition().y, y);
    EXPECT_EQ(count("p: step"), 2);
}

TEST_F(AnimationTest, UnknownClipIsReportedAndLeavesThePlayingClip) {
    auto& a = anim("/Passenger");
    a.play("Move_Walk225");
    EXPECT_FALSE(a.play("StripIn")) << "not one of this object's clips";
    EXPECT_TRUE(logged("Animation on /Passenger: no clip named \"StripIn\""));
    EXPECT_TRUE(a.isPlaying("Move_Walk225"));
}

TEST_F(AnimationTest, PlaysAutomaticallyWhenActivatedAndFreezesWhilePaused) {
    auto& a = anim("/Auto");
    EXPECT_FALSE(a.isPlaying());
    obj("/Auto").setActive(true);
    // Activation alone starts the clip, before any frame has run.
    EXPECT_TRUE(a.isPlaying("StripIn"));
    advance(0.25);
    // The clip stands at 0.25 s, where x is -10 + 10 * 0.25 = -7.5, and the 3 s at scale 0 must
    // add nothing.
    Time::timeScale = 0;
    advance(3.0);
    EXPECT_NEAR(obj("/Auto/Strip").transform().localPosition().x, -7.5f, 1e-3f);
    // timeScale is shared by the whole engine, so it goes back to 1; the next second then takes
    // the clip from 0.25 s past its end.
    Time::timeScale = 1;
    advance(1.0);
    EXPECT_FALSE(a.isPlaying());
    EXPECT_EQ(count("auto: strip in"), 1);
}

} // namespace
} // namespace ws::test
