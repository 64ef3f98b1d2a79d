/*
 * Drives the slider, toggle, joystick and button through one JSON scene and checks what reaches
 * the far end of their bindings. The fixture builds that scene anew for each test on an 800 by 480
 * screen, and a small receiver component keeps the last value and counts its calls. Input goes in
 * as injected touches and mouse buttons, as taps through the event system, or as direct widget
 * calls; injected input needs a frame to run before its result can be read. The later tests invoke
 * bindings by hand, feed malformed ones to the scene loader, and check that button listeners run
 * after bindings.
 */
#include "engine/input/input.h"
#include "engine/ui/binding.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/joystick.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"

#include "tests/unit/support/engine_fixture.h"

#include <cmath>
#include <limits>

namespace ws::test {
namespace {

// Receives widget values through bindings.
class Sink : public Behaviour {
public:
    // Starts at a value that no test expects, so a binding that never ran cannot pass for one that
    // delivered 0.
    float f = -1;
    bool b = false;
    // Shared by the three operations, so it tells how many notifications came, not which one;
    // tests zero it or count from a fresh scene.
    int calls = 0;
    void SetFloat(float v) {
        f = v;
        ++calls;
    }
    void SetBool(bool v) {
        b = v;
        ++calls;
    }
    // Takes no parameter on purpose: the scene binds it to the toggle, which passes a bool, to
    // show that the value is dropped and the call still made.
    void Ping() { ++calls; }
};

class WidgetsTest : public EngineFixture {
public:
    void SetUp() override {
        EngineFixture::SetUp();
        Input::setScreenSize(800, 480);
        // Must come before the scene load, because the JSON names the component type and its
        // operations by these strings.
        types()
            .add<Sink>("Sink")
            .op("SetFloat", &Sink::SetFloat)
            .op("SetBool", &Sink::SetBool)
            .op("Ping", &Sink::Ping);
        // A throttle from 0 to 1 across x 100..500 at the bottom, a toggle with its check mark,
        // and a stick of radius 50 centred at (650, 100).
        scenes["W"] = R"({"objects": [
          {"name": "Sink", "components": [{"type": "Sink"}]},
          {"name": "Second", "components": [{"type": "Sink"}]},
          {"name": "UI", "components": [{"type": "Canvas"}], "children": [
            {"name": "Throttle", "components": [
               {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                "anchoredPosition": [100, 20], "sizeDelta": [400, 40]},
               {"type": "Image"},
               {"type": "Slider", "value": 0.25, "fillRect": "/UI/Throttle/Area/Fill",
                "handleRect": "/UI/Throttle/Area/Handle",
                "onValueChanged": [{"target": "/Sink", "op": "SetFloat"}]}],
             "children": [{"name": "Area", "components": [{"type": "RectTransform", "anchorMin": [0, 0],
                "anchorMax": [1, 1], "sizeDelta": [0, 0]}], "children": [
                {"name": "Fill", "components": [{"type": "RectTransform", "sizeDelta": [0, 0]}, {"type": "Image"}]},
                {"name": "Handle", "components": [{"type": "RectTransform", "sizeDelta": [20, 0]}, {"type": "Image"}]}]}]},
            {"name": "Sound", "components": [
               {"type": "RectTransform", "anchoredPosition": [0, 100], "sizeDelta": [60, 60]}, {"type": "Image"},
               {"type": "Toggle", "isOn": false, "graphic": "/UI/Sound/Check",
                "onValueChanged": [{"target": "/Sink", "op": "SetBool"}, {"target": "/Second", "op": "Ping"}]}],
             "children": [{"name": "Check", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]},
            {"name": "Stick", "components": [
               {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "anchoredPosition": [650, 100]},
               {"type": "Image"}, {"type": "Joystick", "handle": "/UI/Stick/Knob"}],
             "children": [{"name": "Knob", "components": [{"type": "RectTransform", "sizeDelta": [30, 30]},
                {"type": "Image"}]}]}
          ]}]})";
        // A fatal failure here makes the test framework skip the test body, so the tests can use
        // slider and sink without null checks.
        ASSERT_TRUE(engine->loadSceneNow("W"));
        frames(1);
        slider = SceneObject::find("Throttle")->getComponent<Slider>();
        sink = SceneObject::find("Sink")->getComponent<Sink>();
    }
    void TearDown() override {
        // Input is static and outlives the fixture. The slider test ends with a mouse button still
        // held, which must not reach the next test.
        Input::reset();
        EngineFixture::TearDown();
    }
    Slider* slider = nullptr;
    Sink* sink = nullptr;
};

TEST_F(WidgetsTest, SliderClampsRoundsAndNotifiesOnlyOnChange) {
    struct Case {
        float min, max;
        bool whole;
        float set, want;
    };
    // NaN compares false with any bound, so plain clamping would let it through, and it also
    // differs from every old value. The table expects the slider to reject it and not notify.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The 4.5 row fixes how halves round: it wants 5, where rounding halves to the even number
    // would give 4.
    std::vector<Case> cases = {
        {0, 1, false, 0.5f, 0.5f}, {0, 1, false, 1.5f, 1},
        {0, 1, false, -2, 0},      {0, 10, true, 3.4f, 3},
        {0, 10, true, 3.6f, 4},    {0, 10, true, 12, 10},
        {1, 5, true, 0.2f, 1}, // 0.25 was already clamped to 1: no change
        {1, 5, true, 4.5f, 5},     {-1, 1, false, -0.25f, -0.25f},
        {0, 1, false, nan, 0.25f}, // ignored: keeps the value it had
    };
    for (auto& c : cases) {
        slider->minValue = c.min;
        slider->maxValue = c.max;
        slider->wholeNumbers = c.whole;
        // Comes after the range is set, so the start value obeys the new limits: 0.25 stays as it
        // is in 0..1, becomes 0 in whole 0..10 and 1 in whole 1..5.
        slider->setValueWithoutNotify(0.25f); // clamped and rounded too
        // Read back instead of assuming 0.25, since clamping or rounding may have moved it. In the
        // 0.2 row it is 1 and the wanted value is 1, so zero calls are expected.
        float before = slider->value();
        sink->calls = 0;
        slider->setValue(c.set);
        EXPECT_FLOAT_EQ(slider->value(), c.want) << c.set << " in " << c.min << ".." << c.max;
        bool changed = c.want != before;
        EXPECT_EQ(sink->calls, changed ? 1 : 0) << c.set;
        if (changed) {
            EXPECT_FLOAT_EQ(sink->f, c.want) << "the binding gets the new value";
        }
    }
}

TEST_F(WidgetsTest, SliderFollowsPressAndDragAlongItsTrackAndShowsItsValue) {
    EXPECT_FLOAT_EQ(slider->value(), 0.25f) << "scene value";
    auto* fill = SceneObject::find("Fill")->getComponent<RectTransform>();
    auto* handle = SceneObject::find("Handle")->getComponent<RectTransform>();
    EXPECT_NEAR(fill->screenRect().width, 100, 1e-3) << "a quarter of the 400 px track";
    EXPECT_NEAR(handle->screenRect().center().x, 200, 1e-3);

    Input::injectTouch(0, TouchPhase::Began, {400, 40}); // 3/4 along
    frames(1);
    EXPECT_FLOAT_EQ(slider->value(), 0.75f);
    EXPECT_FLOAT_EQ(sink->f, 0.75f);
    // The raw position is (700 - 100) / 400 = 1.5, clamped to 1. The press began on the slider, so
    // the drag still belongs to it after the finger has left.
    Input::injectTouch(0, TouchPhase::Moved, {700, 60}); // beyond the end, and off the slider
    frames(1);
    EXPECT_FLOAT_EQ(slider->value(), 1);
    EXPECT_NEAR(fill->screenRect().width, 400, 1e-3);
    // Move and release are queued together before any frame runs, and the move must not be lost:
    // (150 - 100) / 400 = 0.125.
    Input::injectTouch(0, TouchPhase::Moved, {150, 40});
    Input::injectTouch(0, TouchPhase::Ended, {150, 40});
    frames(2);
    EXPECT_FLOAT_EQ(slider->value(), 0.125f);
    EXPECT_NEAR(handle->screenRect().center().x, 150, 1e-3);

    slider->direction = SliderDirection::RightToLeft;
    // Calls the slider directly, so no frame is needed. Reversed, x 150 gives 1 - 0.125 = 0.875,
    // and the fill spans 350 px from 150 to the right end at 500.
    slider->setValueFromScreen({150, 40});
    EXPECT_FLOAT_EQ(slider->value(), 0.875f);
    EXPECT_NEAR(fill->screenRect().x, 150, 1e-3) << "a reversed fill grows from the right";

    slider->interactable = false;
    // At x 300 a live slider would go to 0.5 in either direction, so an unchanged 0.875 proves
    // that the press was ignored.
    Input::injectMouseButton(0, true, {300, 40});
    frames(1);
    EXPECT_FLOAT_EQ(slider->value(), 0.875f) << "a switched-off slider ignores the pointer";
}

TEST_F(WidgetsTest, ToggleFlipsOnClickShowsItsMarkAndPassesItsState) {
    auto* toggle = SceneObject::find("Sound")->getComponent<Toggle>();
    auto* second = SceneObject::find("Second")->getComponent<Sink>();
    auto* check = engine->activeScene().findPath("/UI/Sound/Check");
    ASSERT_NE(check, nullptr);
    EXPECT_FALSE(toggle->isOn());
    // The scene JSON does not switch Check off itself; the toggle has done so from its isOn value
    // of false.
    EXPECT_FALSE(check->activeSelf()) << "the mark follows the scene's state from the start";
    std::string why;
    ASSERT_TRUE(EventSystem::current()->tap(toggle->object(), why)) << why;
    EXPECT_TRUE(toggle->isOn());
    EXPECT_TRUE(check->activeSelf());
    EXPECT_TRUE(sink->b);
    EXPECT_EQ(second->calls, 1) << "an operation without a parameter still runs";
    ASSERT_TRUE(EventSystem::current()->tap(toggle->object(), why)) << why;
    EXPECT_FALSE(toggle->isOn());
    EXPECT_FALSE(sink->b);
    // The state and the mark change but the bindings stay silent, so the count remains at the two
    // calls made by the taps.
    toggle->setIsOnWithoutNotify(true);
    EXPECT_EQ(sink->calls, 2) << "no notification";
    EXPECT_TRUE(check->activeSelf());
}

TEST_F(WidgetsTest, JoystickFeedsItsAxesUntilReleased) {
    auto* stick = SceneObject::find("Stick")->getComponent<Joystick>();
    // An axis is the offset from the centre divided by the radius: (675 - 650) / 50 = 0.5.
    Input::injectTouch(1, TouchPhase::Began, {675, 100}); // half a radius right
    frames(1);
    EXPECT_FLOAT_EQ(Input::getAxis("Horizontal"), 0.5f);
    EXPECT_FLOAT_EQ(Input::getAxis("Vertical"), 0);
    // The offset of -100 is twice the radius, so the axis stops at -1 and the knob at 100 - 50 =
    // 50. Releasing puts both back to rest.
    Input::injectTouch(1, TouchPhase::Moved, {650, 0}); // far below: clamped to the rim
    frames(1);
    EXPECT_FLOAT_EQ(stick->Vertical(), -1);
    EXPECT_FLOAT_EQ(Input::getAxis("Vertical"), -1);
    auto* knob = SceneObject::find("Knob")->getComponent<RectTransform>();
    EXPECT_NEAR(knob->screenRect().center().y, 50, 1e-3);
    Input::injectTouch(1, TouchPhase::Ended, {650, 0});
    frames(1);
    EXPECT_EQ(Input::getAxis("Vertical"), 0);
    EXPECT_NEAR(knob->screenRect().center().y, 100, 1e-3);
}

TEST_F(WidgetsTest, BindingsRunEveryDeclaringComponentAndReportWhatIsMissing) {
    auto& target = *SceneObject::find("Sink");
    target.addComponent<Sink>();
    // The handle picks the object, so the name is left empty. The 3 is a fixed argument, which
    // takes precedence over a value passed to invoke; a null argument lets the passed value
    // through, as the 7.5 below shows.
    Binding b{target.handle(), "", "SetFloat", 3};
    EXPECT_TRUE(b.invoke());
    for (auto* s : target.getComponents<Sink>()) EXPECT_FLOAT_EQ(s->f, 3) << "every component that declares it";
    nlohmann::json dynamic = 7.5;
    EXPECT_TRUE(b.invoke(&dynamic));
    EXPECT_FLOAT_EQ(sink->f, 3) << "the bound value wins over the widget's";
    b.arg = nullptr;
    EXPECT_TRUE(b.invoke(&dynamic));
    EXPECT_FLOAT_EQ(sink->f, 7.5f);

    log.clear();
    EXPECT_FALSE((Binding{target.handle(), "", "NoSuchOp", nullptr}.invoke()));
    EXPECT_TRUE(logged("binding: /Sink has no operation NoSuchOp"));
    // With no handle, the target is resolved by name at each invoke. The same binding therefore
    // fails now and works once an object called Later exists.
    Binding byName{{}, "Later", "Ping", nullptr};
    EXPECT_FALSE(byName.invoke());
    EXPECT_TRUE(logged("binding Ping: target \"Later\" is missing"));
    SceneObject::create("Later").addComponent<Sink>();
    EXPECT_TRUE(byName.invoke()) << "looked up by name when it runs";
    // From here sink must not be used. The binding holds a handle, not a pointer, so it can tell
    // that its target is gone and report it, even with no frame in between.
    SceneObject::destroy(target);
    EXPECT_FALSE(b.invoke());
    EXPECT_TRUE(logged("binding SetFloat: target object is missing"));
}

TEST_F(WidgetsTest, SceneBindingErrorsFailTheLoadWithTheirPlace) {
    struct Case {
        const char* binding;
        const char* errorHas;
    };
    // Each row breaks one thing and keeps the rest valid, so the error can only come from that. A
    // missing target fails at load here, whereas a binding made in code finds out when it runs.
    std::vector<Case> cases = {
        {R"({"target": "/Nowhere", "op": "Ping"})", "dangling reference \"/Nowhere\""},
        {R"({"target": "/Sink"})", "needs an \"op\""},
        {R"({"op": "Ping"})", "needs a \"target\""},
        {R"({"target": "/Sink", "op": "Ping", "args": 1})", "unknown binding key \"args\""},
        {R"("/Sink.Ping")", "expected a binding"},
    };
    for (auto& c : cases) {
        std::string doc = std::string(R"({"objects": [{"name": "Sink", "components": [{"type": "Sink"}]},
            {"name": "B", "components": [{"type": "Button", "onClick": [)") +
                          c.binding + "]}]}]}";
        // The assembled text is well-formed JSON in each case, so a failure comes from the scene
        // rules and not from the parser.
        nlohmann::json j = nlohmann::json::parse(doc);
        std::string err;
        EXPECT_EQ(SceneLoader::buildSceneFromJson("Bad", j, "Bad.json", err), nullptr) << c.binding;
        EXPECT_NE(err.find(c.errorHas), std::string::npos) << err;
        EXPECT_NE(err.find("/B"), std::string::npos) << "names the object: " << err;
    }
}

TEST_F(WidgetsTest, ButtonListenersRunAfterTheSceneBindings) {
    auto& obj = SceneObject::create("Plain");
    auto& btn = obj.addComponent<Button>();
    btn.onClick.push_back(Binding{SceneObject::find("Sink")->handle(), "", "Ping", nullptr});
    std::vector<int> order;
    // Records how many binding calls had been made when the listener ran: 1 means that Ping came
    // first, 0 would mean that the listener did.
    btn.addListener([&] { order.push_back(sink->calls); });
    btn.click();
    EXPECT_EQ(order, std::vector<int>{1});
    btn.setEnabled(false);
    btn.click();
    EXPECT_EQ(order.size(), 1u) << "a disabled button does not click";
}

} // namespace
} // namespace ws::test
