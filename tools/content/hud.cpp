#include "tools/content/hud.h"

#include "game/play/catalogue.h"
#include "tools/content/build_context.h"
#include "tools/content/trains.h"

namespace ws::content {

Json gameController(const BuildContext& cx) {
    Json o = object(names::GameController);
    Json gc{
        {"type", "GameController"},
        {"MainCanves", "/MainCanvas"},
        {"PauseDialogue", "/Panels/PauseDialogue"},
        {"ObjectiveDialouge", "/Panels/ObjectiveDialogue"},
        {"FailDialouge", "/Panels/FailDialogue"},
        {"Toturial", "/Panels/Tutorial"},
        {"Timeee", "/GeneralCanvas/CountdownBox/Countdown"},
        {"Active_Bus_For_CamraView", Json::array()},
        {"Cams_view", Json::array({"/Cameras/FollowCamera", "/Cameras/HighCamera", "/Cameras/ChaseCamera"})},
        {"ClickSound", "click"},
        {"music", "music_loop"},
        {"Help_Dialogue_", "/Panels/HelpDialogue"},
        {"GeneralCanvas", "/GeneralCanvas"}};
    for (auto* t : kTrainNames) gc["Active_Bus_For_CamraView"].push_back(std::string("/Trains/") + t);
    addComponent(o, gc);
    // After the controller, so the view the player chose in the settings replaces the follow view
    // the controller starts with.
    addComponent(o, Json{{"type", "CameraChoice"}});
    addComponent(o, Json{{"type", "BroadCasted_Messages"}});
    addComponent(o, Json{{"type", "AudioSource"}, {"playOnAwake", false}});
    // What the objective panel says about each level, from the level sources' "brief".
    Json briefs = Json::array();
    for (auto& level : cx.in.levels)
        briefs.push_back(level.is_object() && level.contains("brief") && level["brief"].is_string()
                             ? level["brief"].get<std::string>()
                             : std::string());
    // What the level came to, for the result screen.
    addComponent(o, Json{{"type", "RunStats"},
                         {"Countdown", "/GeneralCanvas/CountdownBox/Countdown"},
                         {"Objectives", "/Objectives"}});
    addComponent(o, Json{{"type", "LevelBriefing"},
                         {"Line", "/Panels/ObjectiveDialogue/Content/Line"},
                         {"Briefs", briefs}});
    return o;
}

Json analytics() {
    Json o = object("Analytics");
    // The game has no currency, score or weapons: those keys stay empty and their events carry
    // 0.0 and "". The gatherer's train key stays empty too: it reads a number, and the chosen
    // train is stored by name (the events carry that name).
    addComponent(o, Json{{"type", "Game_Custome_Events"},
                         {"is_Level_Number", true},
                         {"Pref_Name_Level_Number_", keys::Level},
                         {"is_Selected_Character_Name", true},
                         {"Pref_Character_Name_", keys::SelectedCars}});
    addComponent(o, Json{{"type", "Basic_Analytics_Manager"}, {"Pref_selected_Level_no", keys::Level}});
    return o;
}

Json cameras(const BuildContext& cx) {
    Json all = object("Cameras");
    Vec3 start = cx.track->pointAt(cx.trainStart);
    double heading = cx.track->headingAt(cx.trainStart);
    Vec3 behind = cx.track->pointAt(cx.trainStart - 40) + Vec3(0, 7, 0);
    auto cam = [&](const std::string& name, bool active, Json follow) {
        Json c = object(name, vec(behind));
        c["tag"] = names::MainCameraTag;
        c["rotation"] = yaw(heading);
        if (!active) c["active"] = false;
        addComponent(c, Json{{"type", "Camera"}, {"fieldOfView", 60}});
        addComponent(c, std::move(follow));
        addComponent(c, Json{{"type", "AudioSource"}, {"playOnAwake", false}});
        addComponent(c, Json{{"type", "AudioListener"}});
        return c;
    };
    // The train is 37 units long (three cars 12.5 apart) and its camera anchor hangs 2 above the
    // track 30 ahead of the locomotive. The follow view stands 17 behind the last coach, 6.5 above
    // the rails, looking along the train at the line ahead (its drag lowers it towards the
    // anchor); the high view looks down over the whole train; the chase view rides above the
    // locomotive looking ahead.
    addChild(all, cam("FollowCamera", true,
                      Json{{"type", "SmoothFollowOld"}, {"distance", 78}, {"height_offsetY", 4.5}}));
    addChild(all, cam("HighCamera", false,
                      Json{{"type", "SmoothFollow"}, {"distance", 62}, {"height", 26}, {"heightDamping", 2}}));
    addChild(all, cam("ChaseCamera", false,
                      Json{{"type", "SmoothFollow"}, {"distance", 31}, {"height", 9}, {"rotationDamping", 5}}));
    // The map: high above the train, turning with it, drawn over the corner of the view.
    Json map = object("MapCamera", vec(start + Vec3(0, 120, 0)));
    map["rotation"] = vec(90, heading, 0);
    addComponent(map, Json{{"type", "Camera"},
                           {"depth", 5},
                           {"rect", Json::array({0.76, 0.70, 0.22, 0.28})},
                           {"fieldOfView", 60},
                           {"clearFlags", "DepthOnly"}});
    addComponent(map, Json{{"type", "SmoothFollow"}, {"distance", 1}, {"height", 110}, {"rotationDamping", 2}});
    addChild(all, map);
    return all;
}

std::vector<Json> interfaces() {
    std::vector<Json> out;
    // The driving HUD waits for the objective panel's OK (which shows it): at a first play the
    // controller leaves it as the scene has it, and the tutorial and objective panel should
    // not open over a HUD already in use.
    Json main{{"prefab", "HudMain"}, {"name", "MainCanvas"}, {"active", false}};
    main["overrides"] = Json::object();
    auto bind = [](const char* op) {
        return Json{
            {"Button",
             {{"onClick", Json::array({{{"target", std::string("/") + names::GameController}, {"op", op}}})}}}};
    };
    main["overrides"]["PauseButton"] = bind("PauseBtn");
    main["overrides"]["HelpButton"] = bind("Help_Dialogue");
    main["overrides"]["CameraButton"] = bind("switchcamra");
    Json throttle;
    throttle["SliderController"] = Json{{"AllTrain", Json::array()}};
    for (auto* t : kTrainNames) throttle["SliderController"]["AllTrain"].push_back(std::string("/Trains/") + t);
    main["overrides"]["Throttle"] = throttle;
    main["overrides"]["Throttle"]["DriveKeys"] =
        Json{{"pauseButton", "/MainCanvas/PauseButton"},
             {"resumeButton", "/Panels/PauseDialogue/Box/ResumeButton"},
             {"pausePanel", "/Panels/PauseDialogue"},
             {"helpPanel", "/Panels/HelpDialogue"},
             {"helpOkButton", "/Panels/HelpDialogue/Box/OkButton"},
             {"hornButton", "/MainCanvas/HornButton"}};
    main["overrides"]["NextStation/Label"]["NextStationCue"] =
        Json{{"Objectives", "/Objectives"}, {"Throttle", "/MainCanvas/Throttle"}};
    out.push_back(main);
    out.push_back(Json{{"prefab", "HudGeneral"}, {"name", "GeneralCanvas"}});
    // The strip that level-ending stops slide in; found by its name "ObjectiveStrip".
    out.push_back(Json{{"prefab", "ObjectiveStrip"}, {"name", "StripCanvas"}});
    Json panels{{"prefab", "PlayPanels"}, {"name", "Panels"}};
    auto bindAt = [&](const char* path, const char* op) { panels["overrides"][path] = bind(op); };
    bindAt("Tutorial/Box/CloseButton", "TutorialCancel_Button_Click");
    bindAt("ObjectiveDialogue/OkButton", "ObjectiveDialogueOk_Button_Click");
    bindAt("PauseDialogue/Box/ResumeButton", "ResumeBtn");
    bindAt("PauseDialogue/Box/RestartButton", "RestartBtn");
    bindAt("PauseDialogue/Box/HomeButton", "HomeBtn");
    panels["overrides"]["PauseDialogue/Box/SettingsButton"] =
        Json{{"Button", {{"onClick", Json::array({{{"target", "/SettingsPanel"}, {"op", "Open"}}})}}}};
    bindAt("HelpDialogue/Box/OkButton", "Help_Ok_Button_Click");
    out.push_back(panels);
    // The ad switchboard: no banner while driving; the interstitials preloaded for the break-point
    // ads of the pause and the result screen; the pause's rewarded videos are announced here.
    out.push_back(Json{{"name", "AdsManager"},
                       {"components", Json::array({{{"type", "All_Ads_Manager"},
                                                    {"hide_Banner", true},
                                                    {"is_Rewarded_Add", true},
                                                    {"preload_Admob_Interstitial", true},
                                                    {"preload_Iron_Interstitial", true}}})}});
    // The settings, opened from the pause panel.
    out.push_back(Json{{"prefab", "SettingsPanel"}, {"name", "SettingsPanel"}});
    // The log console (off unless debug.console) and the screenshot key.
    out.push_back(Json{{"prefab", "LogConsole"}, {"name", "LogConsole"}});
    return out;
}

} // namespace ws::content
