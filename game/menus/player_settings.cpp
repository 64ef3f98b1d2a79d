/*
 * Carries the player's settings between the preference store, a PlayerSettings value, and the
 * audio and UI that use them. Reading and writing both go through sanitized(), so callers get
 * values in range and the store receives them. The scene hooks read the store again each time, so
 * a change has to be written before a load to outlast it.
 */
#include "game/menus/player_settings.h"

#include "engine/audio/audio.h"
#include "engine/prefs/preference_store.h"
#include "engine/ui/canvas.h"
#include "game/play/catalogue.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace ws {

namespace playersettings {

std::string textSizeName(int percent) {
    switch (percent) {
    case 90: return "Small";
    case 100: return "Normal";
    case 115: return "Large";
    case 130: return "Largest";
    default: return std::to_string(percent) + "%";
    }
}

PlayerSettings sanitized(PlayerSettings s) {
    s.musicVolume = std::clamp(s.musicVolume, 0, 100);
    s.soundVolume = std::clamp(s.soundVolume, 0, 100);
    s.cameraView = std::clamp(s.cameraView, 0, kCameraViews - 1);
    // The search starts from 100 and needs a strictly smaller distance to move, so a tie keeps the
    // earlier find: 95 is 5 away from both 90 and 100 and gives 100, while 110 gives 115.
    int best = 100;
    for (int t : kTextSizes)
        if (std::abs(long(t) - s.textSize) < std::abs(long(best) - s.textSize)) best = t;
    s.textSize = best;
    return s;
}

} // namespace playersettings

PlayerSettings readPlayerSettings() {
    auto& p = prefs();
    // Without the marker the stored numbers are not looked at, so a fresh store gives the defaults
    // rather than whatever missing keys read as.
    if (p.getInt(keys::SettingsSaved) != 1) return {};
    PlayerSettings s;
    s.musicVolume = p.getInt(keys::MusicVolume);
    s.soundVolume = p.getInt(keys::SoundVolume);
    s.cameraView = p.getInt(keys::CameraView);
    s.textSize = p.getInt(keys::TextSize);
    return playersettings::sanitized(s);
}

void writePlayerSettings(const PlayerSettings& in, bool save) {
    PlayerSettings s = playersettings::sanitized(in);
    auto& p = prefs();
    p.setInt(keys::MusicVolume, s.musicVolume);
    p.setInt(keys::SoundVolume, s.soundVolume);
    p.setInt(keys::CameraView, s.cameraView);
    p.setInt(keys::TextSize, s.textSize);
    p.setInt(keys::SettingsSaved, 1);
    if (save) p.save();
}

// Expects values already in range, since nothing is clamped here: a volume of 55 becomes 0.55 and
// a text size of 115 a scale of 1.15. The text scale is set even when there is no audio module.
void applyPlayerSettings(const PlayerSettings& s) {
    if (auto* audio = AudioModule::get()) {
        audio->setChannelVolume(AudioChannel::Music, float(s.musicVolume) / 100.0f);
        audio->setChannelVolume(AudioChannel::Sound, float(s.soundVolume) / 100.0f);
    }
    Canvas::setUiScale(float(s.textSize) / 100.0f);
}

void PlayerSettingsModule::sceneUnloading(Scene&) { applyPlayerSettings(readPlayerSettings()); }

void PlayerSettingsModule::sceneLoaded(Scene&) { applyPlayerSettings(readPlayerSettings()); }

} // namespace ws
