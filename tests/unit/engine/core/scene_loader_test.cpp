/*
 * Loads scenes by name, from texts put into `scenes` and from real files in a temporary folder,
 * and checks the objects built and the lines logged. A failed load must log its error and leave
 * the previous scene running, so the tests that count lines clear `log` just before loading.
 * Further tests cover references, messages sent to components, and prefab instances with
 * overrides. Objects are looked up by name after a load, because a successful load replaces the
 * earlier ones.
 */
#include "engine/core/debug_probe.h"
#include "engine/scene/scene_loader.h"
#include "tests/unit/support/engine_fixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace ws::test {
namespace {

class SceneLoaderTest : public EngineFixture {};

TEST_F(SceneLoaderTest, BrokenFilesGiveOneClearErrorAndKeepThePreviousScene) {
    // `what` labels a failure. A null `json` stands for the deeply nested text built below the
    // table, and a null `message` means that only the words "malformed JSON" are looked for,
    // leaving the rest of the parser's wording open.
    struct Case {
        const char* what;
        const char* json;
        const char* message; // the whole error line after "scene \"Bad\" not loaded: "
    };
    // The messages are compared whole, so any change of wording in the loader must be repeated
    // here. The numeric cases sit just past a limit of the type: 4294967297 is 2^32 + 1 and would
    // become 1 if cut to 32 bits, 1e39 exceeds the largest float (about 3.4e38), and 1e999 exceeds
    // the largest double. The path names the object where the fault was found: a missing override
    // child is reported at /P, while a bad field inside the child Tip is reported at /P/Tip.
    const Case cases[] = {
        {"malformed JSON", R"({"objects": [ {"name": "X", })", nullptr},
        {"unknown component type",
         R"({"objects": [{"name": "X", "children": [{"name": "Y", "components": [{"type": "Nope"}]}]}]})",
         "Bad.json: object /X/Y: unknown component type \"Nope\""},
        {"unknown field",
         R"({"objects": [{"name": "X", "components": [{"type": "DebugProbe", "lable": "x"}]}]})",
         "Bad.json: object /X: component DebugProbe: unknown field \"lable\""},
        {"wrong value type",
         R"({"objects": [{"name": "X", "components": [{"type": "DebugProbe", "counter": "three"}]}]})",
         "Bad.json: object /X: DebugProbe.counter: expected an integer"},
        {"dangling reference",
         R"({"objects": [{"name": "X", "components": [{"type": "DebugProbe", "target": "/X/Gone"}]}]})",
         "Bad.json: object /X: DebugProbe.target: dangling reference \"/X/Gone\""},
        {"dangling list element",
         R"({"objects": [{"name": "X", "components": [{"type": "DebugProbe", "targets": [".", "#none"]}]}]})",
         "Bad.json: object /X: DebugProbe.targets: element 1: dangling reference \"#none\""},
        {"object without a name", R"({"objects": [{"components": []}]})",
         "Bad.json: object without a \"name\""},
        {"not a scene", R"([1, 2])", "Bad.json: expected { \"objects\": [ ... ] }"},
        // Values that once escaped the reader as exceptions, or wrapped around.
        {"number beyond a double", R"({"objects": [{"name": "X", "position": [1e999, 0, 0]}]})",
         "Bad.json: malformed JSON: number overflow parsing '1e999'"},
        {"number beyond a float",
         R"({"objects": [{"name": "X", "components": [{"type": "DebugProbe", "value": 1e39}]}]})",
         "Bad.json: object /X: DebugProbe.value: number 1e+39 is out of range"},
        {"position far outside the world", R"({"objects": [{"name": "X", "position": [0, -2e6, 0]}]})",
         "Bad.json: object /X: position: -2000000.0 is beyond +-1000000"},
        {"layer that would wrap", R"({"objects": [{"name": "X", "layer": 4294967297}]})",
         "Bad.json: object /X: layer: unknown layer 4294967297"},
        {"integer that would wrap",
         R"({"objects": [{"name": "X", "components": [{"type": "DebugProbe", "counter": 4294967297}]}]})",
         "Bad.json: object /X: DebugProbe.counter: expected an integer from -2147483648 to 2147483647, got "
         "4294967297"},
        {"integer given as a huge float",
         R"({"objects": [{"name": "X", "components": [{"type": "DebugProbe", "counter": 1e30}]}]})",
         "Bad.json: object /X: DebugProbe.counter: expected an integer from -2147483648 to 2147483647, got "
         "1e+30"},
        {"enum value the type does not name",
         R"({"objects": [{"name": "X", "components": [{"type": "Camera", "clearFlags": 7}]}]})",
         "Bad.json: object /X: Camera.clearFlags: unknown enum value 7"},
        {"children nested past the limit", nullptr, "Bad.json: nested deeper than 64 levels"},
        // An object's own keys: an unknown key is named before any value is read, then the values
        // in a fixed order (the tag before the layer here).
        {"unknown object key", R"({"objects": [{"name": "X", "colour": 1, "tag": 5}]})",
         "Bad.json: object /X: unknown object key \"colour\""},
        {"tag and layer both wrong", R"({"objects": [{"name": "X", "layer": "Nowhere", "tag": 5}]})",
         "Bad.json: object /X: tag: expected a string"},
        {"active not a boolean", R"({"objects": [{"name": "X", "active": "yes"}]})",
         "Bad.json: object /X: active: expected true or false"},
        {"id not a string", R"({"objects": [{"name": "X", "id": 3}]})",
         "Bad.json: object /X: id: expected a string"},
        {"enabled not a boolean",
         R"({"objects": [{"name": "X", "components": [{"type": "DebugProbe", "enabled": 1}]}]})",
         "Bad.json: object /X: DebugProbe.enabled: expected true or false"},
        {"component without a type", R"({"objects": [{"name": "X", "components": [{"label": "x"}]}]})",
         "Bad.json: object /X: component without a \"type\""},
        {"children not a list", R"({"objects": [{"name": "X", "children": {}}]})",
         "Bad.json: object /X: children: expected a list"},
        {"prefab not a name", R"({"objects": [{"prefab": 3}]})", "Bad.json: prefab: expected a name"},
        // Overrides of a prefab instance name the instance's own objects.
        {"override of a missing child",
         R"({"objects": [{"prefab": "TestProbePrefab", "name": "P", "overrides": {"Nope": {"DebugProbe": {}}}}]})",
         "Bad.json: object /P: overrides: no child \"Nope\""},
        {"override of a missing component",
         R"({"objects": [{"prefab": "TestProbePrefab", "name": "P", "overrides": {"Tip": {"Camera": {}}}}]})",
         "Bad.json: object /P/Tip: overrides: no component Camera"},
        {"override of an unknown field",
         R"({"objects": [{"prefab": "TestProbePrefab", "name": "P",
                          "overrides": {"Tip": {"DebugProbe": {"lable": "x"}}}}]})",
         "Bad.json: object /P/Tip: component DebugProbe: unknown field \"lable\""},
        {"override with a wrong value",
         R"({"objects": [{"prefab": "TestProbePrefab", "name": "P",
                          "overrides": {"Tip": {"DebugProbe": {"counter": "three"}}}}]})",
         "Bad.json: object /P/Tip: DebugProbe.counter: expected an integer"},
    };
    // Each level of children is two levels of JSON (the object and its list).
    std::string deep;
    // Forty levels give 80 nested JSON levels, plus the outer object, its list and the leaf: 83,
    // well past the limit of 64. The text itself is well formed, so depth is the sole reason for
    // refusing it.
    for (int i = 0; i < 40; ++i) deep += R"({"name": "n", "children": [)";
    deep += R"({"name": "leaf"})";
    // Closes in reverse order of opening: the children list first, then the object holding it.
    for (int i = 0; i < 40; ++i) deep += "]}";
    deep = R"({"objects": [)" + deep + "]}";
    // Every broken load below is checked against this scene: its name must stay active and its
    // object "Stay" must still be found.
    scenes["Good"] = R"({"objects": [{"name": "Stay", "components": [{"type": "DebugProbe"}]}]})";
    ASSERT_TRUE(engine->loadSceneNow("Good"));
    for (auto& c : cases) {
        scenes["Bad"] = c.json ? c.json : deep;
        // Without this the lines of earlier cases would add up and the check for exactly one line
        // would fail from the second case on.
        log.clear();
        EXPECT_FALSE(engine->loadSceneNow("Bad")) << c.what;
        EXPECT_EQ(engine->activeSceneName(), "Good") << c.what;
        EXPECT_NE(SceneObject::find("Stay"), nullptr) << c.what;
        // An assertion rather than an expectation, because log[0] is read next and would be out of
        // range on an empty log.
        ASSERT_EQ(log.size(), 1u) << c.what;
        if (c.message)
            EXPECT_EQ(log[0], std::string("scene \"Bad\" not loaded: ") + c.message) << c.what;
        else
            EXPECT_NE(log[0].find("malformed JSON"), std::string::npos) << log[0];
    }
}

// Parsed scene files are kept for the next load of the same file; an edit between two loads,
// even one that keeps the length, is what the next load builds, and a broken edit is reported
// (the scene before stays).
TEST_F(SceneLoaderTest, EveryLoadBuildsTheFileAsItStandsThen) {
    namespace fs = std::filesystem;
    // The process id keeps test processes that run at the same time from writing into each other's
    // folder.
    fs::path root = fs::temp_directory_path() / ("ws-scene-reload-" + std::to_string(::getpid()));
    fs::create_directories(root / "scenes");
    struct RootBack { // the assets folder and the files go back however the test ends
        std::string saved = Assets::root();
        fs::path made;
        ~RootBack() {
            Assets::setRoot(saved);
            fs::remove_all(made);
        }
    } back{Assets::root(), root};
    // `back` has to exist before this call: it has already stored the old root, and its destructor
    // puts that back even when a failing ASSERT returns early from the test.
    Assets::setRoot(root.string());
    struct Step {
        const char* text;
        const char* firstObject; // null: the load fails
    };
    // The steps build on each other. The same text loads twice, then an edit of equal length must
    // be noticed although the file size is unchanged, then a broken text must fail, and finally
    // the repaired text, equal to the one before the break, must load again.
    const Step steps[] = {
        {R"({"objects": [{"name": "Aaa"}]})", "Aaa"},   {R"({"objects": [{"name": "Aaa"}]})", "Aaa"},
        {R"({"objects": [{"name": "Bbb"}]})", "Bbb"}, // the same length
        {R"({"objects": [{"name": "Bbb"}, )", nullptr}, {R"({"objects": [{"name": "Bbb"}]})", "Bbb"},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.text);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the load reads the file. Truncation drops the previous step's text.
        std::ofstream(root / "scenes" / "Reload.json", std::ios::trunc) << st.text;
        log.clear();
        if (!st.firstObject) {
            engine->loadSceneNow("Reload"); // the scene before stays
            ASSERT_EQ(log.size(), 1u);
            EXPECT_NE(log[0].find("Reload.json: malformed JSON"), std::string::npos) << log[0];
            // The name is fixed because the step before the broken one built "Bbb"; reordering the
            // table means changing this line too.
            EXPECT_NE(SceneObject::find("Bbb"), nullptr);
            continue;
        }
        ASSERT_TRUE(engine->loadSceneNow("Reload")) << (log.empty() ? "" : log[0]);
        EXPECT_NE(SceneObject::find(st.firstObject), nullptr);
        // Looks for the other step's object, which must be gone, so a stale scene cannot pass.
        // Converting to std::string makes the comparison one of text; two plain char pointers
        // would compare addresses.
        EXPECT_EQ(SceneObject::find(st.firstObject == std::string("Aaa") ? "Bbb" : "Aaa"), nullptr);
    }

    // A file parsed ahead on another thread: its load builds the file as it stands at the load,
    // and a broken file is reported by the load as without the parse ahead.
    struct Ahead {
        const char* parsed; // the text when the parse ahead starts
        const char* loaded; // the text when the load comes
        const char* firstObject;
    };
    // The four cases are: text unchanged between parse and load, one good text replaced by
    // another, a text broken both times, and a broken text repaired before the load. In the last
    // one the early parse fails, but its error must not reach the log.
    const Ahead ahead[] = {
        {R"({"objects": [{"name": "Ccc"}]})", R"({"objects": [{"name": "Ccc"}]})", "Ccc"},
        {R"({"objects": [{"name": "Ccc"}]})", R"({"objects": [{"name": "Ddd"}]})", "Ddd"},
        {R"({"objects": [{"name": "Eee"}, )", R"({"objects": [{"name": "Eee"}, )", nullptr},
        {R"({"objects": [{"name": "Eee"}, )", R"({"objects": [{"name": "Eee"}]})", "Eee"},
    };
    for (const Ahead& a : ahead) {
        SCOPED_TRACE(std::string(a.parsed) + " then " + a.loaded);
        std::ofstream(root / "scenes" / "Ahead.json", std::ios::trunc) << a.parsed;
        // No explicit wait follows, so the expected result must hold whether the rewrite below
        // comes before or after the file is read ahead.
        SceneLoader::prefetch("Ahead");
        // Writes again only if the texts differ; otherwise the file stays untouched between the
        // parse ahead and the load.
        if (std::string(a.parsed) != a.loaded)
            std::ofstream(root / "scenes" / "Ahead.json", std::ios::trunc) << a.loaded;
        log.clear();
        if (!a.firstObject) {
            engine->loadSceneNow("Ahead"); // the scene before stays
            ASSERT_EQ(log.size(), 1u);
            EXPECT_NE(log[0].find("Ahead.json: malformed JSON"), std::string::npos) << log[0];
            // "Ddd" comes from the case just before the broken one, so this check depends on the
            // table's order.
            EXPECT_NE(SceneObject::find("Ddd"), nullptr);
            continue;
        }
        ASSERT_TRUE(engine->loadSceneNow("Ahead")) << (log.empty() ? "" : log[0]);
        EXPECT_NE(SceneObject::find(a.firstObject), nullptr);
        // The streamed message is evaluated only when the check fails, so log[0] is not read while
        // the log is empty.
        EXPECT_TRUE(log.empty()) << log[0];
    }
}

TEST_F(SceneLoaderTest, ReferencesByPathIdAndSelfResolveToTheBuiltObjects) {
    // A comes first in the file but refers to B and C, so references can be resolved only after
    // the later objects exist. The forms used are an absolute path, "." for the object holding the
    // component, and "#c" for the object whose id is "c".
    scenes["Refs"] = R"({"objects": [
        {"name": "A", "components": [{"type": "DebugProbe", "target": "/B/C", "targets": [".", "#c", "/B"]}]},
        {"name": "B", "children": [{"name": "C", "id": "c", "position": [1, 2, 3], "rotation": [0, 90, 0]}]}]})";
    ASSERT_TRUE(engine->loadSceneNow("Refs"));
    auto* probe = SceneObject::find("A")->getComponent<DebugProbe>();
    ASSERT_TRUE(probe->target);
    EXPECT_EQ(probe->target->path(), "/B/C");
    ASSERT_EQ(probe->targets.size(), 3u);
    EXPECT_EQ(probe->targets[0].get(), SceneObject::find("A"));
    // The id "#c" and the path "/B/C" name one object, so both references must give the same
    // pointer.
    EXPECT_EQ(probe->targets[1].get(), probe->target.get());
    EXPECT_EQ(probe->targets[2]->name(), "B");
    // B has no rotation in the scene text, so the world direction of C comes from its own yaw
    // alone.
    Vec3 f = probe->target->transform().forward();
    EXPECT_NEAR(f.x, 1.0f, 1e-5f) << "yaw 90 turns +Z forward to +X";
}

TEST_F(SceneLoaderTest, SceneNamesStayInsideTheScenesFolder) {
    // Accepted names include one with a space and one with a subfolder. The refused ones cover an
    // empty name, a leading, doubled or trailing slash, a backslash, a semicolon, and two dots in
    // a row, even in the middle of a word.
    const std::pair<const char*, bool> names[] = {
        {"GamePlay", true},    {"CarChooseScene 1", true}, {"bench/Workload", true}, {"", false},
        {"../secrets", false}, {"/etc/passwd", false},     {"a//b", false},          {"bench/", false},
        {"a\\b", false},       {"x;rm -rf", false},        {"dots..inside", false},
    };
    for (auto& [n, ok] : names) EXPECT_EQ(SceneLoader::validSceneName(n), ok) << n;
}

TEST_F(SceneLoaderTest, MissingSceneNameIsAnErrorNotACrash) {
    EXPECT_FALSE(engine->loadSceneNow("NoSuchScene"));
    EXPECT_FALSE(engine->loadSceneNow("../etc/passwd"));
    // The index below counts on the first load logging one line: log[0] then belongs to the
    // missing scene and log[1] to the invalid name.
    ASSERT_GE(log.size(), 2u);
    EXPECT_NE(log[1].find("invalid scene name"), std::string::npos);
}

TEST_F(SceneLoaderTest, MessagesRunTheOperationOnEveryComponentThatDeclaresIt) {
    scenes["M"] = R"({"objects": [{"name": "A", "components": [
        {"type": "DebugProbe", "label": "one"}, {"type": "DebugProbe", "label": "two"}]}]})";
    ASSERT_TRUE(engine->loadSceneNow("M"));
    SceneObject* a = SceneObject::find("A");
    // The result is the number of components that ran the operation: 2 for the two probes here,
    // and 0 for a name that neither declares.
    EXPECT_EQ(a->sendMessage("Count"), 2);
    EXPECT_EQ(a->sendMessage("Say", "hello"), 2);
    EXPECT_EQ(a->sendMessage("NoSuchOp"), 0);
    // One message ran Count once on each probe, so each counter is 1 and not 2.
    for (auto* p : a->getComponents<DebugProbe>()) EXPECT_EQ(p->counter, 1);
    EXPECT_TRUE(logged("one: hello"));
    EXPECT_TRUE(logged("two: hello"));
    // A wrongly typed bound value is reported and the operation does not run.
    log.clear();
    a->sendMessage("LogAfter", "soon");
    // One line for each of the two probes. The routine count of zero then shows that neither of
    // them started its delayed log.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(engine->routineCount(), 0u);
}

} // namespace
} // namespace ws::test

namespace ws::test {
namespace {

TEST_F(SceneLoaderTest, PrefabInstancesResolveTheirOwnReferencesAndTakeOverrides) {
    // Two instances of one prefab, of which only the first has an override, so anything shared
    // between instances by mistake would show up in the second.
    scenes["WithPrefab"] = R"({"objects": [
        {"prefab": "TestProbePrefab", "name": "First", "position": [5, 0, 0],
         "overrides": {"Tip": {"DebugProbe": {"label": "first-tip"}}}},
        {"prefab": "TestProbePrefab", "name": "Second"}]})";
    ASSERT_TRUE(engine->loadSceneNow("WithPrefab")) << (log.empty() ? "" : log.back());
    auto* first = SceneObject::find("First");
    auto* second = SceneObject::find("Second");
    // Both pointers are dereferenced from here on, so the test must stop if either object is
    // absent.
    ASSERT_TRUE(first && second);
    auto* p1 = first->getComponent<DebugProbe>();
    auto* p2 = second->getComponent<DebugProbe>();
    EXPECT_EQ(p1->target.get(), first->findChild("Tip")) << "each instance points at its own child";
    EXPECT_EQ(p2->target.get(), second->findChild("Tip"));
    EXPECT_EQ(first->findChild("Tip")->getComponent<DebugProbe>()->label, "first-tip");
    // Still the prefab's own label: the override given to First changed that instance and not the
    // prefab.
    EXPECT_EQ(second->findChild("Tip")->getComponent<DebugProbe>()->label, "tip");
    // Tip has no x position in the override, so it gets its 5 from First's position.
    EXPECT_NEAR(first->findChild("Tip")->transform().position().x, 5.0f, 1e-5f);

    // At run time, under a parent and at a position.
    auto prefab = Assets::get<Prefab>("TestProbePrefab");
    ASSERT_TRUE(prefab);
    SceneObject* made = prefab->instantiate(second, Vec3(0, 0, 2));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->parent(), second);
    EXPECT_TRUE(made->activeInHierarchy());
    // The parent, Second, has a child called Tip as well; the new instance must point at its own
    // Tip and not at that one.
    EXPECT_EQ(made->getComponent<DebugProbe>()->target.get(), made->findChild("Tip"));
    EXPECT_NEAR(made->findChild("Tip")->transform().position().z, 2.0f, 1e-5f);
}

TEST_F(SceneLoaderTest, AMissingPrefabIsAnErrorNamingIt) {
    scenes["Missing"] = R"({"objects": [{"prefab": "NoSuchPrefab"}]})";
    EXPECT_FALSE(engine->loadSceneNow("Missing"));
    // back() on an empty vector is undefined, so the test stops here if nothing was logged.
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("NoSuchPrefab"), std::string::npos) << log.back();
}

} // namespace
} // namespace ws::test
