#pragma once
// What the station stops, passengers and boarding scenes find by name, tag and clip, and the texts
// they show. Scene authors and the level builder use the same constants.

namespace ws::stations {

inline constexpr const char* DropGroupName = "Drop";            // a drop group's object name
inline constexpr const char* PickTag = "Pick";                  // a pick-up boarding scene
inline constexpr const char* ObjectiveStrip = "ObjectiveStrip"; // the strip that slides in at the end
inline constexpr const char* MapCamera = "MapCamera";
inline constexpr const char* WalkClip = "Move_Walk225"; // drop-group passengers walking off
inline constexpr const char* ForwardParam = "Forward";  // navigation passengers' blend
// The strip's text is centred by its leading spaces, so they are part of the text.
inline constexpr const char* MissionCompleted = "            Mission Completed";

// A DropObjective reads its nexttarget element level - FirstChainLevel in these levels.
inline constexpr int FirstChainLevel = 4;
inline constexpr int LastChainLevel = 10;

inline constexpr double PassengerRemoveDelay = 5.0;
inline constexpr double AnnounceDelay = 4.0;
inline constexpr double ResultLoadDelay = 10.0;
inline constexpr double BoardingDuration = 10.0;

inline constexpr float WalkForward = 0.5f;
inline constexpr float IdleForward = 0.0f;
inline constexpr float WalkSpeed = 0.6f;

} // namespace ws::stations
