/*
 * Feeds injected mouse and touch input to the UI event system and checks which widget receives
 * which pointer event. Each test starts from a freshly loaded scene with two canvases. Injected
 * input takes effect as frames run, and the handlers write lines to the fixture's log, which
 * take() returns and empties. Many expectations are therefore exact lists of log lines, while
 * others read widget state, raycast hits or the reason tap() gives for refusing. Coordinates are
 * screen pixels from the bottom left, so a larger y is higher up.
 */
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"

#include "tests/unit/support/engine_fixture.h"

#include <fmt/format.h>

namespace ws::test {
namespace {

// Logs every pointer event it gets: "<label> <event> <x> <y>" (drag: the delta).
class PointerRecorder : public Behaviour {
public:
    // Filled from the component's "label" key in the scene, so one class can report for both
    // "back" and "pad".
    std::string label = "rec";
    void onPointerDown(const PointerEvent& e) override {
        logInfo("{} down {} {}", label, e.position.x, e.position.y);
    }
    void onPointerUp(const PointerEvent& e) override {
        logInfo("{} up {} {}", label, e.position.x, e.position.y);
    }
    void onPointerClick(const PointerEvent& e) override {
        logInfo("{} click {} {}", label, e.position.x, e.position.y);
    }
    void onDrag(const PointerEvent& e) override { logInfo("{} drag {} {}", label, e.delta.x, e.delta.y); }
};

// Handles clicks only: presses bubble past it to nothing, drags bubble past it to the parent.
class ClickOnly : public Behaviour {
public:
    // A "click-only" line in the log would mean the knob itself was clicked; the test that presses
    // the knob expects none.
    void onPointerClick(const PointerEvent&) override { logInfo("click-only {}", object().name()); }
};

// Holds the scene and the helpers the tests share. On the 800 x 480 screen the widgets cover these
// x and y ranges: Popup 0..100, 0..100; Btn 300..500, 190..290; Pad 600..750, 50..150; Knob
// 665..685, 90..110; List 20..220, 200..400; Item 20..220, 350..400. The points used in the tests
// depend on these numbers, so moving a widget means working them out again.
class EventSystemTest : public EngineFixture {
public:
    void SetUp() override {
        EngineFixture::SetUp();
        // A default canvas has scale 1 at this size, so sizes and offsets in the scene are also
        // screen pixels.
        Input::setScreenSize(800, 480);
        // Both types have to be registered before the scene is loaded, because its JSON refers to
        // them by name.
        types().add<PointerRecorder>("PointerRecorder").field("label", &PointerRecorder::label);
        types().add<ClickOnly>("ClickOnly");
        // "Top" comes first in the scene but stacks above "UI" by its sortingOrder.
        scenes["Ui"] = R"({"objects": [
          {"name": "Probe", "components": [{"type": "DebugProbe", "label": "probe"}]},
          {"name": "Top", "components": [{"type": "Canvas", "sortingOrder": 5}], "children": [
            {"name": "Popup", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0],
               "pivot": [0, 0], "sizeDelta": [100, 100]}, {"type": "Image"}]}]},
          {"name": "UI", "components": [{"type": "Canvas"}], "children": [
            {"name": "Back", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
               "sizeDelta": [0, 0]}, {"type": "Image"}, {"type": "PointerRecorder", "label": "back"}]},
            {"name": "Btn", "components": [{"type": "RectTransform", "sizeDelta": [200, 100]}, {"type": "Image"},
               {"type": "Button", "onClick": [{"target": "/Probe", "op": "Say", "arg": "clicked"}]}],
             "children": [
               {"name": "Label", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
                  "sizeDelta": [0, 0]}, {"type": "Text", "text": "Go"}]}]},
            {"name": "Pad", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0],
               "pivot": [0, 0], "anchoredPosition": [600, 50], "sizeDelta": [150, 100]}, {"type": "Image"},
               {"type": "PointerRecorder", "label": "pad"}],
             "children": [
               {"name": "Knob", "components": [{"type": "RectTransform", "sizeDelta": [20, 20]}, {"type": "Image"},
                  {"type": "ClickOnly"}]}]},
            {"name": "List", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0],
               "pivot": [0, 0], "anchoredPosition": [20, 200], "sizeDelta": [200, 200]}, {"type": "Image"},
               {"type": "ScrollRect", "content": "/UI/List/Content"}],
             "children": [
               {"name": "Content", "components": [{"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1],
                  "pivot": [0.5, 1], "sizeDelta": [0, 400]}],
                "children": [
                  {"name": "Item", "components": [{"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1],
                     "pivot": [0.5, 1], "sizeDelta": [0, 50]}, {"type": "Image"},
                     {"type": "Button", "onClick": [{"target": "/Probe", "op": "Say", "arg": "item"}]}]},
                  {"name": "Far", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0],
                     "pivot": [0.5, 0], "sizeDelta": [0, 50]}, {"type": "Image"},
                     {"type": "Button", "onClick": [{"target": "/Probe", "op": "Say", "arg": "far"}]}]}]}]},
            {"name": "Cover", "active": false, "components": [{"type": "RectTransform", "sizeDelta": [300, 120]},
               {"type": "Image"}]}
          ]}]})";
        ASSERT_TRUE(engine->loadSceneNow("Ui"));
        frames(1);
        // Drops whatever start-up and the first frame logged, so the first take() of a test holds
        // only what that test caused.
        log.clear();
    }
    void TearDown() override {
        // Input keeps its state outside the fixture's engine, so a button or finger left down here
        // must not carry over into the next test.
        Input::reset();
        EngineFixture::TearDown();
    }
    EventSystem& es() { return *EventSystem::current(); }
    // The path has to exist, as the result is dereferenced unchecked. Inactive objects are found
    // as well, which the cases that switch Cover on rely on.
    SceneObject& obj(const char* path) { return *engine->activeScene().findPath(path); }
    // Runs layout() before the raycast, so a change made since the last frame, such as
    // setActive(), already counts. A miss comes back as "(none)", which lets a table of cases
    // compare plain strings.
    std::string hitName(Vec2 p) {
        es().layout();
        SceneObject* o = es().raycast(p);
        return o ? o->name() : "(none)";
    }
    // Returns the lines logged since the last call and leaves the log empty, so consecutive steps
    // of a test can be checked separately.
    std::vector<std::string> take() { return std::exchange(log, {}); }
    // Queues press and release together, then runs two frames, one for each event. The tests that
    // inject by hand follow the same pattern: three queued events, then frames(3).
    void click(Vec2 p) {
        Input::injectMouseButton(0, true, p);
        Input::injectMouseButton(0, false, p);
        frames(2);
    }
    void tapFinger(Vec2 p) {
        Input::injectTouch(0, TouchPhase::Began, p);
        Input::injectTouch(0, TouchPhase::Ended, p);
        frames(2);
    }
};

using Lines = std::vector<std::string>;

TEST_F(EventSystemTest, TopmostRaycastTargetWins) {
    struct Case {
        const char* what;
        // Optional: a case with nullptr runs on the scene as the cases before it left it.
        std::function<void(EventSystemTest&)> change;
        Vec2 at;
        const char* hit;
    };
    // The order matters, because changes pile up from case to case. Point (100, 25), for instance,
    // lies within Far's unscrolled 0..50 height but outside the List viewport, which starts at y
    // 200, so the hit falls through to Back.
    std::vector<Case> cases = {
        {"a text inside a button is on top of it", nullptr, {400, 240}, "Label"},
        {"the higher canvas is on top though earlier in the scene", nullptr, {50, 50}, "Popup"},
        {"the background where nothing else is", nullptr, {300, 100}, "Back"},
        {"far edges are outside", nullptr, {800, 240}, "(none)"},
        {"a later sibling covers an earlier one",
         [](EventSystemTest& t) { t.obj("/UI/Cover").setActive(true); },
         {400, 240},
         "Cover"},
        {"a text that is no raycast target lets the button be hit",
         [](EventSystemTest& t) {
             // Undoes the change of the case before; Cover spans 250..550 by 180..300 and would
             // otherwise still take the hit at (400, 240).
             t.obj("/UI/Cover").setActive(false);
             t.obj("/UI/Btn/Label").getComponent<Text>()->raycastTarget = false;
         },
         {400, 240},
         "Btn"},
        {"a group that does not block raycasts is passed through",
         [](EventSystemTest& t) { t.obj("/Top/Popup").addComponent<CanvasGroup>().blocksRaycasts = false; },
         {50, 50},
         "Back"},
        {"content outside its scroll area is clipped", nullptr, {100, 25}, "Back"},
        {"visible content of the scroll area", nullptr, {100, 390}, "Item"},
    };
    for (auto& c : cases) {
        if (c.change) c.change(*this);
        EXPECT_EQ(hitName(c.at), c.hit) << c.what;
    }
    EXPECT_TRUE(EventSystem::isPointerOverUI({400, 240}));
    // One pixel left of the screen, where not even the stretched Back reaches.
    EXPECT_FALSE(EventSystem::isPointerOverUI({-1, 240}));
}

TEST_F(EventSystemTest, AnObjectDestroyedAfterTheLayoutIsNotHit) {
    // Calls layout() and raycast() directly, since hitName() would lay out again after the
    // destruction and hide the situation under test. The button's label goes with it, so the next
    // object down at that point is Back.
    es().layout();
    SceneObject::destroy(obj("/UI/Btn")); // outside a frame: gone at once
    SceneObject* hit = es().raycast({400, 240});
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->name(), "Back");
}

TEST_F(EventSystemTest, FingersReachTheSameWidgetsAsTheMouse) {
    struct Case {
        Vec2 at;
        Lines expect;
    };
    std::vector<Case> cases = {
        {{400, 240}, {"probe: clicked"}},
        {{650, 60}, {"pad down 650 60", "pad up 650 60", "pad click 650 60"}},
        {{100, 100}, {"back down 100 100", "back up 100 100", "back click 100 100"}},
        {{100, 390}, {"probe: item"}},
        {{50, 50}, {}}, // the popup image handles nothing and blocks what is below
    };
    // The log is emptied between the two devices, so each has to produce the expected lines by
    // itself.
    for (auto& c : cases) {
        click(c.at);
        Lines byMouse = take();
        tapFinger(c.at);
        Lines byFinger = take();
        EXPECT_EQ(byMouse, c.expect) << "mouse at " << c.at.x << "," << c.at.y;
        EXPECT_EQ(byFinger, c.expect) << "finger at " << c.at.x << "," << c.at.y;
    }
}

TEST_F(EventSystemTest, ReleaseElsewhereIsNoClick) {
    // The press lands on Btn and the release over Back. Back logs every pointer event it gets, so
    // an empty log also shows that the release is not reported to the object that merely lies
    // under the pointer.
    Input::injectMouseButton(0, true, {400, 240});
    Input::injectMouseButton(0, false, {100, 100});
    frames(2);
    EXPECT_TRUE(take().empty());
    EXPECT_FALSE(obj("/UI/Btn").getComponent<Button>()->pressed());
}

TEST_F(EventSystemTest, DragDeltasCountFromThePressThenFromTheLastDrag) {
    Input::injectTouch(0, TouchPhase::Began, {610, 60});
    Input::injectTouch(0, TouchPhase::Moved, {612, 60}); // within the threshold: no drag yet
    frames(2);
    // The delta will be 10, not 8: the 2 pixels of the ignored move are still included because the
    // first drag counts from the press at x 610.
    Input::injectTouch(0, TouchPhase::Moved, {620, 60});
    frames(1);
    frames(1); // holding still sends nothing
    Input::injectTouch(0, TouchPhase::Moved, {620, 55});
    frames(1);
    // The release is at a new position, so a last drag of 5 pixels comes before the up. The click
    // still follows, as a drag that ends over the pad itself does not cancel it.
    Input::injectTouch(0, TouchPhase::Ended, {625, 55});
    frames(1);
    EXPECT_EQ(take(), (Lines{"pad down 610 60", "pad drag 10 0", "pad drag 0 -5", "pad drag 5 0",
                             "pad up 625 55", "pad click 625 55"}));
}

TEST_F(EventSystemTest, EventsGoToTheNearestHandlerOfEachKind) {
    // The knob handles clicks only. Its press goes up to the pad, which becomes the pressed
    // object; a release over the knob then finds a different click handler, so nobody clicks.
    Vec2 knob = obj("/UI/Pad/Knob").getComponent<RectTransform>()->screenRect().center();
    // Pad starts at (600, 50) and measures 150 x 100, so its centre, and the knob's, is (675,
    // 100).
    click(knob);
    EXPECT_EQ(take(), (Lines{"pad down 675 100", "pad up 675 100"}));
    // Dragged off the knob, the pad gets the drag and, released over itself, the click.
    Input::injectMouseButton(0, true, knob);
    // Twenty pixels up is y 120, above the knob's top edge at 110 but still below the pad's at
    // 150.
    Input::injectMouseMove(knob + Vec2(0, 20));
    Input::injectMouseButton(0, false, knob + Vec2(0, 20));
    frames(3);
    EXPECT_EQ(take(), (Lines{"pad down 675 100", "pad drag 0 20", "pad up 675 120", "pad click 675 120"}));
}

TEST_F(EventSystemTest, DraggingAScrollAreaMovesItsContentAndCancelsTheButtonClick) {
    auto* content = obj("/UI/List/Content").getComponent<RectTransform>();
    auto* list = obj("/UI/List").getComponent<ScrollRect>();
    // The content is 400 high in a viewport 200 high, so it can travel 200 pixels. At the start
    // its top sits at the viewport's top, y 400, which puts its bottom at 0.
    EXPECT_FLOAT_EQ(content->screenRect().y, 0);
    EXPECT_FLOAT_EQ(list->verticalNormalizedPosition(), 1) << "starts at the top";
    // Press on the item, drag up by 80: the list scrolls, the item is not clicked.
    Input::injectTouch(0, TouchPhase::Began, {100, 390});
    Input::injectTouch(0, TouchPhase::Moved, {100, 470});
    Input::injectTouch(0, TouchPhase::Ended, {100, 470});
    frames(3);
    EXPECT_TRUE(take().empty());
    EXPECT_FALSE(obj("/UI/List/Content/Item").getComponent<Button>()->pressed());
    // Scrolling towards the end moves the content up, so its y grows by the 80 pixels dragged; the
    // normalized position falls to 1 - 80 / 200 = 0.6.
    EXPECT_FLOAT_EQ(content->screenRect().y, 80);
    EXPECT_NEAR(list->verticalNormalizedPosition(), 0.6f, 1e-4); // 80 of 200 scrolled
    // Dragging far past the end stops with the content's bottom on the viewport's bottom.
    Input::injectMouseButton(0, true, {100, 250});
    // Asks for 650 pixels when only 200 - 80 = 120 are left to scroll.
    Input::injectMouseMove({100, 900});
    Input::injectMouseButton(0, false, {100, 900});
    frames(3);
    EXPECT_FLOAT_EQ(content->screenRect().y, 200);
    EXPECT_NEAR(list->verticalNormalizedPosition(), 0, 1e-4);
    // With the content's bottom at y 200, Far covers 200..250 and has come into view.
    EXPECT_EQ(hitName({100, 220}), "Far");
    // The wheel scrolls back towards the top: 5 steps of 20 units.
    Input::injectMouseMove({100, 300});
    // The wheel event carries no position, so the move before it brings the pointer back over the
    // list from y 900. Five steps of 20 take the content from 200 to 100.
    Input::injectMouseWheel({0, 5});
    frames(2);
    EXPECT_FLOAT_EQ(content->screenRect().y, 100);
}

TEST_F(EventSystemTest, TapPressesAsAPlayerWouldOrSaysWhyNot) {
    std::string why;
    // No frames run between the taps and take(), so tap() has to deliver the whole click before it
    // returns.
    EXPECT_TRUE(es().tap(obj("/UI/Btn"), why)) << why;
    EXPECT_TRUE(es().tap(obj("/UI/Btn/Label"), why)) << "a text under a button presses the button: " << why;
    EXPECT_EQ(take(), (Lines{"probe: clicked", "probe: clicked"}));

    struct Case {
        const char* what;
        std::function<void(EventSystemTest&)> change;
        const char* path;
        std::string whyHas;
    };
    // Changes stay in place for later cases, so the one that disables the whole UI canvas comes
    // last. Back does handle clicks, which leaves the canvas as the only ground for refusing it.
    std::vector<Case> cases = {
        {"covered", [](EventSystemTest& t) { t.obj("/UI/Cover").setActive(true); }, "/UI/Btn",
         "covered by /UI/Cover"},
        {"inactive", [](EventSystemTest& t) { t.obj("/UI/Btn").setActive(false); }, "/UI/Btn", "inactive"},
        {"nothing to click", nullptr, "/Top/Popup", "takes a click"},
        {"scrolled out of view", nullptr, "/UI/List/Content/Far", "off screen"},
        {"off its canvas", [](EventSystemTest& t) { t.obj("/UI").getComponent<Canvas>()->setEnabled(false); },
         "/UI/Back", "not on an active canvas"},
    };
    for (auto& c : cases) {
        if (c.change) c.change(*this);
        // Cleared for each case, so a reason left over from the one before cannot satisfy the
        // check.
        why.clear();
        EXPECT_FALSE(es().tap(obj(c.path), why)) << c.what;
        EXPECT_NE(why.find(c.whyHas), std::string::npos) << c.what << ": " << why;
    }
    EXPECT_TRUE(take().empty());
}

TEST_F(EventSystemTest, ANonInteractableButtonTakesTheTapAndDoesNothing) {
    obj("/UI/Btn").getComponent<Button>()->interactable = false;
    std::string why;
    // True means the tap reached the button, not that onClick ran; the empty log below shows that
    // it did not.
    EXPECT_TRUE(es().tap(obj("/UI/Btn"), why)) << why;
    click({400, 240});
    EXPECT_TRUE(take().empty());
    // A group switches off every button below it.
    obj("/UI/Btn").getComponent<Button>()->interactable = true;
    // The button's own flag was set back to true just before, so only the group on its parent can
    // hold back this click.
    obj("/UI").addComponent<CanvasGroup>().interactable = false;
    click({400, 240});
    EXPECT_TRUE(take().empty());
}

TEST_F(EventSystemTest, PressedStateLastsWhileHeld) {
    auto* btn = obj("/UI/Btn").getComponent<Button>();
    // Uses finger 2 with no finger 0 down, so the press cannot depend on the first touch id.
    Input::injectTouch(2, TouchPhase::Began, {400, 240});
    frames(1);
    EXPECT_TRUE(btn->pressed());
    // The same state asked from the event system's side, by object instead of by component.
    EXPECT_TRUE(es().isPressed(obj("/UI/Btn")));
    Input::injectTouch(2, TouchPhase::Ended, {400, 240});
    frames(1);
    EXPECT_FALSE(btn->pressed());
    EXPECT_EQ(take(), Lines{"probe: clicked"});
}

TEST_F(EventSystemTest, OverriddenHooksAreDetectedPerType) {
    struct Case {
        const char* type;
        unsigned hooks;
    };
    // The mask lists the events a type handles itself; those without a bit are left to a parent.
    // ScrollRect has only the drag bit, so a press on its content can still go to a button while
    // the drag goes to the list.
    std::vector<Case> cases = {
        {"PointerRecorder", HookPointerDown | HookPointerUp | HookPointerClick | HookDrag},
        {"ClickOnly", HookPointerClick},
        {"Button", HookPointerDown | HookPointerUp | HookPointerClick},
        {"Slider", HookPointerDown | HookPointerUp | HookDrag},
        {"ScrollRect", HookDrag},
        {"Image", 0},
        {"Text", 0},
        {"DebugProbe", 0},
    };
    for (auto& c : cases) {
        const TypeInfo* t = types().find(c.type);
        // Stops the test on an unknown name, as the next line dereferences the result.
        ASSERT_NE(t, nullptr) << c.type;
        EXPECT_EQ(t->eventHooks, c.hooks) << c.type;
    }
}

} // namespace
} // namespace ws::test
