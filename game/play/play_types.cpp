/*
 * Gives the type registry the names of the level-play components, with pointers to the fields and
 * methods that can be reached by name. registerPlayTypes runs one chain per class: add opens the
 * entry, field ties a quoted name to a data member, and op ties one to a method. The Converter
 * ahead of it translates a ScreenRect to and from a JSON array, the value type of the dead zones
 * in SmoothFollowOld. State that a class keeps private, such as the counters of RunStats, is left
 * out and starts from its initializers.
 */
#include "game/play/play_types.h"

#include "engine/core/registry.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/movement/slider_controller.h"
#include "game/play/camera_choice.h"
#include "game/play/game_controller.h"
#include "game/play/level_briefing.h"
#include "game/play/level_complete.h"
#include "game/play/level_countdown.h"
#include "game/play/level_objectives.h"
#include "game/play/next_station_cue.h"
#include "game/play/run_results.h"
#include "game/play/smooth_follow.h"
#include "game/play/traffic_collision.h"

namespace ws {

// Screen rectangles in scene files and dumps: [left, top, width, height] in pixels.
template <>
struct Converter<ScreenRect> {
    // The specialization stands ahead of registerPlayTypes because C++ wants it declared before
    // the first use that would instantiate the template, and SmoothFollowOld registers three
    // ScreenRect fields there.
    static const char* name() { return "rect"; }
    // Both checks come before the assignment, so a rejected value leaves v as it was. As an
    // example, [0, 200, 290, 280] becomes x 0, y 200, width 290 and height 280. Signs and sizes
    // are not checked: a zero or negative width is accepted, and such a rectangle contains no
    // point.
    static bool fromJson(const nlohmann::json& j, ScreenRect& v, ResolveContext& ctx) {
        // The size test also keeps the indexes 0 to 3 used below within the array.
        if (!j.is_array() || j.size() != 4) return ctx.fail("expected [left, top, width, height]");
        // get<float> throws on an element that is not a number, so a bad type is reported through
        // ctx here instead.
        for (auto& e : j)
            if (!e.is_number()) return ctx.fail("expected [left, top, width, height]");
        v = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j[3].get<float>()};
        return true;
    }
    // Same order as fromJson reads, so a written rectangle can be read back; four plain numbers in
    // braces make a JSON array, not an object.
    static nlohmann::json toJson(const ScreenRect& v) { return {v.x, v.y, v.width, v.height}; }
};

// The compiler checks the member pointers but not the quoted names: renaming a member forces an
// edit here, while a mistyped string still builds.
void registerPlayTypes() {
    types()
        .add<NextStationCue>("NextStationCue")
        .field("Label", &NextStationCue::Label)
        .field("Objectives", &NextStationCue::Objectives)
        .field("Throttle", &NextStationCue::Throttle);
    // Only the two links are registered; level_, the watch lists and the totals are filled by
    // onStart and onUpdate.
    types()
        .add<RunStats>("RunStats")
        .field("Countdown", &RunStats::Countdown)
        .field("Objectives", &RunStats::Objectives);
    // The order within two of these lists matters: ResultSummary lights Stars from index 0 upward
    // and places Buttons from left to right as listed.
    types()
        .add<ResultSummary>("ResultSummary")
        .field("Stars", &ResultSummary::Stars)
        .field("Stats", &ResultSummary::Stats)
        .field("Unlocks", &ResultSummary::Unlocks)
        .field("Buttons", &ResultSummary::Buttons)
        .field("buttonGap", &ResultSummary::buttonGap);
    types().add<MarkerBeacon>("MarkerBeacon").field("spinSpeed", &MarkerBeacon::spinSpeed);
    types().add<CameraChoice>("CameraChoice");
    // "LevelFailed" is also the message text TrafficCollision sends to the game controller object,
    // so the two spellings belong together.
    types()
        .add<GameController>("GameController")
        .field("currentindexcamra", &GameController::currentindexcamra)
        .field("MainCanves", &GameController::MainCanves)
        .field("PauseDialogue", &GameController::PauseDialogue)
        .field("ObjectiveDialouge", &GameController::ObjectiveDialouge)
        .field("FailDialouge", &GameController::FailDialouge)
        .field("Toturial", &GameController::Toturial)
        .field("Timeee", &GameController::Timeee)
        .field("Active_Bus_For_CamraView", &GameController::Active_Bus_For_CamraView)
        .field("Cams_view", &GameController::Cams_view)
        .field("ClickSound", &GameController::ClickSound)
        .field("music", &GameController::music)
        .field("Help_Dialogue_", &GameController::Help_Dialogue_)
        .field("GeneralCanvas", &GameController::GeneralCanvas)
        .op("ActiveBusOn", &GameController::ActiveBusOn)
        .op("TutorialCancel_Button_Click", &GameController::TutorialCancel_Button_Click)
        .op("ObjectiveDialogueOk_Button_Click", &GameController::ObjectiveDialogueOk_Button_Click)
        .op("Help_Dialogue", &GameController::Help_Dialogue)
        .op("Help_Ok_Button_Click", &GameController::Help_Ok_Button_Click)
        .op("PauseBtn", &GameController::PauseBtn)
        .op("ResumeBtn", &GameController::ResumeBtn)
        .op("HomeBtn", &GameController::HomeBtn)
        .op("RestartBtn", &GameController::RestartBtn)
        .op("switchcamra", &GameController::switchcamra)
        .op("PlayMusic", &GameController::PlayMusic)
        .op("NextObjective_Message_Display", &GameController::NextObjective_Message_Display)
        .op("LevelCompleted", &GameController::LevelCompleted)
        .op("LevelFailed", &GameController::LevelFailed);

    // Has methods to call by name but no registered fields.
    types()
        .add<BroadCasted_Messages>("BroadCasted_Messages")
        .op("Load_FinalScene", &BroadCasted_Messages::Load_FinalScene)
        .op("Load_Home", &BroadCasted_Messages::Load_Home);
    types().add<enableComponent>("enableComponent");
    types()
        .add<LevelBriefing>("LevelBriefing")
        .field("Line", &LevelBriefing::Line)
        .field("Briefs", &LevelBriefing::Briefs);

    // "ActiveBusOn" is an op of GameController too; each entry binds the string to its own class's
    // method.
    types()
        .add<LevelObjectivesManager>("LevelObjectivesManager")
        .field("Level_Objectives", &LevelObjectivesManager::Level_Objectives)
        .field("ActiveBusArray", &LevelObjectivesManager::ActiveBusArray)
        .field("ActiveBusss", &LevelObjectivesManager::ActiveBusss)
        .field("SkyBoxes", &LevelObjectivesManager::SkyBoxes)
        .op("ChangePossition", &LevelObjectivesManager::ChangePossition)
        .op("ActiveBusOn", &LevelObjectivesManager::ActiveBusOn);
    // isLatTraget decides whether a marker counts as a station: RunStats watches only markers
    // where it is false.
    types()
        .add<LevelObjectives>("LevelObjectives")
        .field("NextTarget", &LevelObjectives::NextTarget)
        .field("isLatTraget", &LevelObjectives::isLatTraget)
        .field("Game_Controller", &LevelObjectives::Game_Controller)
        .field("Enum_Vlaue", &LevelObjectives::Enum_Vlaue);

    // RunStats reads minutes and seconds for the time left, cutting each to a whole number;
    // miliseconds plays no part in that figure.
    types()
        .add<Timer>("Timer")
        .field("minutes", &Timer::minutes)
        .field("seconds", &Timer::seconds)
        .field("miliseconds", &Timer::miliseconds);

    // delay is used as a flag, not a duration: true means the next crash may vibrate and sound.
    // contactWith starts the routine that sets it back to true only when it finds it true, so it
    // has to begin as true.
    types()
        .add<TrafficCollision>("TrafficCollision")
        .field("delay", &TrafficCollision::delay)
        .field("crashSound", &TrafficCollision::crashSound);

    types()
        .add<LevelCompleteScript>("LevelCompleteScript")
        .field("clickSound", &LevelCompleteScript::clickSound)
        .field("NextButton", &LevelCompleteScript::NextButton)
        .field("RateDialog", &LevelCompleteScript::RateDialog)
        .field("overText", &LevelCompleteScript::overText)
        .field("CompleteText", &LevelCompleteScript::CompleteText)
        .field("dialogue", &LevelCompleteScript::dialogue)
        .field("TimesUptext", &LevelCompleteScript::TimesUptext)
        .field("loading", &LevelCompleteScript::loading)
        .op("NextButton_OnClickListener", &LevelCompleteScript::NextButton_OnClickListener)
        .op("RefreshButton_OnClickListener", &LevelCompleteScript::RefreshButton_OnClickListener)
        .op("homeButton_OnClickListener", &LevelCompleteScript::homeButton_OnClickListener)
        .op("RateDialogYesButton_YesButton_OnClickListener",
            &LevelCompleteScript::RateDialogYesButton_YesButton_OnClickListener)
        .op("RateDialogNoButton_NoButton_OnClickListener",
            &LevelCompleteScript::RateDialogNoButton_NoButton_OnClickListener);

    // Many of these are working values that a loaded setting does not outlast. onStart overwrites
    // platform and the three rectangles, and onLateUpdate replaces target and tempObj each frame,
    // plus the wanted and current figures whenever an anchor is found. distance is the one the
    // class only reads, while drags change the two dampings and the offsets.
    types()
        .add<SmoothFollowOld>("SmoothFollowOld")
        .field("target", &SmoothFollowOld::target)
        .field("distance", &SmoothFollowOld::distance)
        .field("height", &SmoothFollowOld::height)
        .field("heightDamping", &SmoothFollowOld::heightDamping)
        .field("rotationDamping", &SmoothFollowOld::rotationDamping)
        .field("wantedRotationAngle", &SmoothFollowOld::wantedRotationAngle)
        .field("wantedHeight", &SmoothFollowOld::wantedHeight)
        .field("currentRotation", &SmoothFollowOld::currentRotation)
        .field("currentRotationAngle", &SmoothFollowOld::currentRotationAngle)
        .field("currentHeight", &SmoothFollowOld::currentHeight)
        .field("angle_offsetX", &SmoothFollowOld::angle_offsetX)
        .field("height_offsetY", &SmoothFollowOld::height_offsetY)
        .field("tempObj", &SmoothFollowOld::tempObj)
        .field("touch1", &SmoothFollowOld::touch1)
        .field("touch2", &SmoothFollowOld::touch2)
        .field("platform", &SmoothFollowOld::platform)
        .field("rect1", &SmoothFollowOld::rect1)
        .field("rect2", &SmoothFollowOld::rect2)
        .field("rect3", &SmoothFollowOld::rect3)
        .op("SetTarget", &SmoothFollowOld::SetTarget);
    // target is looked up again by tag in onStart, which replaces any value set before it; the
    // other four fields are read every frame and never changed by the class.
    types()
        .add<SmoothFollow>("SmoothFollow")
        .field("target", &SmoothFollow::target)
        .field("distance", &SmoothFollow::distance)
        .field("height", &SmoothFollow::height)
        .field("heightDamping", &SmoothFollow::heightDamping)
        .field("rotationDamping", &SmoothFollow::rotationDamping);
}

} // namespace ws
