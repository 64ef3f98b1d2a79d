#pragma once
// The train picker: one view per train (green, red, yellow), Next/Previous, the lock button and
// the two lock dialogs. The red train opens at progress 3, the yellow one at 6.
#include "engine/core/object.h"

#include <string>
#include <vector>

namespace ws {

class CarSelectionScript : public Behaviour {
public:
    std::vector<Handle<SceneObject>> CarSelectionCamra; // green, red, yellow; the name is the train
    int CurrentcarIndex = 0;
    Handle<SceneObject> Loading_image;
    Handle<SceneObject> ObjectiveDialogue;
    Handle<SceneObject> MainCanves;
    Handle<SceneObject> Btn1;
    Handle<SceneObject> Btn2;
    Handle<SceneObject> Dailouge;  // lock dialog of the red train
    Handle<SceneObject> Dialouge2; // lock dialog of the yellow train
    Handle<SceneObject> LockDialogues_Btn;

    void onStart() override;

    void Next_SwitchCar();
    void Previous_SwitchCar();
    void Play_Btn_Selection();
    void LockDialogue_Btn();
    void Cancel_Btn();
    void Goes_Free_Mode();
    void Goes_Career_Mode();
    void Lock_Btn_State();

private:
    SceneObject* view(int i) const;
    void hideLockUi();
    void choose(int index);
};

void registerCarSelectionScript();

} // namespace ws
