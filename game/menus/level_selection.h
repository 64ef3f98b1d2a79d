#pragma once
// The level picker: ten level buttons, each with a lock overlay as its first child.
#include "engine/core/object.h"

#include <memory>
#include <string>
#include <vector>

namespace ws {

class AudioClip;

class MissionSelection : public Behaviour {
public:
    Handle<SceneObject> loadingImage;
    std::shared_ptr<AudioClip> clickSound;
    std::vector<Handle<SceneObject>> Buttons; // entry 0 is level 1
    int unlocking_no = 0;
    int levelNum = 1;
    Handle<SceneObject> BackButton;

    void onCreate() override;
    void onStart() override;

    void myBtnUpFunctions(int btn);
    void BackButton_OnClickListener();
};

void registerMissionSelection();

} // namespace ws
