#pragma once
// The animated ad dialogs: a dialog opens by being shown and setting its animator's bool "Open",
// and closes by clearing it; the closing state's AdScreenStateBehaviour hides the dialog when its
// animation has ended, so no timer decides when it disappears.
#include "engine/anim/animator.h"
#include "engine/core/object.h"

#include <vector>

namespace ws {

class AdScreenHandler : public Behaviour {
public:
    std::vector<Handle<Animator>> dialogAnimator; // one per dialog, on the dialog's own object
    int selectedDialogIndex = 0;                  // the dialog opened last

    void onStart() override;
    void showDialog(int index);
    void hideDialog();
};

// Attached in a dialog's animator to the state that plays its closing animation.
class AdScreenStateBehaviour : public StateMachineBehaviour {
public:
    void onStateExit(Animator& animator, const AnimatorStateInfo& info) override;
};

void registerAdDialogTypes();

} // namespace ws
