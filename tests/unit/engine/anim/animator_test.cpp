/*
 * Drives Animator components through their parameters and checks which state they reach, what
 * their clips do to the object and which hooks are called. SetUp registers the state behaviour,
 * then loads a scene with three animators, each on its own controller from the test data. A test
 * sets parameters, runs frames or time, and reads currentState(), since a transition is taken in a
 * frame and not in the setter. The last test needs no scene objects: it feeds faulty documents
 * straight to the controller reader.
 */
#include "tests/unit/engine/anim/anim_fixture.h"

#include <functional>

namespace ws::test {
namespace {

// Global because the behaviour is created from its registered name, which leaves the test no
// instance to ask.
int g_hideExits = 0;

// What a dialog's closing state carries: hides the dialog once its closing animation is over.
class HideOnExit : public StateMachineBehaviour {
public:
    // A normalizedTime of 1 is one full pass of the clip. The hook switches off the very object
    // whose animator is calling it, so the animator has to cope with that in the middle of its
    // update.
    void onStateExit(Animator& a, const AnimatorStateInfo& info) override {
        ++g_hideExits;
        EXPECT_EQ(info.name, "Closing");
        EXPECT_GE(info.normalizedTime, 1.0f) << "left when the closing clip was done";
        a.object().setActive(false);
    }
};

class AnimatorTest : public AnimFixture {
public:
    void SetUp() override {
        AnimFixture::SetUp();
        // The counter outlives a test, so each one starts it from zero.
        g_hideExits = 0;
        // Has to come before the scene is loaded: a controller that names an unregistered
        // behaviour is refused.
        StateBehaviours::add<HideOnExit>("HideOnExit");
        scenes["Animators"] = R"({"objects": [
            {"name": "Dialog", "components": [{"type": "Animator", "controller": "Dialog"}]},
            {"name": "Passenger", "components": [{"type": "Animator", "controller": "Passenger"}]},
            {"name": "Machine", "components": [{"type": "Animator", "controller": "Conditions"}]}]})";
        ASSERT_TRUE(engine->loadSceneNow("Animators"));
    }
    Animator& animator(const char* path) { return *obj(path).getComponent<Animator>(); }
};

TEST_F(AnimatorTest, LeavingTheClosingStateCallsItsExitHookOnce) {
    auto& d = animator("/Dialog");
    SceneObject& dialog = obj("/Dialog");
    int exits = 0, enters = 0;
    // These hooks sit on the animator itself, next to the behaviour named by the controller; both
    // kinds must be called for the same exit.
    d.onStateExit("Closing", [&](Animator&, const AnimatorStateInfo&) { ++exits; });
    d.onStateEnter("Closing", [&](Animator&, const AnimatorStateInfo&) { ++enters; });
    // Leaves the dialog one frame into Closing. Opening is still there after 0.4 s and gone after
    // 0.6 s, so its exit time falls between the two.
    auto openAndClose = [&] {
        d.setBool("Open", true);
        frames(1);
        EXPECT_EQ(d.currentState(), "Opening");
        advance(0.4);
        EXPECT_EQ(d.currentState(), "Opening") << "waits for its exit time";
        advance(0.2);
        EXPECT_EQ(d.currentState(), "Shown");
        EXPECT_FLOAT_EQ(dialog.transform().localScale().x, 1.0f);
        d.setBool("Open", false);
        frames(1);
        EXPECT_EQ(d.currentState(), "Closing");
    };

    EXPECT_EQ(d.currentState(), "Hidden");
    openAndClose();
    advance(0.3);
    EXPECT_TRUE(dialog.activeSelf()) << "visible while the closing clip plays";
    // Halfway through these 0.6 s the scale has come down from 1 to about 0.4; the tolerance
    // leaves room for where the frames fall.
    EXPECT_NEAR(dialog.transform().localScale().x, 0.4f, 0.05f);
    EXPECT_EQ(g_hideExits, 0);
    advance(0.3);
    EXPECT_EQ(g_hideExits, 1);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(enters, 1);
    EXPECT_FALSE(dialog.activeSelf());
    frames(120);
    EXPECT_EQ(g_hideExits, 1) << "once, not every frame after";

    // Shown again, the animator starts over: default state, parameters at their defaults.
    dialog.setActive(true);
    // Read before any frame runs, so the reset must happen on activation itself.
    EXPECT_EQ(d.currentState(), "Hidden");
    EXPECT_FALSE(d.getBool("Open"));
    // Switching the object off in the closing state is not leaving it.
    openAndClose();
    // The object goes off one frame into Closing, so neither kind of exit hook may run, however
    // many frames follow.
    dialog.setActive(false);
    frames(60);
    EXPECT_EQ(g_hideExits, 1);
    dialog.setActive(true);
    openAndClose();
    advance(0.6);
    EXPECT_EQ(g_hideExits, 2);
    EXPECT_EQ(exits, 2);
    // Closing was entered three times but left only twice, as the second time was cut off by
    // switching the object off.
    EXPECT_EQ(enters, 3);
}

TEST_F(AnimatorTest, OnlyUnscaledAnimatorsRunWhileTheGameIsPaused) {
    for (bool unscaled : {false, true}) {
        SCOPED_TRACE(unscaled ? "unscaled time" : "game time");
        // Loading again gives the second round a dialog back in Hidden; the animator has to be
        // looked up after this, as the old one went with the old scene.
        ASSERT_TRUE(engine->loadSceneNow("Animators"));
        auto& d = animator("/Dialog");
        d.unscaledTime = unscaled;
        Time::timeScale = 0;
        d.setBool("Open", true);
        // One second is more than Opening needs, so the unscaled animator reaches Shown at scale
        // 1, while the other takes the transition but stays on the first key at scale 0.
        advance(1.0);
        // The transition on the parameter is taken either way; only time decides the clip's progress.
        EXPECT_EQ(d.currentState(), unscaled ? "Shown" : "Opening");
        EXPECT_FLOAT_EQ(obj("/Dialog").transform().localScale().x, unscaled ? 1.0f : 0.0f);
        Time::timeScale = 1;
    }
}

TEST_F(AnimatorTest, TransitionsFollowTheirConditions) {
    using Set = std::function<void(Animator&)>;
    struct Case {
        const char* what;
        Set set;
        const char* expected;
    };
    // The limits are tried from both sides: f must be above 0.5, so 0.6 leads to A and 0.5 itself
    // does not. E needs both i and f, so i = 2 with f = 0 stays in Idle. With i = 10 and f = 1 the
    // way to A is open too, yet Any must win. A refused setter must leave the parameter as it was,
    // hence Idle.
    std::vector<Case> cases = {
        {"nothing set", [](Animator&) {}, "Idle"},
        {"float greater", [](Animator& a) { a.setFloat("f", 0.6f); }, "A"},
        {"float greater is strict", [](Animator& a) { a.setFloat("f", 0.5f); }, "Idle"},
        {"int equals", [](Animator& a) { a.setInteger("i", 3); }, "B"},
        {"bool if", [](Animator& a) { a.setBool("b", true); }, "C"},
        {"trigger", [](Animator& a) { a.setTrigger("t"); }, "D"},
        {"reset trigger", [](Animator& a) { a.setTrigger("t"), a.resetTrigger("t"); }, "Idle"},
        {"all conditions hold", [](Animator& a) { a.setInteger("i", 2), a.setFloat("f", -2); }, "E"},
        {"one condition fails", [](Animator& a) { a.setInteger("i", 2), a.setFloat("f", 0); }, "Idle"},
        {"any-state transitions come first", [](Animator& a) { a.setInteger("i", 10), a.setFloat("f", 1); },
         "Any"},
        {"wrong parameter type is refused", [](Animator& a) { a.setBool("f", true); }, "Idle"},
        {"unknown parameter is refused", [](Animator& a) { a.setBool("nope", true); }, "Idle"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh scene for each case, or parameters set by one would still hold in the next.
        ASSERT_TRUE(engine->loadSceneNow("Animators"));
        auto& m = animator("/Machine");
        c.set(m);
        // One frame takes one transition; a second could already lead back to Idle.
        frames(1);
        EXPECT_EQ(m.currentState(), c.expected);
    }
    // The log gathers over all the cases, so the messages of the two refused setters can be looked
    // for after the loop.
    EXPECT_TRUE(logged("Animator on /Machine: parameter \"f\" is a float, not a bool"));
    EXPECT_TRUE(logged("Animator on /Machine: no parameter \"nope\""));
}

TEST_F(AnimatorTest, TriggerIsConsumedByTheTransitionThatUsedIt) {
    auto& m = animator("/Machine");
    m.setTrigger("t");
    frames(1);
    EXPECT_EQ(m.currentState(), "D");
    // D goes back to Idle by itself; were the trigger still set, the three frames below would lead
    // into D again.
    frames(1);
    EXPECT_EQ(m.currentState(), "Idle");
    frames(3);
    EXPECT_EQ(m.currentState(), "Idle");
    EXPECT_FALSE(m.getBool("t"));
    // A bool stays set: its state comes back each time the machine returns to Idle.
    m.setBool("b", true);
    // An odd number on purpose: the frames go to C, back to Idle and to C again.
    frames(3);
    EXPECT_EQ(m.currentState(), "C");
}

TEST_F(AnimatorTest, BlendStateMixesItsClipsByTheParameter) {
    auto& p = animator("/Passenger");
    struct Case {
        float forward;
        float y;
    };
    // y rises from 0 to 1 as Forward goes from 0 to 0.5, so 0.25 gives 0.5. Beyond either end the
    // nearest clip is held: 2 gives 1 and -1 gives 0.
    for (Case c : {Case{0, 0}, Case{0.25f, 0.5f}, Case{0.5f, 1}, Case{2, 1}, Case{-1, 0}}) {
        p.setFloat("Forward", c.forward);
        frames(1);
        EXPECT_NEAR(obj("/Passenger").transform().localPosition().y, c.y, 1e-5f) << "Forward " << c.forward;
    }
}

TEST_F(AnimatorTest, BadControllersNameTheirFault) {
    // An empty error marks the case whose message is checked only for a fragment; the others must
    // match to the letter.
    struct Case {
        const char* doc;
        const char* error;
    };
    // All of these are well-formed JSON, so the fault has to be found by the controller reader and
    // not by the parser. 1e300 fits a double but not a float, hence out of range.
    for (const Case& c : {
             Case{R"({"states": []})", "needs at least one state"},
             Case{R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "B"}]})",
                  "transition 0: unknown state \"B\""},
             Case{R"({"parameters": [{"name": "n", "type": "int"}], "states": [{"name": "A"}],
                     "transitions": [{"from": "A", "to": "A", "conditions": [{"parameter": "n", "mode": "if"}]}]})",
                  "transition 0: mode \"if\" does not apply to int \"n\""},
             Case{R"({"states": [{"name": "A", "behaviours": ["Nobody"]}]})",
                  "state \"A\": unknown state behaviour \"Nobody\""},
             Case{R"({"states": [{"name": "A", "clip": "Missing"}]})", ""},
             // Members of the wrong type once escaped the reader and ended the game.
             Case{R"({"parameters": {"n": 1}, "states": [{"name": "A"}]})", "\"parameters\": expected a list"},
             Case{R"({"parameters": [{"name": "n", "type": 2}], "states": [{"name": "A"}]})",
                  "\"type\": expected a string"},
             Case{R"({"states": [{"name": "A", "speed": "fast"}]})", "\"speed\": expected a number"},
             Case{R"({"states": [{"name": "A", "speed": 1e300}]})", "\"speed\": 1e+300 is out of range"},
             Case{R"({"states": [{"name": "A"}], "transitions": [{"from": 1, "to": "A"}]})",
                  "\"from\": expected a string"},
             Case{
                 R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A", "conditions": [7]}]})",
                 "expected an object with \"parameter\""},
         }) {
        // Declared inside the loop, so a message left by one document cannot pass for the next
        // one's.
        std::string error;
        EXPECT_FALSE(AnimatorController::fromJson(nlohmann::json::parse(c.doc), "x", error)) << c.doc;
        if (*c.error)
            EXPECT_EQ(error, c.error);
        else
            EXPECT_NE(error.find("\"Missing\" not found"), std::string::npos) << error;
    }
}

} // namespace
} // namespace ws::test
