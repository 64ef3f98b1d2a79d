/*
 * Opens and closes animated dialogs through one animator bool, remembering the index opened last.
 * Closing only clears the bool; the object stays active until the animator leaves the closing
 * state, when AdScreenStateBehaviour deactivates it.
 */
#include "game/ads/ad_screen_handler.h"

#include "engine/core/registry.h"
#include "engine/log/log.h"

namespace ws {

namespace {
constexpr const char* kOpen = "Open";
}

void AdScreenHandler::onStart() {
    // Dialogs start hidden whatever the scene saved; empty handles are skipped.
    for (auto& a : dialogAnimator)
        if (a) a->object().setActive(false);
}

void AdScreenHandler::showDialog(int index) {
    if (index < 0 || index >= int(dialogAnimator.size()) || !dialogAnimator[size_t(index)]) {
        logError("AdScreenHandler: no dialog {}", index);
        return;
    }
    Animator& a = *dialogAnimator[size_t(index)];
    // Visible first: enabling the animator starts it over, then "Open" plays the opening.
    a.object().setActive(true);
    // Stored only after the checks, so a rejected index leaves the previous selection for
    // hideDialog.
    selectedDialogIndex = index;
    a.setBool(kOpen, true);
}

void AdScreenHandler::hideDialog() {
    int i = selectedDialogIndex;
    // The index is public and registered as a field, so it is checked again here; a bad one is
    // ignored without a log line.
    if (i < 0 || i >= int(dialogAnimator.size()) || !dialogAnimator[size_t(i)]) return;
    dialogAnimator[size_t(i)]->setBool(kOpen, false);
}

void AdScreenStateBehaviour::onStateExit(Animator& animator, const AnimatorStateInfo&) {
    Log::info("State Exit");
    animator.object().setActive(false);
}

void registerAdDialogTypes() {
    types()
        .add<AdScreenHandler>("AdScreenHandler")
        .field("dialogAnimator", &AdScreenHandler::dialogAnimator)
        .field("selectedDialogIndex", &AdScreenHandler::selectedDialogIndex)
        .op("showDialog", &AdScreenHandler::showDialog)
        .op("hideDialog", &AdScreenHandler::hideDialog);
    StateBehaviours::add<AdScreenStateBehaviour>("AdScreenStateBehaviour");
}

} // namespace ws
