/*
 * Edits a working copy of the player's settings, settings_, and shows it in the panel's widgets.
 * Buttons and sliders alter one field and then go through changed(), which writes the copy to the
 * store without flushing, applies it and refreshes the widgets. Open() reloads the copy from the
 * store and Close() flushes it. A count of open panels and the frame of the last close, shared by
 * all panels, answer holdsEscape().
 */
#include "game/menus/settings_panel.h"

#include "engine/audio/audio_clip.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/prefs/preference_store.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "game/menus/click_sound.h"
#include "game/play/camera_choice.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace ws {

namespace {

// A panel adds at most one to this count, and counted_ remembers whether it has. That way Close()
// followed by onDisable() does not subtract twice.
int g_open = 0;
long long g_closedFrame = -1;

// Stops at the ends of the list instead of wrapping: up from 115 gives 130, and up from 130 stays
// there. A percent that is not listed is treated as 100, the entry at index 1.
int stepTextSize(int percent, int by) {
    const int n = int(std::size(playersettings::kTextSizes));
    int at = 1;
    for (int i = 0; i < n; ++i)
        if (playersettings::kTextSizes[i] == percent) at = i;
    return playersettings::kTextSizes[std::clamp(at + by, 0, n - 1)];
}

} // namespace

// The frame check covers key handlers that run later in the frame of the close. A panel closed in
// frame 500 still holds the keys for the rest of that frame and lets go in 501; without it, the
// same Escape could also resume the level through DriveKeys.
bool SettingsPanel::holdsEscape() { return g_open > 0 || g_closedFrame == Time::frameCount; }

bool SettingsPanel::isOpen() const { return Panel && Panel->activeSelf(); }

void SettingsPanel::onStart() {
    settings_ = readPlayerSettings();
    // Keeps a repeated onStart from adding a second pair of listeners, which would handle each
    // slider change twice.
    if (!listening_) {
        listening_ = true;
        // The sliders report every value they take while dragged; the store is saved at Done.
        if (Slider* s = MusicSlider.get()) s->addListener([this](float v) { SetMusicVolume(v); });
        if (Slider* s = SoundSlider.get()) s->addListener([this](float v) { SetSoundVolume(v); });
    }
    showValues();
}

void SettingsPanel::onDisable() {
    // A panel that goes with its scene while open holds nothing any more.
    if (counted_) g_open = std::max(0, g_open - 1);
    counted_ = false;
}

void SettingsPanel::Open() {
    if (isOpen()) return;
    // Read again because the store may have been written since onStart, for example by another
    // panel.
    settings_ = readPlayerSettings();
    showValues();
    if (SceneObject* p = Panel.get()) p->setActive(true);
    if (!counted_) ++g_open;
    counted_ = true;
    playClickSound(clickSound);
}

void SettingsPanel::Close() {
    if (!isOpen()) return;
    // The values were already written by changed(); the flush is what this call adds.
    writePlayerSettings(settings_, true);
    if (SceneObject* p = Panel.get()) p->setActive(false);
    if (counted_) g_open = std::max(0, g_open - 1);
    counted_ = false;
    g_closedFrame = Time::frameCount;
    playClickSound(clickSound);
}

void SettingsPanel::NextCamera() {
    settings_.cameraView = (settings_.cameraView + 1) % playersettings::kCameraViews;
    changed(true);
    // applyPlayerSettings() leaves the view alone, so it is handed over separately here.
    showCameraView(settings_.cameraView);
}

void SettingsPanel::PreviousCamera() {
    const int n = playersettings::kCameraViews;
    // Adding n first keeps the left side of % from going negative: from view 0, (0 + 3 - 1) % 3
    // gives 2, whereas -1 % 3 is -1 in C++ and no valid index.
    settings_.cameraView = (settings_.cameraView + n - 1) % n;
    changed(true);
    showCameraView(settings_.cameraView);
}

void SettingsPanel::NextTextSize() {
    settings_.textSize = stepTextSize(settings_.textSize, +1);
    changed(true);
}

void SettingsPanel::PreviousTextSize() {
    settings_.textSize = stepTextSize(settings_.textSize, -1);
    changed(true);
}

void SettingsPanel::SetMusicVolume(float percent) {
    // NaN and infinities are dropped before rounding, as lround has no defined result for them. Of
    // the finite values, 42.6 becomes 43 and 130 becomes 100.
    if (!std::isfinite(percent)) return;
    settings_.musicVolume = std::clamp(int(std::lround(percent)), 0, 100);
    changed(false);
}

void SettingsPanel::SetSoundVolume(float percent) {
    if (!std::isfinite(percent)) return;
    settings_.soundVolume = std::clamp(int(std::lround(percent)), 0, 100);
    changed(false);
}

void SettingsPanel::changed(bool click) {
    settings_ = playersettings::sanitized(settings_);
    writePlayerSettings(settings_, false);
    applyPlayerSettings(settings_);
    showValues();
    // The sliders are heard through what they change; the buttons click.
    if (click) playClickSound(clickSound);
}

void SettingsPanel::showValues() {
    // Set without notifying, because a notification would run the listener from onStart, which
    // calls changed() and comes back here.
    if (Slider* s = MusicSlider.get()) s->setValueWithoutNotify(float(settings_.musicVolume));
    if (Slider* s = SoundSlider.get()) s->setValueWithoutNotify(float(settings_.soundVolume));
    if (Text* t = MusicValue.get()) t->text = std::to_string(settings_.musicVolume) + "%";
    if (Text* t = SoundValue.get()) t->text = std::to_string(settings_.soundVolume) + "%";
    // The index has no check here; it relies on settings_ having come from readPlayerSettings() or
    // passed through sanitized().
    if (Text* t = CameraValue.get()) t->text = playersettings::kCameraNames[settings_.cameraView];
    if (Text* t = TextSizeValue.get()) t->text = playersettings::textSizeName(settings_.textSize);
}

void registerSettingsPanel() {
    types()
        .add<SettingsPanel>("SettingsPanel")
        .field("Panel", &SettingsPanel::Panel)
        .field("MusicSlider", &SettingsPanel::MusicSlider)
        .field("SoundSlider", &SettingsPanel::SoundSlider)
        .field("MusicValue", &SettingsPanel::MusicValue)
        .field("SoundValue", &SettingsPanel::SoundValue)
        .field("CameraValue", &SettingsPanel::CameraValue)
        .field("TextSizeValue", &SettingsPanel::TextSizeValue)
        .field("clickSound", &SettingsPanel::clickSound)
        .op("Open", &SettingsPanel::Open)
        .op("Close", &SettingsPanel::Close)
        .op("NextCamera", &SettingsPanel::NextCamera)
        .op("PreviousCamera", &SettingsPanel::PreviousCamera)
        .op("NextTextSize", &SettingsPanel::NextTextSize)
        .op("PreviousTextSize", &SettingsPanel::PreviousTextSize)
        .op("SetMusicVolume", &SettingsPanel::SetMusicVolume)
        .op("SetSoundVolume", &SettingsPanel::SetSoundVolume);
}

} // namespace ws
