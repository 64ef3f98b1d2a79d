/*
 * Checks the on-screen log console from the process's log down to the text on the panel. A message
 * reaches the console while its object is active, passes the filters for kind, stack and pause, is
 * appended with colour tags, and is then trimmed from the top to a fixed number of UTF-16 units.
 * Most tests seed or read the live text of a small scene built here, while the two UTF-16 helpers
 * are tested without an engine. The last part loads the console prefab and switches it through the
 * settings, which are shared by the whole process and therefore have to be put back afterwards.
 */
#include "engine/settings/settings.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "game/telemetry/log_console.h"
#include "game/telemetry/telemetry_types.h"
#include "tests/unit/support/engine_fixture.h"

namespace ws::test {
namespace {

// A console panel with its text, scroll area, Show/Hide button and pause button label.
constexpr const char* kConsoleScene = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Panel", "components": [
       {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
        "anchoredPosition": [10, -10], "sizeDelta": [300, 200]},
       {"type": "UpdateLogInText", "textBox": "/Canvas/Panel/Area/Content", "screenLoggerParent": "/Canvas/Panel",
        "logArea": "/Canvas/Panel/Area", "hideCanvasBtn": "/Canvas/Panel/HideButton"}],
     "children": [
       {"name": "HideButton", "components": [{"type": "RectTransform"}, {"type": "Button"}],
        "children": [{"name": "Text", "components": [{"type": "Text", "text": "Hide"}]}]},
       {"name": "PauseLabel", "components": [{"type": "Text", "text": "Pause"}]},
       {"name": "Area", "components": [{"type": "RectTransform"}, {"type": "ScrollRect", "content": "/Canvas/Panel/Area/Content"}],
        "children": [{"name": "Content", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]}]}]}]})";

class LogConsoleTest : public EngineFixture {
public:
    void SetUp() override {
        EngineFixture::SetUp();
        registerTelemetryTypes();
        scenes["Console"] = kConsoleScene;
        ASSERT_TRUE(engine->loadSceneNow("Console"));
        frames(1);
        console = find("/Canvas/Panel")->getComponent<UpdateLogInText>();
        ASSERT_NE(console, nullptr);
        // The console is already listening while its scene loads and runs its first frame, so
        // whatever was logged then is removed. Tests can compare the whole text from an empty
        // start.
        text().clear();
    }
    SceneObject* find(const std::string& path) { return engine->activeScene().findPath(path); }
    // Returns a reference to the live text, not a copy, so tests can seed it by assignment before
    // they call the console.
    std::string& text() { return find("/Canvas/Panel/Area/Content")->getComponent<Text>()->text; }
    // PauseAndResumeLog takes a handle and not a pointer, so one is made from the object that owns
    // the label.
    Handle<Text> pauseLabel() {
        auto* o = find("/Canvas/Panel/PauseLabel");
        return o->handleOf(o->getComponent<Text>());
    }
    std::string hideLabel() { return find("/Canvas/Panel/HideButton/Text")->getComponent<Text>()->text; }

    // Found in the Console scene, so it must not be used once a test has loaded another scene.
    UpdateLogInText* console = nullptr;
};

// Which kinds show and how, under each filter and with capture on or off.
TEST_F(LogConsoleTest, HandleLogFiltersKindsAndAddsStacks) {
    struct Case {
        LogKind kind;
        bool showError;
        const char* shown; // without the stack; nullptr: nothing appended
    };
    // Only two kinds can appear: Log whatever showError says, and Error when it is on. Warning,
    // Assert and Exception stay hidden in both states, so showError does not bring them in.
    const Case cases[] = {
        {LogKind::Log, false, "msg\n"},       {LogKind::Log, true, "msg\n"},
        {LogKind::Error, false, nullptr},     {LogKind::Error, true, "<color=red>msg</color> \n"},
        {LogKind::Warning, false, nullptr},   {LogKind::Warning, true, nullptr},
        {LogKind::Assert, false, nullptr},    {LogKind::Assert, true, nullptr},
        {LogKind::Exception, false, nullptr}, {LogKind::Exception, true, nullptr},
    };
    const std::string stack = "<color=green>at f()</color> \n";
    for (const Case& c : cases) {
        for (bool showStack : {false, true}) {
            for (bool logging : {true, false}) {
                SCOPED_TRACE(::testing::Message() << "kind " << int(c.kind) << " showError " << c.showError
                                                  << " showStack " << showStack << " logging " << logging);
                // The seeded line tells appending from replacing, and shows that a hidden message
                // leaves the text as it was.
                text() = "old\n";
                console->showError = c.showError;
                console->showStack = showStack;
                console->logging = logging;
                console->HandleLog("msg", "at f()", c.kind);
                std::string want = "old\n";
                // The stack follows only a message that is itself shown. An error with both
                // switches on gives "old\n", then msg in red, then "at f()" in green, each on its
                // own line. With logging off nothing is added, whatever the other switches say.
                if (logging && c.shown) want += std::string(c.shown) + (showStack ? stack : "");
                EXPECT_EQ(text(), want);
            }
        }
    }
}

// The console hears the process's log while its object is active, once, and not while inactive.
TEST_F(LogConsoleTest, SubscribesWhileEnabled) {
    Log::info("one");
    EXPECT_EQ(text(), "one\n");
    // Switching the object off must end the subscription and switching it on must start exactly
    // one. If the old one were kept, "unheard" would appear or "two" would come twice.
    find("/Canvas/Panel")->setActive(false);
    Log::info("unheard");
    find("/Canvas/Panel")->setActive(true);
    Log::info("two");
    EXPECT_EQ(text(), "one\ntwo\n");
    console->toggleErrorLog(true);
    Log::error("bad");
    EXPECT_EQ(text(), "one\ntwo\n<color=red>bad</color> \n");
}

TEST(ConsoleUtf16, LengthCountsCodeUnits) {
    struct Case {
        const char* text;
        std::size_t units;
    };
    // Characters of one to three bytes count as one unit and those of four bytes as two, while
    // each byte that forms no valid character counts as one. The literals are split before a
    // letter such as b because a \x escape takes in every hex digit that follows it.
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {"\xC3\xA9", 1},         // é: two bytes, one unit
        {"\xE2\x82\xAC", 1},     // €: three bytes, one unit
        {"\xF0\x9F\x98\x80", 2}, // an emoji: four bytes, a surrogate pair
        {"a\xF0\x9F\x98\x80"
         "b",
         4},
        {"\xFF", 1},     // a stray byte
        {"\xE2\x82", 2}, // a sequence cut short: two stray bytes
    };
    for (const Case& c : cases) EXPECT_EQ(console::utf16Length(c.text), c.units) << c.text;
}

TEST(ConsoleUtf16, KeepLastUnitsNeverSplitsACharacter) {
    struct Case {
        const char* text;
        std::size_t max;
        const char* kept;
    };
    // The limit is an upper bound, not a promised length. The emoji followed by "ab" is 4 units:
    // dropping one to reach 3 would halve the pair, so both go and 2 remain. In the row cut to 2,
    // "a" goes first, which leaves 3, then the pair, which leaves only "b".
    const Case cases[] = {
        {"abc", 3, "abc"},
        {"abc", 2, "bc"},
        {"\xC3\xA9"
         "abc",
         3, "abc"},
        {"a\xC3\xA9"
         "bc",
         3,
         "\xC3\xA9"
         "bc"},
        {"\xF0\x9F\x98\x80"
         "ab",
         3, "ab"}, // half a pair cannot stay: the pair goes
        {"a\xF0\x9F\x98\x80"
         "b",
         3,
         "\xF0\x9F\x98\x80"
         "b"},
        {"a\xF0\x9F\x98\x80"
         "b",
         2, "b"},
        {"\xFFxy", 2, "xy"},
    };
    for (const Case& c : cases) {
        std::string s = c.text;
        // Cuts the string in place, from the front.
        console::keepLastUnits(s, c.max);
        EXPECT_EQ(s, c.kept) << c.text << " to " << c.max;
    }
}

// Past 15000 units the oldest text goes first, counted in UTF-16 units and cut between characters.
TEST_F(LogConsoleTest, TrimsToTheNewestFifteenThousandUnits) {
    const std::string e = "\xC3\xA9", emoji = "\xF0\x9F\x98\x80", nihon = "\xE6\x97\xA5\xE6\x9C\xAC";
    struct Case {
        const char* why;
        std::string before;
        std::string line;
        std::string after;
    };
    // The newline that HandleLog adds counts too: 14998 + 2 is exactly 15000 and fits, while 14999
    // + 2 loses one x. In "pair across the cut" the sum is 1 + 2 + 14997 + 2 = 15002. Dropping 2
    // units would take "a" and half the emoji, so the whole emoji goes and 14999 remain.
    const Case cases[] = {
        {"under the cap", std::string(14990, 'x'), "y", std::string(14990, 'x') + "y\n"},
        {"exactly at the cap", std::string(14998, 'x'), "y", std::string(14998, 'x') + "y\n"},
        {"ascii over", std::string(14999, 'x'), "y", std::string(14998, 'x') + "y\n"},
        {"multi-byte line", std::string(14999, 'x'), nihon, std::string(14997, 'x') + nihon + "\n"},
        {"two-byte character at the cut", e + std::string(14999, 'x'), "y", std::string(14998, 'x') + "y\n"},
        {"pair at the cut", emoji + std::string(14998, 'x'), "y", std::string(14998, 'x') + "y\n"},
        {"pair across the cut", "a" + emoji + std::string(14997, 'x'), "y", std::string(14997, 'x') + "y\n"},
        {"kept pair after the cut", "ab" + emoji + std::string(14996, 'x'), "y",
         emoji + std::string(14996, 'x') + "y\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        text() = c.before;
        console->HandleLog(c.line, "", LogKind::Log);
        EXPECT_EQ(text(), c.after);
        // At most, not equal: a pair on the cut leaves the text one unit short of the cap.
        EXPECT_LE(console::utf16Length(text()), console::kMaxUnits);
    }
    // A trim on its own, and a hidden kind, trim too.
    text() = std::string(15005, 'z');
    console->clearFromTop();
    EXPECT_EQ(text(), std::string(15000, 'z'));
    text() = std::string(15005, 'z');
    console->HandleLog("w", "", LogKind::Warning);
    EXPECT_EQ(text(), std::string(15000, 'z'));
}

// Messages that arrive during a pause are dropped, not kept for later: after resuming, only
// "after" is added. The label names what the next press will do, so it reads "Resume" while
// paused.
TEST_F(LogConsoleTest, PausedMessagesAreLost) {
    Log::info("before");
    console->PauseAndResumeLog(pauseLabel());
    EXPECT_FALSE(console->logging);
    EXPECT_EQ(pauseLabel()->text, "Resume");
    Log::info("while paused");
    console->PauseAndResumeLog(pauseLabel());
    EXPECT_TRUE(console->logging);
    EXPECT_EQ(pauseLabel()->text, "Pause");
    Log::info("after");
    EXPECT_EQ(text(), "before\nafter\n");
    console->clearAllLog();
    EXPECT_EQ(text(), "");
}

TEST_F(LogConsoleTest, ShowHideFlipsTheAreaAndTheLabel) {
    SceneObject* area = find("/Canvas/Panel/Area");
    struct Step {
        bool visible;
        const char* label;
    };
    // The area starts visible, so the first toggle hides it, and the label again names the next
    // action. The button sits beside the area in the panel, not inside it, so hiding the area does
    // not take the button away.
    const Step steps[] = {{false, "Show"}, {true, "Hide"}, {false, "Show"}};
    for (const Step& s : steps) {
        console->toggleScreenLogger();
        EXPECT_EQ(console->showScreenLogger, s.visible);
        EXPECT_EQ(area->activeSelf(), s.visible);
        EXPECT_EQ(hideLabel(), s.label);
    }
}

// Each delta is added to the position one for one, so the three steps end 9.5 to the right and 35
// up from the start.
TEST_F(LogConsoleTest, DragMovesThePanelAndLogsEachStep) {
    auto* rt = find("/Canvas/Panel")->getComponent<RectTransform>();
    const Vec2 start = rt->position();
    const Vec2 deltas[] = {{12, -5}, {-3, 40}, {0.5f, 0}};
    Vec2 expected = start;
    int steps = 0;
    for (Vec2 d : deltas) {
        PointerEvent e;
        e.delta = d;
        e.dragging = true;
        console->onDrag(e);
        expected += d;
        ++steps;
        EXPECT_NEAR(rt->position().x, expected.x, 1e-3);
        EXPECT_NEAR(rt->position().y, expected.y, 1e-3);
        EXPECT_EQ(std::count(log.begin(), log.end(), "On Drag"), steps);
    }
    // The console hears its own drag messages through the log, so each step also adds a line to
    // the panel being dragged.
    EXPECT_EQ(text(), "On Drag\nOn Drag\nOn Drag\n");
}

// The console prefab as the game scenes carry it: off by default, on with debug.console.
TEST_F(LogConsoleTest, SettingSwitchesThePrefabsPanel) {
    scenes["WithPrefab"] = R"({"objects": [{"prefab": "LogConsole", "name": "LogConsole"}]})";
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        // The settings are loaded before the scene, because the panel's state is expected to be
        // settled after the load and one frame.
        Settings::get().load(WS_DEFAULT_ASSET_DIR "/settings.toml", std::filesystem::path(),
                             {std::string("debug.console=") + (on ? "true" : "false")}, false);
        log.clear();
        ASSERT_TRUE(engine->loadSceneNow("WithPrefab"));
        frames(1);
        SceneObject* panel = find("/LogConsole/ConsolePanel");
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->activeSelf(), on);
        Log::info("hello");
        auto* content = find("/LogConsole/ConsolePanel/LogArea/Content")->getComponent<Text>();
        // Searches for the line instead of comparing the whole text, since loading the scene may
        // have logged other lines to the panel. When the panel is off, the line must not be there
        // at all.
        EXPECT_EQ(content->text.find("hello\n") != std::string::npos, on) << content->text;
    }
    // Loads the defaults again without the override, so that debug.console does not stay on for
    // later tests.
    Settings::get().load(WS_DEFAULT_ASSET_DIR "/settings.toml", std::filesystem::path(), {}, false);
}

} // namespace
} // namespace ws::test
