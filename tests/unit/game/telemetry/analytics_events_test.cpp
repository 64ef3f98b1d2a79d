// The six custom events and the context gatherer, on a headless engine with the in-memory store.
#include "engine/prefs/preference_store.h"
#include "game/telemetry/analytics_events.h"
#include "sdk/analytics/analytics.h"
#include "tests/unit/support/engine_fixture.h"

namespace ws::test {
namespace {

using analytics::PlatformId;
using analytics::Value;

class AnalyticsEvents : public EngineFixture {
public:
    // The preference store and the list of sent events are reached through free functions, not
    // through the engine, so both are reset before each test. Tests write through prefs() right
    // after setPrefs(nullptr), so null does not mean that there is no store.
    void SetUp() override {
        EngineFixture::SetUp();
        registerAnalyticsEventTypes();
        setPrefs(nullptr);
        analytics::clearSent();
    }
    void TearDown() override {
        setPrefs(nullptr);
        // The platform is a static that one test sets to Android, so it is put back here for the
        // tests that follow.
        Application::platform = Platform::Desktop;
        EngineFixture::TearDown();
    }
    // Takes the component list as raw JSON and puts it on one root object, which tests find as
    // /Analytics. The frame after loading lets the components start, which is when the events go
    // out.
    void play(const std::string& components) {
        scenes["A"] = R"({"objects": [{"name": "Analytics", "components": [)" + components + "]}]}";
        ASSERT_TRUE(engine->loadSceneNow("A"));
        frames(1);
    }
};

// The type of value is part of what is expected: 0 is an int, 0.0f a float, and a text has to be
// given as std::string.
struct Expected {
    const char* name;
    const char* param;
    Value value;
};

// Checks the events from index from onwards, in the order they were sent. With six events per
// start, from = 6 selects the second start's batch, indices 6 to 11. Events beyond the wanted ones
// are not noticed here, so callers check the total themselves.
void expectSix(const std::vector<analytics::SentEvent>& sent, size_t from, const std::vector<Expected>& want,
               const std::string& platform) {
    ASSERT_GE(sent.size(), from + want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        auto& e = sent[from + i];
        SCOPED_TRACE(want[i].name);
        EXPECT_EQ(e.name, want[i].name);
        // Exactly two parameters: the platform and the event's own value. A further one fails the
        // test even if these two are right.
        EXPECT_EQ(e.params.size(), 2u);
        ASSERT_TRUE(e.params.contains("App PlatForm"));
        EXPECT_EQ(e.params.at("App PlatForm"), Value(PlatformId{platform}));
        ASSERT_TRUE(e.params.contains(want[i].param));
        // The type matters as much as the value: 0 and 0.0 are different events to the service.
        EXPECT_EQ(e.params.at(want[i].param), want[i].value);
    }
}

TEST_F(AnalyticsEvents, NoKeysStillSendsAllSixWithZerosAndEmptyTextsEveryTimeTheSceneStarts) {
    play(R"({"type": "Game_Custome_Events"})");
    std::vector<Expected> six{
        {"Level Number Of Gameplay", "Level Number", 0},
        {"Total Currency In Hand", "Total Currency", 0.0f},
        {"Currency Gained By Playing Game", "Total Currency", 0.0f},
        {"Score-Points In Game", "Score-Points", 0.0f},
        {"Character/Car Name", "Character-Car Name", std::string()},
        {"Weapon Name/ID In Game", "Weapon Name-ID", std::string()},
    };
    expectSix(analytics::sentThisRun(), 0, six, "desktop");
    ASSERT_TRUE(engine->loadSceneNow("A"));
    frames(1);
    // The scene is loaded again without clearing the list, so 12 means that the second start sent
    // six more, neither fewer nor twice as many.
    ASSERT_EQ(analytics::sentThisRun().size(), 12u);
    expectSix(analytics::sentThisRun(), 6, six, "desktop");
}

// is_Level_Number is false in the scene, yet the level event is still expected, with 7. Every key
// holds a different value, so two mixed-up keys would show, and the floats are exact in binary, so
// plain equality is enough.
TEST_F(AnalyticsEvents, ValuesComeFromTheStoreUnderTheScenesKeysWhateverTheSwitchesSay) {
    Application::platform = Platform::Android;
    prefs().setInt("lvl", 7);
    prefs().setFloat("cash", 12.5f);
    prefs().setFloat("gain", 3.25f);
    prefs().setFloat("score", 99.0f);
    prefs().setString("car", "AircraftPropellerred");
    prefs().setString("gun", "none");
    play(R"({"type": "Game_Custome_Events", "is_Level_Number": false, "Pref_Name_Level_Number_": "lvl",
             "Pref_Name_Total_Currency_": "cash", "Pref_Name_Currency_Gain_By_Play_": "gain",
             "Pref_Name_Score_Point_": "score", "Pref_Character_Name_": "car", "Pref_Weapon_Name_": "gun"})");
    ASSERT_EQ(analytics::sentThisRun().size(), 6u);
    expectSix(analytics::sentThisRun(), 0,
              {
                  {"Level Number Of Gameplay", "Level Number", 7},
                  {"Total Currency In Hand", "Total Currency", 12.5f},
                  {"Currency Gained By Playing Game", "Total Currency", 3.25f},
                  {"Score-Points In Game", "Score-Points", 99.0f},
                  {"Character/Car Name", "Character-Car Name", std::string("AircraftPropellerred")},
                  {"Weapon Name/ID In Game", "Weapon Name-ID", std::string("none")},
              },
              "android");
}

// The first row names no keys, so the scene's values stay. The second names both: the name is read
// as a number, so the stored 2 becomes the text "2", and the level becomes 9. The third names a
// key that was never written, which gives "0". The logged line joins label and value without a
// separator.
TEST_F(AnalyticsEvents, TheGathererReadsItsKeysOrLogsTheScenesValueAndSendsNothing) {
    struct Case {
        const char* fields;
        const char* line;
        const char* name;
        int level;
    } cases[] = {
        {R"("selected_charatcer_name": "from scene", "selected_Level_no": 4)",
         "selected_charatcer_namefrom scene", "from scene", 4},
        {R"("Pref_Name_selected_charatcer": "car", "Pref_selected_Level_no": "lvl")",
         "selected_charatcer_name2", "2", 9},
        {R"("Pref_Name_selected_charatcer": "never written")", "selected_charatcer_name0", "0", 0},
    };
    // Written once before the loop: all rows share this store, while the log and the sent events
    // are cleared for each row.
    prefs().setInt("car", 2);
    prefs().setInt("lvl", 9);
    for (auto& c : cases) {
        SCOPED_TRACE(c.fields);
        log.clear();
        analytics::clearSent();
        play(std::string(R"({"type": "Basic_Analytics_Manager", )") + c.fields + "}");
        auto* m = engine->activeScene().findPath("/Analytics")->getComponent<Basic_Analytics_Manager>();
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(logged(c.line));
        EXPECT_EQ(m->selected_charatcer_name, c.name);
        EXPECT_EQ(m->selected_Level_no, c.level);
        EXPECT_EQ(m->cuurent_Scene_name, "A");
        EXPECT_TRUE(analytics::sentThisRun().empty());
    }
}

} // namespace
} // namespace ws::test
