#pragma once
// The player's settings: music and sound volumes, the driving view play starts in, and the text
// size (the UI scale). They live in the preference store and are applied at every scene load, so a
// change made on one screen holds on the next and after a restart.
#include "engine/core/engine.h"

#include <string>

namespace ws {

struct PlayerSettings {
    int musicVolume = 100; // percent
    int soundVolume = 100; // percent
    int cameraView = 0;    // index into the level's camera views: 0 follow, 1 high, 2 chase
    int textSize = 100;    // percent, one of kTextSizes

    bool operator==(const PlayerSettings&) const = default;
};

namespace playersettings {
inline constexpr int kTextSizes[] = {90, 100, 115, 130};
inline constexpr int kCameraViews = 3;
inline constexpr const char* kCameraNames[kCameraViews] = {"Follow", "High", "Chase"};
// "Normal", "Large", ... for a text size in percent.
std::string textSizeName(int percent);
// Values out of range (another program's file, a hand-edited store) come back as the nearest
// allowed one: volumes 0..100, a view 0..2, the nearest listed text size.
PlayerSettings sanitized(PlayerSettings s);
} // namespace playersettings

// The stored settings, or the defaults while the panel never stored any.
PlayerSettings readPlayerSettings();
// Writes every setting and the marker that they were stored; `save` flushes the store.
void writePlayerSettings(const PlayerSettings& s, bool save);
// Hands the volumes to the audio module and the text size to the UI (the view is the level's
// business: see CameraChoice).
void applyPlayerSettings(const PlayerSettings& s);

// Applies the stored settings at each scene load: before the new scene's objects are created (so
// sounds that play on awake start at the player's volume) and again once they are.
class PlayerSettingsModule : public EngineModule {
public:
    const char* moduleName() const override { return "player settings"; }
    void sceneUnloading(Scene&) override;
    void sceneLoaded(Scene&) override;
};

} // namespace ws
