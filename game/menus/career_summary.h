#pragma once
// The career entry: how far the player has come (levels completed and open, trains open) and a
// Continue button that starts the highest open level with the chosen train.
#include "engine/core/object.h"

#include <string>
#include <vector>

namespace ws {

class Text;

namespace career {
// Levels completed for a stored progress value: one less than the open levels, 0..10.
int levelsCompleted(int progress);
// The level Continue plays: the highest open one, 1..10 (a fresh store has level 1 open).
int continueLevel(int progress);
} // namespace career

class CareerSummary : public Behaviour {
public:
    Handle<Text> CompletedText;            // "Levels completed: 3 of 10"
    Handle<Text> OpenText;                 // "Levels open: 4 of 10"
    Handle<Text> ContinueText;             // the Continue button's caption, "Continue: level 4"
    std::vector<Handle<Text>> TrainStates; // green, red, yellow: "Unlocked" or "Locked"
    Handle<SceneObject> Loading_image;

    void onStart() override;

    void ShowProgress();
    void Continue();
};

void registerCareerSummary();

} // namespace ws
