/*
 * Queues keyboard, touch, mouse and controller events, runs frames and checks the input state
 * visible after each frame. Injected events take effect when a frame runs, so the tests inject,
 * call `frames(1)` and only then read. Changes to the same key or button are spread over several
 * frames to keep a quick press and release visible, while different keys may change together. The
 * state is reached through static functions and outlives a fixture object, so it is reset after
 * every test.
 */
#include "engine/input/input.h"

#include "tests/unit/support/engine_fixture.h"

#include <functional>

namespace ws::test {
namespace {

class InputTest : public EngineFixture {
public:
    void SetUp() override {
        EngineFixture::SetUp();
        Input::setScreenSize(800, 480);
    }
    void TearDown() override {
        // Drops held keys, touches and axis values, which would otherwise carry over into the next
        // test.
        Input::reset();
        EngineFixture::TearDown();
    }
};

struct KeyEdges {
    bool down, held, up;
};

KeyEdges edges(const char* key) { return {Input::getKeyDown(key), Input::getKey(key), Input::getKeyUp(key)}; }

TEST_F(InputTest, KeyEdgesLastOneFrameAndQueuedChangesSpreadOverFrames) {
    // Each step queues events, runs one frame, then reads "space" (down, held, up).
    struct Step {
        const char* what;
        std::function<void()> inject;
        KeyEdges expect;
    };
    // Each step continues from the state the last one left. Where press and release are queued
    // together, the first frame shows {down, held} and the release waits for the next step, which
    // injects nothing itself.
    std::vector<Step> steps = {
        {"nothing yet", [] {}, {false, false, false}},
        {"injected but not applied until the frame",
         [] { Input::injectKey("space", true); },
         {true, true, false}},
        {"held the next frame, no second down", [] {}, {false, true, false}},
        {"release", [] { Input::injectKey("space", false); }, {false, false, true}},
        {"up lasts one frame", [] {}, {false, false, false}},
        {"press and release queued together: the press first",
         [] {
             Input::injectKey("Space", true);
             Input::injectKey("space", false);
         },
         {true, true, false}},
        {"then the release, a frame later", [] {}, {false, false, true}},
        {"a second press of a held key is no new edge",
         [] {
             Input::injectKey("space", true);
             Input::injectKey("space", true);
         },
         {true, true, false}},
        {"the repeat changes nothing", [] {}, {false, true, false}},
    };
    for (auto& s : steps) {
        s.inject();
        frames(1);
        KeyEdges got = edges("space");
        EXPECT_EQ(got.down, s.expect.down) << s.what;
        EXPECT_EQ(got.held, s.expect.held) << s.what;
        EXPECT_EQ(got.up, s.expect.up) << s.what;
    }
    // This relies on the last two steps leaving the key held.
    EXPECT_TRUE(Input::getKey("SPACE")) << "names are case-insensitive";
    EXPECT_FALSE(Input::getKey("f9"));
}

TEST_F(InputTest, DifferentKeysChangeInTheSameFrame) {
    Input::injectKey("f9", true);
    Input::injectKey("escape", true);
    frames(1);
    EXPECT_TRUE(Input::getKeyDown("f9"));
    EXPECT_TRUE(Input::getKeyDown("escape"));
}

TEST_F(InputTest, TouchPhasesDeltasAndOrderAcrossFrames) {
    // A whole gesture queued at once plays out one phase per frame.
    Input::injectTouch(0, TouchPhase::Began, {100, 50});
    Input::injectTouch(0, TouchPhase::Moved, {103, 50});
    Input::injectTouch(0, TouchPhase::Moved, {105, 60}); // coalesces with the previous move
    Input::injectTouch(0, TouchPhase::Ended, {105, 60});
    struct Expect {
        int count;
        TouchPhase phase;
        Vec2 pos, delta;
    };
    // The four events take two frames. The first shows the start at (100, 50); the second folds
    // both moves into the end, so its delta is (105 - 100, 60 - 50) = (5, 10). In the third the
    // touch is gone, and the other values of that row are not compared.
    std::vector<Expect> expect = {
        {1, TouchPhase::Began, {100, 50}, {0, 0}},
        {1, TouchPhase::Ended, {105, 60}, {5, 10}},
        {0, TouchPhase::Began, {0, 0}, {0, 0}},
    };
    for (size_t i = 0; i < expect.size(); ++i) {
        frames(1);
        ASSERT_EQ(Input::touchCount(), expect[i].count) << "frame " << i;
        if (!expect[i].count) continue;
        Touch t = Input::getTouch(0);
        EXPECT_EQ(t.phase, expect[i].phase) << "frame " << i;
        EXPECT_EQ(t.position, expect[i].pos) << "frame " << i;
        EXPECT_EQ(t.deltaPosition, expect[i].delta) << "frame " << i;
        EXPECT_EQ(t.pressPosition, Vec2(100, 50));
    }
}

TEST_F(InputTest, HeldTouchIsStationaryAndMovesReportTheirDelta) {
    // Finger id 3 is used on purpose: getTouch takes an index into the current touches, so this
    // finger is read at index 0 and reports 3 as its fingerId.
    Input::injectTouch(3, TouchPhase::Began, {10, 10});
    frames(1);
    // A frame without events for the finger turns Began into Stationary.
    frames(1);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Stationary);
    Input::injectTouch(3, TouchPhase::Moved, {15, 10});
    frames(1);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::getTouch(0).deltaPosition, Vec2(5, 0));
    EXPECT_EQ(Input::getTouch(0).fingerId, 3);
    frames(1);
    // The delta covers one frame only, so it falls back to zero once the finger rests.
    EXPECT_EQ(Input::getTouch(0).deltaPosition, Vec2(0, 0));
}

TEST_F(InputTest, TwoFingersAndThePointerFollowingTheFirst) {
    Input::injectTouch(0, TouchPhase::Began, {100, 100});
    Input::injectTouch(1, TouchPhase::Began, {300, 200});
    frames(1);
    EXPECT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::mousePosition(), Vec2(100, 100));
    EXPECT_TRUE(Input::getMouseButtonDown(0));
    EXPECT_FALSE(Input::rawMouseButton(0)) << "the real mouse did nothing";
    // The second finger's move is queued first, to show that the pointer follows the first finger
    // and not the earliest event.
    Input::injectTouch(1, TouchPhase::Moved, {310, 200});
    Input::injectTouch(0, TouchPhase::Moved, {120, 100});
    frames(1);
    EXPECT_EQ(Input::mousePosition(), Vec2(120, 100)) << "only the first finger moves the pointer";
    EXPECT_EQ(Input::mouseDelta(), Vec2(20, 0));
    EXPECT_TRUE(Input::getMouseButton(0));
    EXPECT_FALSE(Input::getMouseButtonDown(0));
    Input::injectTouch(0, TouchPhase::Ended, {120, 100});
    // The end of the first touch shows as a button release in this frame, while the touch itself
    // is still listed; a frame later the count drops to 1.
    frames(1);
    EXPECT_TRUE(Input::getMouseButtonUp(0));
    EXPECT_EQ(Input::touchCount(), 2) << "an ended touch is listed in its last frame";
    frames(1);
    EXPECT_EQ(Input::touchCount(), 1);
    EXPECT_FALSE(Input::getMouseButton(0)) << "the second finger does not become the pointer";
}

TEST_F(InputTest, MouseButtonsAndPositionStayInOrder) {
    Input::injectMouseButton(0, true, {50, 60});
    Input::injectMouseMove({80, 60});
    Input::injectMouseButton(0, false, {90, 60});
    // Press, move and release are queued at once, but the release cannot share a frame with the
    // press. The first frame therefore stops at (50, 60), and the second applies the move and the
    // release, ending at (90, 60).
    frames(1);
    EXPECT_TRUE(Input::getMouseButtonDown(0));
    EXPECT_EQ(Input::mousePosition(), Vec2(50, 60)) << "the press is seen where it happened";
    frames(1);
    EXPECT_TRUE(Input::getMouseButtonUp(0));
    EXPECT_FALSE(Input::getMouseButton(0));
    EXPECT_EQ(Input::mousePosition(), Vec2(90, 60));
    EXPECT_FALSE(Input::getMouseButtonDown(1));
    EXPECT_FALSE(Input::getMouseButton(7)) << "unknown buttons read as released";
}

TEST_F(InputTest, AxesTakeTheStrongestSource) {
    struct Case {
        const char* what;
        std::vector<const char*> keys;
        std::function<void()> sources;
        float horizontal, vertical;
    };
    // The value with the largest magnitude wins and keeps its sign, so -0.7 beats 0.2, and a key's
    // 1 beats a stick's 0.4. Opposite keys add up to 0. A stick value of 0.05 counts as rest,
    // while 0.4 passes through without rescaling, with its sign turned for the vertical axis. A
    // value of 3 is limited to 1.
    std::vector<Case> cases = {
        {"nothing", {}, [] {}, 0, 0},
        {"right arrow", {"right"}, [] {}, 1, 0},
        {"a and s", {"a", "s"}, [] {}, -1, -1},
        {"left and right cancel", {"left", "d"}, [] {}, 0, 0},
        {"injected half", {}, [] { Input::setAxis("Horizontal", 0.5f, "scenario"); }, 0.5f, 0},
        {"the key beats a weaker stick", {"w"}, [] { Input::injectControllerAxis("lefty", 0.4f); }, 0, 1},
        {"stick y grows downwards", {}, [] { Input::injectControllerAxis("lefty", 0.4f); }, 0, -0.4f},
        {"stick rest noise is ignored", {}, [] { Input::injectControllerAxis("leftx", 0.05f); }, 0, 0},
        {"d-pad", {}, [] { Input::injectControllerButton("dpleft", true); }, -1, 0},
        {"joystick wins over a weaker injection",
         {},
         [] {
             Input::setAxis("Vertical", 0.2f, "scenario");
             Input::setAxis("Vertical", -0.7f, "joystick:1");
         },
         0,
         -0.7f},
        {"out of range values are clamped", {}, [] { Input::setAxis("Horizontal", 3, "scenario"); }, 1, 0},
    };
    for (auto& c : cases) {
        // Clears the keys and axis sources of the previous case, which would otherwise compete
        // with the ones set here.
        Input::reset();
        for (auto* k : c.keys) Input::injectKey(k, true);
        c.sources();
        frames(1);
        EXPECT_FLOAT_EQ(Input::getAxis("Horizontal"), c.horizontal) << c.what;
        EXPECT_FLOAT_EQ(Input::getAxis("Vertical"), c.vertical) << c.what;
    }
    EXPECT_EQ(Input::getAxis("NoSuchAxis"), 0);
}

TEST_F(InputTest, ReleaseAllLiftsEverythingWithEdges) {
    Input::injectKey("up", true);
    Input::injectMouseButton(0, true, {1, 1});
    Input::injectTouch(0, TouchPhase::Began, {5, 5});
    Input::injectControllerAxis("leftx", 1);
    // Applies the presses first, so that releaseAll has something held to lift.
    frames(1);
    Input::releaseAll();
    // The release edges appear in the frame after releaseAll. The touch ends as Canceled rather
    // than Ended, so code that acts on a finished tap can tell the two apart.
    frames(1);
    EXPECT_TRUE(Input::getKeyUp("up"));
    EXPECT_TRUE(Input::getMouseButtonUp(0));
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Canceled);
    EXPECT_EQ(Input::getAxis("Horizontal"), 0);
    // The edges and the cancelled touch last one frame; after this one nothing is left.
    frames(1);
    EXPECT_FALSE(Input::anyKey());
    EXPECT_EQ(Input::touchCount(), 0);
}

} // namespace
} // namespace ws::test
