#pragma once
// The main menu: Play, More, Exit with its confirmation, Privacy and back to the boot screen.
#include "engine/core/object.h"

#include <memory>

namespace ws {

class AudioClip;

class MainMenu : public Behaviour {
public:
    std::shared_ptr<AudioClip> clickSound;

    void onStart() override;

    void PlayButton_OnClickListener();
    void MoreButton_OnClickListener();
    void FeedbackButton_OnClickListener();
    void SendFeedbackMail();
    void Exit_YesButton_OnClickListener();
    void Exit_NoButton_OnClickListener();
    void Privacy();
    void back();
};

void registerMainMenu();

} // namespace ws
