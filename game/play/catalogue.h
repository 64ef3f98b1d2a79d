#pragma once
// The one catalogue of what the screens hand over to each other: every key of the preference
// store, the values some of them hold, and every scene name that is loaded. Screens never call
// each other; they write a key and load a scene by name, so both lists live here and nowhere else.
#include <iterator>
#include <string>
#include <string_view>

namespace ws {

namespace keys {
// Integers.
inline constexpr const char* Level = "Level";                      // the level "GamePlay" plays, 1..10
inline constexpr const char* UnlockedLevels = "unlocking_no_pref"; // levels 1..this may be played
inline constexpr const char* TimeUp = "timeUp";                    // 1: the last failure was the countdown
inline constexpr const char* Tutorial = "tutorial";                // 1: the tutorial panel was shown once
inline constexpr const char* Rate = "rate";                        // 1: the rate prompt is not offered again
inline constexpr const char* ShowAddCb = "ShowAddCb";              // 1: the first menu visit is done
inline constexpr const char* CrossPromoAvailable = "is_cross_promo_available";
// Strings.
inline constexpr const char* LevelEnd = "LevelEnd";         // "", "GameOver" or "complete"
inline constexpr const char* SelectedCars = "SelectedCArs"; // name of the chosen train
inline constexpr const char* RedTrainLock = "RedTrain_Lock";
inline constexpr const char* YellowTrainLock = "YellowTrain_Lock";
inline constexpr const char* CompLock = "Comp_Lock";             // never written
inline constexpr const char* CarotourusLock = "Carotourus_Lock"; // never written

// Our own additions for the result screen; the keys above keep their meaning. Integers.
// What the last level played came to, written by the gameplay scene as it closes.
inline constexpr const char* LastTimeTaken = "LastRun_TimeTaken";   // seconds of the countdown used
inline constexpr const char* LastTimeLeft = "LastRun_TimeLeft";     // seconds left on the countdown
inline constexpr const char* LastStations = "LastRun_Stations";     // station markers passed
inline constexpr const char* LastPassengers = "LastRun_Passengers"; // passengers who got off
// The best completion of each level: "BestStars_L3" (1 to 3; 0 never completed) and
// "BestTimeLeft_L3" (seconds), written together by the result screen.
inline std::string bestStars(int level) { return "BestStars_L" + std::to_string(level); }
inline std::string bestTimeLeft(int level) { return "BestTimeLeft_L" + std::to_string(level); }
// The settings panel's choices, integers, written together. Until "Settings_Saved" is 1 the game
// uses its defaults (full volumes, the follow view, normal text), since an unwritten key reads 0.
inline constexpr const char* SettingsSaved = "Settings_Saved";
inline constexpr const char* MusicVolume = "Settings_MusicVolume"; // percent, 0..100
inline constexpr const char* SoundVolume = "Settings_SoundVolume"; // percent, 0..100
inline constexpr const char* CameraView = "Settings_CameraView";   // the driving view play starts in
inline constexpr const char* TextSize = "Settings_TextSize";       // UI scale in percent
} // namespace keys

namespace values {
// "LevelEnd": the result screen treats "GameOver" as a failure and anything else as completion.
inline constexpr const char* GameOver = "GameOver";
inline constexpr const char* Complete = "complete";
// The lock keys hold this once a train is open.
inline constexpr const char* Unlocked = "Unlocked";
// "SelectedCArs": the three trains, in the order the level controller's train list holds them.
inline constexpr const char* GreenTrain = "AircraftPropellerGreen";
inline constexpr const char* RedTrain = "AircraftPropellerred";
inline constexpr const char* YellowTrain = "AircraftPropelleryello";
inline constexpr const char* Trains[] = {GreenTrain, RedTrain, YellowTrain};
// The index of a stored train name in Trains, or -1 for any other text (the empty string included).
inline int trainIndex(std::string_view name) {
    for (int i = 0; i < int(std::size(Trains)); ++i)
        if (name == Trains[i]) return i;
    return -1;
}
} // namespace values

namespace scenes {
inline constexpr const char* Loading = "Loading";               // boot screen
inline constexpr const char* Home = "Home";                     // main menu, reached from play
inline constexpr const char* MainMenu = "MAinMenu";             // main menu, reached from level selection
inline constexpr const char* CarChoose = "CarChooseScene 1";    // train selection
inline constexpr const char* LevelSelection = "LevelSelection"; // level selection
inline constexpr const char* GamePlay = "GamePlay";             // one level being played
inline constexpr const char* LevelEnd = "LevelEnd";             // result screen
inline constexpr const char* FreeMode = "FreeMode";
inline constexpr const char* SceneChooseScreen = "SceneChooseScreen";
inline constexpr const char* AdTest = "AdTest"; // ad test panel, from the main menu with debug.ad_test_panel
} // namespace scenes

// Scene contracts by name and tag.
namespace names {
inline constexpr const char* GameController = "GameController"; // carries the level controller
inline constexpr const char* TrainBody = "Buss";                // the train's body object
inline constexpr const char* Water = "waterPlane";
inline constexpr const char* TrainTag = "car";        // the player's train
inline constexpr const char* CameraAnchorTag = "cam"; // the camera anchor on each train
inline constexpr const char* MainCameraTag = "MainCamera";
} // namespace names

// The levels the game has; "Level" outside this range has no content.
inline constexpr int kLevelCount = 10;

} // namespace ws
