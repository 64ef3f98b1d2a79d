#pragma once
// The level controller of a gameplay scene: puts the chosen train on the track, opens the level
// with the tutorial or the objective panel, runs the pause, help, home, restart and camera-view
// buttons, shows the short message between stations, and ends the level when told to.
#include "engine/audio/audio_clip.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"

#include <vector>

namespace ws {

class GameController : public Behaviour {
public:
    int currentindexcamra = 0;
    Handle<SceneObject> MainCanves;
    Handle<SceneObject> PauseDialogue;
    Handle<SceneObject> ObjectiveDialouge;
    Handle<SceneObject> FailDialouge;
    Handle<SceneObject> Toturial;
    Handle<SceneObject> Timeee;
    std::vector<Handle<SceneObject>> Active_Bus_For_CamraView; // green, red, yellow
    std::vector<Handle<SceneObject>> Cams_view;
    std::shared_ptr<AudioClip> ClickSound;
    std::shared_ptr<AudioClip> music;
    Handle<SceneObject> Help_Dialogue_;
    Handle<SceneObject> GeneralCanvas;

    void onCreate() override { ActiveBusOn(); }
    void onStart() override;

    void ActiveBusOn();
    void TutorialCancel_Button_Click();
    void ObjectiveDialogueOk_Button_Click();
    void Help_Dialogue();
    void Help_Ok_Button_Click();
    void PauseBtn();
    void ResumeBtn();
    void HomeBtn();
    void RestartBtn();
    void switchcamra();
    void PlayMusic();
    void NextObjective_Message_Display();
    void LevelCompleted();
    void LevelFailed();

    static constexpr const char* kStationMessage = "-> Drive Train To Next Station!!!";

private:
    Routine Delay_for_Message();
    Routine LevelCompleteDelay();
    Routine Delay();
    void setCountdownEnabled(bool on);
};

// Loads a scene when the scene data asks it to (animation events, bindings).
class BroadCasted_Messages : public Behaviour {
public:
    void Load_FinalScene();
    void Load_Home();
};

// Shows the second child of its first child only in levels 3, 5, 8 and 10.
class enableComponent : public Behaviour {
public:
    void onStart() override;
};

} // namespace ws
