#pragma once
// The settings panel, reachable from the main menu and the pause panel: music and sound volumes
// (sliders, 0 to 100), the driving view a level starts in, and the text size. Every change is heard
// or seen at once and written to the store; Done saves and closes. In a level, a new view is
// switched to at once as well. Done is the panel's back widget: Escape and the controller's B close
// it (and nothing under it: the drive keys leave those keys alone while it is open).
#include "engine/core/object.h"
#include "game/menus/player_settings.h"

#include <memory>

namespace ws {

class AudioClip;
class Slider;
class Text;

class SettingsPanel : public Behaviour {
public:
    Handle<SceneObject> Panel; // shown while the settings are open
    Handle<Slider> MusicSlider;
    Handle<Slider> SoundSlider;
    Handle<Text> MusicValue;
    Handle<Text> SoundValue;
    Handle<Text> CameraValue;
    Handle<Text> TextSizeValue;
    std::shared_ptr<AudioClip> clickSound;

    void onStart() override;
    void onDisable() override;

    void Open();
    void Close();
    void NextCamera();
    void PreviousCamera();
    void NextTextSize();
    void PreviousTextSize();
    void SetMusicVolume(float percent);
    void SetSoundVolume(float percent);

    bool isOpen() const;
    const PlayerSettings& current() const { return settings_; }
    // True while a settings panel is open, and in the frame one closed: the keys that pause and
    // resume a level leave Escape and B to it.
    static bool holdsEscape();

private:
    void changed(bool click);
    void showValues();
    PlayerSettings settings_;
    bool listening_ = false;
    bool counted_ = false; // counted among the open panels
};

void registerSettingsPanel();

} // namespace ws
