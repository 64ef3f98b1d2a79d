#pragma once
// The result screen: reads the outcome the level left in the store, shows the failure or the
// completion texts, opens the next level after a completion of the newest one, and offers next,
// retry and home, behind a rate prompt until the player has agreed once.
#include "engine/audio/audio_clip.h"
#include "engine/core/object.h"

namespace ws {

class LevelCompleteScript : public Behaviour {
public:
    std::shared_ptr<AudioClip> clickSound;
    Handle<SceneObject> NextButton;
    Handle<SceneObject> RateDialog;
    Handle<SceneObject> overText;
    Handle<SceneObject> CompleteText;
    Handle<SceneObject> dialogue;
    Handle<SceneObject> TimesUptext;
    Handle<SceneObject> loading;

    void onCreate() override;
    void onStart() override;

    void NextButton_OnClickListener();
    void RefreshButton_OnClickListener();
    void homeButton_OnClickListener();
    void RateDialogYesButton_YesButton_OnClickListener();
    void RateDialogNoButton_NoButton_OnClickListener();

    // The level "Next" goes to and the scene it loads, for the level just played.
    struct NextStep {
        int level;
        const char* scene;
    };
    static NextStep nextAfter(int level);

private:
    void playClick();
};

} // namespace ws
