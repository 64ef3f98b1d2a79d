/*
 * Drives the train picker by messages, as its buttons would, and checks what it shows, logs,
 * stores and loads. A test fills the preference store first, because opening the scene turns
 * stored progress into unlock strings. It then steps through the trains and reads object flags and
 * the log between messages. A requested scene becomes the active one only in the next frame, so
 * anything about the picker itself is checked before frames(1).
 */
#include "game/menus/train_selection.h"
#include "tests/unit/game/menus/menu_fixture.h"

namespace ws::test {
namespace {

// At the start only the green view is active, and the lock button, both dialogs and the loading
// picture are off, so each one found active later was switched on by the picker.
constexpr const char* kPicker = R"({"objects": [
    {"name": "Views", "children": [
        {"name": "AircraftPropellerGreen"},
        {"name": "AircraftPropellerred", "active": false},
        {"name": "AircraftPropelleryello", "active": false}]},
    {"name": "Canvas", "children": [
        {"name": "LockButton", "active": false},
        {"name": "RedLocked", "active": false},
        {"name": "YellowLocked", "active": false},
        {"name": "Loading", "active": false}]},
    {"name": "Picker", "components": [{"type": "CarSelectionScript",
        "CarSelectionCamra": ["/Views/AircraftPropellerGreen", "/Views/AircraftPropellerred",
                              "/Views/AircraftPropelleryello"],
        "Loading_image": "/Canvas/Loading", "MainCanves": "/Canvas",
        "Dailouge": "/Canvas/RedLocked", "Dialouge2": "/Canvas/YellowLocked",
        "LockDialogues_Btn": "/Canvas/LockButton"}]}]})";

// Same order as CarSelectionCamra in the scene: the tests use the train index to look up the name
// they expect to be stored or logged.
const char* kViews[] = {"AircraftPropellerGreen", "AircraftPropellerred", "AircraftPropelleryello"};

class TrainSelectionTest : public MenuFixture {
public:
    void SetUp() override {
        MenuFixture::SetUp();
        scenes["Picker"] = kPicker;
    }
    // Looked up afresh on each call, since open() loads the scene again. The picker scene must be
    // open.
    CarSelectionScript& picker() { return *obj("/Picker")->getComponent<CarSelectionScript>(); }
    // The views' own active flags in kViews order, so {false, true, false} means that only the red
    // train is on show.
    std::vector<bool> views() {
        std::vector<bool> v;
        for (auto* n : kViews) v.push_back(active(std::string("/Views/") + n));
        return v;
    }
    // Unlike press(), this runs no frame: the switch has to be complete when the message returns.
    void next() { obj("/Picker")->sendMessage("Next_SwitchCar"); }
    void previous() { obj("/Picker")->sendMessage("Previous_SwitchCar"); }
};

// What Play does on each of the three trains, by stored progress.
TEST_F(TrainSelectionTest, PlayByProgress) {
    struct Case {
        int progress;
        bool red, yellow;
    };
    // The rows sit on both sides of each threshold: red opens between 2 and 3, yellow between 5
    // and 6.
    for (Case c : std::vector<Case>{{0, false, false},
                                    {1, false, false},
                                    {2, false, false},
                                    {3, true, false},
                                    {5, true, false},
                                    {6, true, true},
                                    {10, true, true}}) {
        for (int index = 0; index < 3; ++index) {
            SCOPED_TRACE(testing::Message() << "progress " << c.progress << " train " << index);
            // Each pass needs an empty store, because an unlock string or a selection left by an
            // earlier pass would change the result.
            setPrefs(nullptr);
            // Progress 0 is left unwritten, so that row covers a player with no stored progress.
            if (c.progress) prefs().setInt("unlocking_no_pref", c.progress);
            open("Picker");
            EXPECT_EQ(prefs().getString("RedTrain_Lock"), c.red ? "Unlocked" : "");
            EXPECT_EQ(prefs().getString("YellowTrain_Lock"), c.yellow ? "Unlocked" : "");
            for (int i = 0; i < index; ++i) next();
            // Next logs the same "naaaaaa" line as Play. Without this clear, the red train's line
            // would count twice below, once for the step and once for Play.
            log.clear();
            obj("/Picker")->sendMessage("Play_Btn_Selection");
            const bool playable = index == 0 || (index == 1 ? c.red : c.yellow);
            if (playable) {
                EXPECT_EQ(prefs().getString("SelectedCArs"), kViews[index]);
                EXPECT_EQ(count(std::string("naaaaaa") + kViews[index]), 1u);
                // active() reads an object's own flag, not its parents', so the loading picture
                // can still count as active after the whole canvas is switched off.
                EXPECT_FALSE(active("/Canvas"));
                // Only the first train shows the loading picture.
                EXPECT_EQ(active("/Canvas/Loading"), index == 0);
                frames(1);
                EXPECT_EQ(engine->activeSceneName(), "LevelSelection");
            } else {
                EXPECT_EQ(prefs().getString("SelectedCArs"), "");
                EXPECT_TRUE(active(index == 1 ? "/Canvas/RedLocked" : "/Canvas/YellowLocked"));
                EXPECT_FALSE(active(index == 1 ? "/Canvas/YellowLocked" : "/Canvas/RedLocked"));
                EXPECT_TRUE(active("/Canvas"));
                EXPECT_TRUE(log.empty());
                // A load would take effect in this frame, so still being in the picker shows that
                // none was requested.
                frames(1);
                EXPECT_EQ(engine->activeSceneName(), "Picker");
            }
        }
    }
}

// Progress 1 alone would leave red locked, but the string already in the store keeps it open:
// loading the picker adds unlocks and does not take them back.
TEST_F(TrainSelectionTest, UnlockStringOutlivesLowerProgress) {
    prefs().setString("RedTrain_Lock", "Unlocked");
    prefs().setInt("unlocking_no_pref", 1);
    open("Picker");
    next();
    EXPECT_FALSE(active("/Canvas/LockButton"));
    obj("/Picker")->sendMessage("Play_Btn_Selection");
    EXPECT_EQ(prefs().getString("SelectedCArs"), "AircraftPropellerred");
    // Any value other than exactly "Unlocked" is locked.
    setPrefs(nullptr);
    prefs().setString("YellowTrain_Lock", "unlocked");
    open("Picker");
    next();
    next();
    EXPECT_TRUE(active("/Canvas/LockButton"));
    obj("/Picker")->sendMessage("Play_Btn_Selection");
    EXPECT_TRUE(active("/Canvas/YellowLocked"));
    EXPECT_EQ(prefs().getString("SelectedCArs"), "");
}

TEST_F(TrainSelectionTest, NextWrapsAndPreviousStopsAtTheFirstTrain) {
    open("Picker");
    using V = std::vector<bool>;
    EXPECT_EQ(views(), (V{true, false, false}));
    log.clear();
    previous();
    EXPECT_EQ(picker().CurrentcarIndex, 0);
    EXPECT_EQ(views(), (V{true, false, false}));
    EXPECT_TRUE(log.empty());

    struct Step {
        bool forward;
        int index;
        V shown;
        const char* logged;
    };
    // The steps build on each other, each starting from the train the last one left: 0 to 1, 2,
    // round to 0, then 1 and back to 0. Reordering the rows changes the expected values.
    for (Step s : std::vector<Step>{{true, 1, {false, true, false}, "naaaaaaAircraftPropellerred"},
                                    {true, 2, {false, false, true}, "naaaaaaAircraftPropelleryello"},
                                    {true, 0, {true, false, false}, "naaaaaaAircraftPropellerGreen"},
                                    {true, 1, {false, true, false}, "naaaaaaAircraftPropellerred"},
                                    {false, 0, {true, false, false}, "jhghjk0"}}) {
        log.clear();
        s.forward ? next() : previous();
        EXPECT_EQ(picker().CurrentcarIndex, s.index);
        EXPECT_EQ(views(), s.shown);
        // Comparing the whole log also proves that a step writes exactly one line.
        EXPECT_EQ(log, std::vector<std::string>{s.logged});
    }
}

TEST_F(TrainSelectionTest, LockButtonFollowsTheTrainOnShow) {
    struct Case {
        int progress;
        bool overGreen, overRed, overYellow;
    };
    for (Case c :
         std::vector<Case>{{1, false, true, true}, {3, false, false, true}, {6, false, false, false}}) {
        SCOPED_TRACE(c.progress);
        setPrefs(nullptr);
        prefs().setInt("unlocking_no_pref", c.progress);
        open("Picker");
        EXPECT_FALSE(active("/Canvas/LockButton"));
        next();
        EXPECT_EQ(active("/Canvas/LockButton"), c.overRed);
        next();
        EXPECT_EQ(active("/Canvas/LockButton"), c.overYellow);
        next();
        EXPECT_EQ(active("/Canvas/LockButton"), c.overGreen);
        // Goes forward to red and back to green, so Previous must update the button too. At
        // progress 1 it is on over red and has to go off again.
        next();
        previous();
        EXPECT_EQ(active("/Canvas/LockButton"), c.overGreen);
    }
}

// Nothing is stored, so red and yellow are both locked, while on the green train the same message
// opens neither dialog.
TEST_F(TrainSelectionTest, LockButtonOpensTheDialogOfTheTrainShownAndCancelClosesIt) {
    open("Picker");
    obj("/Picker")->sendMessage("LockDialogue_Btn");
    EXPECT_FALSE(active("/Canvas/RedLocked"));
    EXPECT_FALSE(active("/Canvas/YellowLocked"));
    next();
    EXPECT_TRUE(active("/Canvas/LockButton"));
    obj("/Picker")->sendMessage("LockDialogue_Btn");
    EXPECT_TRUE(active("/Canvas/RedLocked"));
    EXPECT_FALSE(active("/Canvas/YellowLocked"));
    obj("/Picker")->sendMessage("Cancel_Btn");
    EXPECT_FALSE(active("/Canvas/RedLocked"));
    EXPECT_FALSE(active("/Canvas/YellowLocked"));
    next();
    obj("/Picker")->sendMessage("LockDialogue_Btn");
    EXPECT_TRUE(active("/Canvas/YellowLocked"));
    // Switching trains closes an open dialog.
    next();
    EXPECT_FALSE(active("/Canvas/YellowLocked"));
}

TEST_F(TrainSelectionTest, FreeAndCareerModesLoadTheirScenes) {
    for (auto [op, scene] : std::vector<std::pair<const char*, const char*>>{
             {"Goes_Free_Mode", "FreeMode"}, {"Goes_Career_Mode", "SceneChooseScreen"}}) {
        open("Picker");
        obj("/Picker")->sendMessage(op);
        // Checked before the frame runs, because afterwards the picker scene has been replaced by
        // the requested one.
        EXPECT_TRUE(active("/Canvas/Loading"));
        frames(1);
        EXPECT_EQ(engine->activeSceneName(), scene);
    }
}

TEST_F(TrainSelectionTest, EveryVisitStartsOnTheFirstTrain) {
    // Progress 6 unlocks all three trains. If the index survived the second open, Play would store
    // yellow instead of being refused, and the last check would catch it.
    prefs().setInt("unlocking_no_pref", 6);
    open("Picker");
    next();
    next();
    open("Picker");
    EXPECT_EQ(picker().CurrentcarIndex, 0);
    obj("/Picker")->sendMessage("Play_Btn_Selection");
    EXPECT_EQ(prefs().getString("SelectedCArs"), "AircraftPropellerGreen");
}

} // namespace
} // namespace ws::test
