/*
 * Checks the level picker against stored progress: which lock overlays are hidden, which presses
 * start a level and what is written to the preferences. Each test stores a number under
 * unlocking_no_pref, opens a generated scene with ten buttons, presses by level number and then
 * reads the store, the active scene and the log. Progress n opens levels 1 to n, and an absent
 * value counts as 1. The preferences outlive a scene load, so the table tests replace them before
 * each case.
 */
#include "game/menus/level_selection.h"
#include "tests/unit/game/menus/menu_fixture.h"

namespace ws::test {
namespace {

// Ten buttons, each with its lock overlay as first child and a label second.
std::string pickerScene() {
    // The buttons and the references to them grow in the same loop, so entry i of the picker's
    // list is always level i.
    std::string buttons, refs;
    for (int i = 1; i <= 10; ++i) {
        buttons += std::string(i > 1 ? "," : "") + R"({"name": "Level)" + std::to_string(i) +
                   R"(", "children": [{"name": "Lock"}, {"name": "Label"}]})";
        refs += std::string(i > 1 ? "," : "") + "\"/Canvas/Level" + std::to_string(i) + "\"";
    }
    return R"({"objects": [)" + MenuFixture::mainCamera() + R"(,
        {"name": "Canvas", "children": [)" +
           buttons + R"(,
            {"name": "Back"}, {"name": "LoadingImage", "active": false}]},
        {"name": "Picker", "components": [{"type": "MissionSelection", "loadingImage": "/Canvas/LoadingImage",
            "clickSound": "click",
            "BackButton": "/Canvas/Back", "Buttons": [)" +
           refs + R"(]}]}]})";
}

class LevelSelectionTest : public MenuFixture {
public:
    void SetUp() override {
        MenuFixture::SetUp();
        scenes["Picker"] = pickerScene();
    }
    // A level counts as open when its lock overlay is inactive.
    int openLevels() {
        int n = 0;
        for (int i = 1; i <= 10; ++i) n += active("/Canvas/Level" + std::to_string(i) + "/Lock") ? 0 : 1;
        return n;
    }
};

TEST_F(LevelSelectionTest, OverlaysFollowStoredProgress) {
    struct Case {
        int stored;
        int expectOpen;
    };
    // Progress 0 means that nothing is stored: the picker then opens level 1 and writes 1 back, so
    // both 0 and 1 expect one open level.
    for (Case c : std::vector<Case>{{0, 1}, {1, 1}, {3, 3}, {4, 4}, {6, 6}, {10, 10}}) {
        SCOPED_TRACE(c.stored);
        setPrefs(nullptr);
        if (c.stored) prefs().setInt("unlocking_no_pref", c.stored);
        open("Picker");
        EXPECT_EQ(openLevels(), c.expectOpen);
        // The open ones are exactly the first levels.
        for (int i = 1; i <= 10; ++i)
            EXPECT_EQ(active("/Canvas/Level" + std::to_string(i) + "/Lock"), i > c.expectOpen) << i;
        EXPECT_EQ(prefs().getInt("unlocking_no_pref"), c.expectOpen);
        EXPECT_EQ(obj("/Picker")->getComponent<MissionSelection>()->unlocking_no, c.expectOpen);
    }
}

TEST_F(LevelSelectionTest, FirstRunWritesProgressOneAndLeavesTheSaveToTheNextPress) {
    auto dir = std::filesystem::temp_directory_path() / "ws-menus-first-run";
    // Removes what an aborted earlier run may have left, since a stored value would make this no
    // first run.
    std::filesystem::remove_all(dir);
    PreferenceStore store;
    ASSERT_TRUE(store.open(dir / "prefs.sqlite3"));
    setPrefs(&store);
    // Opens the same file through a separate store, which cannot see values the first one holds
    // unsaved; a key not yet on disk reads as 0.
    auto onDisk = [&](const std::string& key) {
        PreferenceStore other; // a second reader sees only what was saved
        other.open(dir / "prefs.sqlite3");
        int v = other.getInt(key);
        other.close();
        return v;
    };
    open("Picker");
    EXPECT_EQ(prefs().getInt("unlocking_no_pref"), 1);
    // The picker has set the value in memory but not saved it; the press below saves it together
    // with the chosen level.
    EXPECT_EQ(onDisk("unlocking_no_pref"), 0);
    press("/Picker", "myBtnUpFunctions", 1);
    EXPECT_EQ(onDisk("unlocking_no_pref"), 1);
    EXPECT_EQ(onDisk("Level"), 1);
    // The preferences point at a local store, so they must let go of it before it is closed and
    // goes out of scope.
    setPrefs(nullptr);
    store.close();
    std::filesystem::remove_all(dir);
}

TEST_F(LevelSelectionTest, LevelPressesByProgress) {
    struct Case {
        int progress;
        int press;
        bool starts;
    };
    // Covers the edge on both sides: with progress 4, level 4 starts and level 5 does not. Number
    // 0 is below the first level and is refused although it is less than the progress.
    for (Case c : std::vector<Case>{
             {0, 1, true}, {0, 2, false}, {4, 4, true}, {4, 5, false}, {10, 10, true}, {3, 0, false}}) {
        SCOPED_TRACE(testing::Message() << "progress " << c.progress << " press " << c.press);
        setPrefs(nullptr);
        if (c.progress) prefs().setInt("unlocking_no_pref", c.progress);
        open("Picker");
        log.clear();
        // The result is dropped on purpose: reading the count here makes the next reading cover
        // just the press.
        clicks();
        press("/Picker", "myBtnUpFunctions", c.press);
        EXPECT_EQ(clicks(), c.starts ? 1 : 0);
        if (c.starts) {
            EXPECT_EQ(prefs().getInt("Level"), c.press);
            EXPECT_EQ(engine->activeSceneName(), "GamePlay");
            EXPECT_EQ(count("Button---Level_No." + std::to_string(c.press)), 1u);
        } else {
            // Checks the type and not the value, because getInt gives 0 both for a missing key and
            // for a stored 0.
            EXPECT_EQ(prefs().typeOf("Level"), PreferenceStore::Type::None);
            EXPECT_EQ(engine->activeSceneName(), "Picker");
            EXPECT_FALSE(active("/Canvas/LoadingImage"));
            // The message is evaluated only when the check fails, so front() is not called on an
            // empty log.
            EXPECT_TRUE(log.empty()) << log.front();
        }
    }
}

TEST_F(LevelSelectionTest, LoadingPictureShowsInTheFrameThatAsksForTheLoad) {
    prefs().setInt("unlocking_no_pref", 2);
    open("Picker");
    // Sent directly with no frame run afterwards: the picture has to be visible while the load is
    // still pending, or the player would not see it.
    obj("/Picker")->sendMessage("myBtnUpFunctions", 2);
    EXPECT_TRUE(active("/Canvas/LoadingImage"));
    EXPECT_TRUE(engine->loadPending());
}

TEST_F(LevelSelectionTest, LockCheckReadsTheStoreAtEachPress) {
    open("Picker");
    EXPECT_EQ(openLevels(), 1);
    // The overlays still show one open level, so a press on 3 can succeed only if the check reads
    // the store and not the value taken at opening.
    prefs().setInt("unlocking_no_pref", 3); // progress made while the picker is open
    press("/Picker", "myBtnUpFunctions", 3);
    EXPECT_EQ(prefs().getInt("Level"), 3);
    EXPECT_EQ(engine->activeSceneName(), "GamePlay");
}

TEST_F(LevelSelectionTest, BackShowsLoadingAndGoesToTheMenu) {
    open("Picker");
    clicks();
    obj("/Picker")->sendMessage("BackButton_OnClickListener");
    EXPECT_EQ(clicks(), 0); // back makes no sound
    EXPECT_TRUE(active("/Canvas/LoadingImage"));
    frames(1);
    EXPECT_EQ(engine->activeSceneName(), "MAinMenu");
}

TEST_F(LevelSelectionTest, MoreProgressThanButtonsIsHarmless) {
    prefs().setInt("unlocking_no_pref", 25);
    open("Picker");
    EXPECT_EQ(openLevels(), 10);
    // Progress 25 would allow level 11, but there are only ten buttons, so the press must not
    // start it.
    press("/Picker", "myBtnUpFunctions", 11);
    EXPECT_EQ(engine->activeSceneName(), "Picker");
}

} // namespace
} // namespace ws::test
