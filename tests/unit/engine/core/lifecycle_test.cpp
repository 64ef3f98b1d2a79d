/*
 * Runs small scenes through the engine and checks which behaviour hooks are called, in what order,
 * and which objects lookups can see meanwhile. Behaviour types are registered and scene text is
 * stored before a scene is loaded; the tests then advance it with frames() and change objects
 * between or inside passes. Recording hooks append to a list owned by the running fixture, reached
 * through a file-level pointer that SetUp sets and TearDown clears. Expected calls depend on how
 * many frames have run, because the first frame owes no fixed step.
 */
#include "tests/unit/support/engine_fixture.h"

namespace ws::test {
namespace {

// Points at the running fixture's list. While it is null, Recorder's hooks still run but record
// nothing.
std::vector<std::string>* g_calls = nullptr;

// Overrides the hooks under test and logs each as label.hook, for example "a.create", so one list
// shows the order across several objects. The label is a registered field, filled from the scene
// text.
class Recorder : public Behaviour {
public:
    std::string label;
    void rec(const char* what) {
        if (g_calls) g_calls->push_back(label + "." + what);
    }
    void onCreate() override { rec("create"); }
    void onEnable() override { rec("enable"); }
    void onStart() override { rec("start"); }
    void onUpdate() override { rec("update"); }
    void onLateUpdate() override { rec("late"); }
    void onFixedUpdate() override { rec("fixed"); }
    void onDisable() override { rec("disable"); }
    void onDestroy() override { rec("destroy"); }
};

class LifecycleTest : public EngineFixture {
public:
    void SetUp() override {
        EngineFixture::SetUp();
        types().add<Recorder>("Recorder").field("label", &Recorder::label);
        g_calls = &calls;
        // B starts inactive under an active parent, and C is active with a disabled behaviour. The
        // two differ at load: B's behaviour is not even created, while C's is created but not
        // enabled.
        scenes["L"] = R"({"objects": [
            {"name": "A", "components": [{"type": "Recorder", "label": "a"}],
             "children": [{"name": "B", "active": false, "components": [{"type": "Recorder", "label": "b"}]}]},
            {"name": "C", "components": [{"type": "Recorder", "label": "c", "enabled": false}]}]})";
        scenes["Empty"] = R"({"objects": []})";
    }
    void TearDown() override {
        // Cleared before the base teardown, so hooks that run while the engine is taken down are
        // not recorded.
        g_calls = nullptr;
        EngineFixture::TearDown();
    }
    std::vector<std::string> take() { return std::exchange(calls, {}); }
    std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

// The steps share one engine and each starts from the state the previous one left, so they can't
// be reordered or run alone. Both the object states and the fixed steps owed carry over.
TEST_F(LifecycleTest, CallOrderAcrossCreationActivationDestroyAndLoad) {
    struct Step {
        const char* what;
        std::function<void(LifecycleTest&)> act;
        Calls expected;
    };
    // find sees active objects only, so this helper can't reach B before its activation or A after
    // it was switched off; those steps go through findPath.
    auto obj = [](const char* n) { return SceneObject::find(n); };
    std::vector<Step> steps = {
        {"scene load creates active objects; disabled behaviours are created but not enabled",
         [](LifecycleTest& t) { t.engine->loadSceneNow("L"); },
         {"a.create", "a.enable", "c.create"}},
        {"first frame: start before any fixed step or update; at 1/60 no fixed step is owed yet",
         [](LifecycleTest& t) { t.frames(1); },
         {"a.start", "a.update", "a.late"}},
        {"second frame owes one fixed step",
         [](LifecycleTest& t) { t.frames(1); },
         {"a.fixed", "a.update", "a.late"}},
        {"activating an inactive child creates and enables it at once, starts it next frame",
         [](LifecycleTest& t) {
             t.engine->activeScene().findPath("/A/B")->setActive(true);
             t.frames(1);
         },
         {"b.create", "b.enable", "b.start", "a.fixed", "b.fixed", "a.update", "b.update", "a.late", "b.late"}},
        {"enabling a disabled behaviour enables and queues its start",
         [obj](LifecycleTest&) { obj("C")->getComponent<Recorder>()->setEnabled(true); },
         {"c.enable"}},
        {"deactivating a parent disables its subtree",
         [obj](LifecycleTest&) { obj("A")->setActive(false); },
         {"a.disable", "b.disable"}},
        {"reactivation enables again without a second create or start",
         [](LifecycleTest& t) {
             t.engine->activeScene().findPath("/A")->setActive(true);
             // The call above undoes the previous step's deactivation. Dropping its calls leaves
             // one full off-and-on round to compare, which must hold no create or start.
             t.calls.clear();
             t.engine->activeScene().findPath("/A")->setActive(false);
             t.engine->activeScene().findPath("/A")->setActive(true);
         },
         {"a.disable", "b.disable", "a.enable", "b.enable"}},
        {"destroy disables and destroys at once; nothing more is called",
         [obj](LifecycleTest& t) {
             // C was enabled two steps earlier but no frame has run since, so its start is still
             // queued. The expected list has no c.start: destroying the object must also drop the
             // pending start.
             SceneObject::destroy(*obj("C"));
             t.frames(1);
         },
         {"c.disable", "c.destroy", "a.fixed", "b.fixed", "a.update", "b.update", "a.late", "b.late"}},
        {"loading another scene disables and destroys the old objects",
         [](LifecycleTest& t) { t.engine->loadSceneNow("Empty"); },
         {"b.disable", "b.destroy", "a.disable", "a.destroy"}},
    };
    for (auto& s : steps) {
        // Each expected list holds just the calls of its own step.
        calls.clear();
        s.act(*this);
        EXPECT_EQ(calls, s.expected) << s.what;
    }
}

TEST_F(LifecycleTest, LookupsSeeActiveObjectsOnlyAndHandlesEmptyAfterDestroy) {
    engine->loadSceneNow("L");
    EXPECT_NE(SceneObject::find("A"), nullptr);
    EXPECT_EQ(SceneObject::find("B"), nullptr) << "inactive objects are not found by name";
    EXPECT_EQ(SceneObject::find("/A/B"), nullptr);
    SceneObject* a = SceneObject::find("A");
    a->setTag("car");
    EXPECT_EQ(SceneObject::findWithTag("car"), a);
    Handle<SceneObject> h = a->handle();
    // A component handle must empty along with the object that owns the component, not just when
    // the component itself is removed.
    Handle<Recorder> rh = a->handleOf(a->getComponent<Recorder>());
    EXPECT_TRUE(h);
    frames(1);
    // From here on the test looks at the handles and no longer reads through the raw pointer a.
    SceneObject::destroy(*a);
    EXPECT_FALSE(h) << "a handle reads empty once its target is destroyed";
    EXPECT_FALSE(rh);
    EXPECT_EQ(SceneObject::findWithTag("car"), nullptr);
}

TEST_F(LifecycleTest, SurvivorsStayAcrossLoadsAndKeepTheirRoutinesOthersDie) {
    engine->loadSceneNow("L");
    SceneObject& keep = SceneObject::create("Keep");
    auto& r = keep.addComponent<Recorder>();
    r.label = "k";
    // Marks the object to outlive the load of "Empty" below, which takes A away. A missing
    // k.destroy and a successful find show that it stayed.
    SceneObject::dontDestroyOnLoad(keep);
    frames(1);
    calls.clear();
    engine->loadSceneNow("Empty");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "k.destroy"), 0);
    EXPECT_NE(SceneObject::find("Keep"), nullptr);
    EXPECT_EQ(SceneObject::find("A"), nullptr);
    EXPECT_EQ(engine->activeSceneName(), "Empty");
}

} // namespace
} // namespace ws::test

namespace ws::test {
namespace {

// Records whether an object named "Later" can be found during onCreate. Having no per-frame hook,
// it also serves as a plain behaviour in the frame hook scene further down.
class FindsLater : public Behaviour {
public:
    bool found = false;
    void onCreate() override { found = SceneObject::find("Later") != nullptr; }
};

class TogglesOther : public Behaviour {
public:
    // Filled from the path "/Later" in the scene text, and so has to be resolved before onCreate
    // uses it.
    Handle<SceneObject> other;
    void onCreate() override {
        // Switch a not-yet-created object off and on again from inside the activation pass.
        other->setActive(false);
        // Switching back on here could enable the object a second time when the pass itself
        // reaches it; the test expects one enable in total.
        other->setActive(true);
    }
};

class CountsEnables : public Behaviour {
public:
    int enables = 0, disables = 0;
    void onEnable() override { ++enables; }
    void onDisable() override { ++disables; }
};

class ActivationPassTest : public EngineFixture {
public:
    void SetUp() override {
        EngineFixture::SetUp();
        types().add<FindsLater>("FindsLater");
        types().add<TogglesOther>("TogglesOther").field("other", &TogglesOther::other);
        types().add<CountsEnables>("CountsEnables");
        // Early comes first, so its onCreate runs before Later has been created. That order is
        // what both the lookup and the toggle depend on.
        scenes["P"] = R"({"objects": [
            {"name": "Early", "components": [{"type": "FindsLater"}, {"type": "TogglesOther", "other": "/Later"}]},
            {"name": "Later", "components": [{"type": "CountsEnables"}]}]})";
    }
};

TEST_F(ActivationPassTest, EarlyCreateSeesTheWholeSceneAndEnablesStayPaired) {
    ASSERT_TRUE(engine->loadSceneNow("P"));
    EXPECT_TRUE(SceneObject::find("Early")->getComponent<FindsLater>()->found)
        << "a lookup from an early onCreate finds objects later in the scene";
    auto* c = SceneObject::find("Later")->getComponent<CountsEnables>();
    EXPECT_EQ(c->enables, 1) << "toggled inside the pass, the object is enabled exactly once";
    EXPECT_EQ(c->disables, 0);
    SceneObject::find("Later")->setActive(false);
    // The object is already inactive, so its behaviour has had its onDisable. Clearing the
    // behaviour's own flag must leave the count at 1.
    c->setEnabled(false);
    EXPECT_EQ(c->disables, 1) << "disabling an inactive object's behaviour sends no second onDisable";
}

} // namespace
} // namespace ws::test

namespace ws::test {
namespace {

std::vector<std::string>* g_hooks = nullptr;
void hookCall(const std::string& what) {
    if (g_hooks) g_hooks->push_back(what);
}

class LateOnly : public Behaviour {
public:
    void onLateUpdate() override { hookCall("late-only.late"); }
};
// Inherits its base's override: still on the late list.
class LateOnlyDerived : public LateOnly {};
// Destroys Victim on its first update and adds one more LateOnly object on every update, so the
// number of late calls grows by one per frame.
class UpdateThenSpawns : public Behaviour {
public:
    void onUpdate() override {
        hookCall("spawner.update");
        // Changes the hierarchy inside the pass; the pass goes on over the order it started with.
        if (auto* victim = SceneObject::find("Victim")) SceneObject::destroy(*victim);
        SceneObject::create("Spawned").addComponent<LateOnly>();
    }
};
// Placed after the spawner in the scene, it is destroyed before its turn in the first update pass,
// and "victim.update" must not appear in the calls.
class Victim : public Behaviour {
public:
    void onUpdate() override { hookCall("victim.update"); }
};
// The override is private, yet a call through the base class still reaches it. Code outside the
// class can't name &PrivateFixed::onFixedUpdate, so finding the hook must not depend on access to
// it.
class PrivateFixed : public Behaviour {
    void onFixedUpdate() override { hookCall("private.fixed"); }
};

class FrameHookTest : public EngineFixture {
public:
    void SetUp() override {
        EngineFixture::SetUp();
        types().add<LateOnly>("LateOnly");
        // The second type argument names the registered base. The class itself overrides nothing,
        // so its late hook has to be found through LateOnly.
        types().add<LateOnlyDerived, LateOnly>("LateOnlyDerived");
        types().add<UpdateThenSpawns>("UpdateThenSpawns");
        types().add<Victim>("Victim");
        types().add<PrivateFixed>("PrivateFixed");
        g_hooks = &calls;
        scenes["H"] = R"({"objects": [
            {"name": "Plain", "components": [{"type": "FindsLater"}]},
            {"name": "Late", "components": [{"type": "LateOnlyDerived"}]},
            {"name": "Spawner", "components": [{"type": "UpdateThenSpawns"}]},
            {"name": "Victim", "components": [{"type": "Victim"}]},
            {"name": "Fixed", "components": [{"type": "PrivateFixed"}]}]})";
        types().add<FindsLater>("FindsLater");
    }
    void TearDown() override {
        g_hooks = nullptr;
        EngineFixture::TearDown();
    }
    std::vector<std::string> calls;
};

TEST_F(FrameHookTest, PassesWalkOnlyTheTypesWithTheHookInSceneOrder) {
    ASSERT_TRUE(engine->loadSceneNow("H"));
    // Read before the first frame, while Victim still exists and nothing has been spawned.
    auto& order = engine->order();
    auto names = [](const std::vector<Behaviour*>& list) {
        std::vector<std::string> out;
        for (auto* b : list) out.push_back(b->name());
        return out;
    };
    // Plain has no per-frame hook, so it appears in this list and in none of the three below.
    EXPECT_EQ(names(order.all), (Calls{"Plain", "Late", "Spawner", "Victim", "Fixed"}));
    EXPECT_EQ(names(order.update), (Calls{"Spawner", "Victim"}));
    EXPECT_EQ(names(order.lateUpdate), (Calls{"Late"})) << "an inherited override keeps the hook";
    EXPECT_EQ(names(order.fixedUpdate), (Calls{"Fixed"})) << "a private override counts as one";

    // Frame 1 gives the spawner's update and one late call from Late. Frame 2 gives the fixed
    // step, the spawner's update and two late calls, from Late and the first spawned object.
    frames(2); // the second frame owes a fixed step
    EXPECT_EQ(calls, (Calls{"spawner.update", "late-only.late", "private.fixed", "spawner.update",
                            "late-only.late", "late-only.late"}))
        << "a behaviour destroyed earlier in the pass gets no call; one created in it starts next frame";
    calls.clear();
    // Third frame: Late and the objects spawned in frames 1 and 2 make three late calls; the one
    // spawned in this frame waits for the next.
    frames(1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "late-only.late"), 3)
        << "behaviours added by code get their hooks after their start";
}

} // namespace
} // namespace ws::test

namespace ws::test {
namespace {

class TagLookupTest : public EngineFixture {};

TEST_F(TagLookupTest, TagLookupsFollowRetaggingActivityAndNewObjectsInSceneOrder) {
    // R2a is active itself but sits under the inactive R2, so it must stay out of tag lookups
    // until its parent is switched on.
    scenes["T"] = R"({"objects": [
        {"name": "R1", "tag": "cam", "children": [{"name": "R1a", "tag": "cam"}]},
        {"name": "R2", "active": false, "children": [{"name": "R2a", "tag": "cam"}]},
        {"name": "R3", "tag": "car"}]})";
    ASSERT_TRUE(engine->loadSceneNow("T"));
    auto names = [](const std::vector<SceneObject*>& list) {
        std::vector<std::string> out;
        for (auto* o : list) out.push_back(o->name());
        return out;
    };
    EXPECT_EQ(names(SceneObject::findAllWithTag("cam")), (Calls{"R1", "R1a"}))
        << "inactive subtrees are left out";
    engine->activeScene().findPath("/R2")->setActive(true);
    EXPECT_EQ(names(SceneObject::findAllWithTag("cam")), (Calls{"R1", "R1a", "R2a"}));
    // R1a keeps its own tag when its parent is retagged, so it becomes the first "cam" in scene
    // order.
    SceneObject::find("R1")->setTag("Untagged");
    EXPECT_EQ(SceneObject::findWithTag("cam")->name(), "R1a") << "a retagged object leaves its old tag";
    // Created under R3, the last root, so it is listed after R2a: results follow the hierarchy.
    SceneObject& made = SceneObject::create("Made", SceneObject::find("R3"));
    made.setTag("cam");
    EXPECT_EQ(names(SceneObject::findAllWithTag("cam")), (Calls{"R1a", "R2a", "Made"}));
    frames(1);
    // With R1a gone, the single lookup must move on to the next match, R2a, instead of returning a
    // remembered object.
    SceneObject::destroy(*SceneObject::find("R1a"));
    EXPECT_EQ(SceneObject::findWithTag("cam")->name(), "R2a");
    EXPECT_EQ(SceneObject::findWithTag("none"), nullptr);
}

} // namespace
} // namespace ws::test
