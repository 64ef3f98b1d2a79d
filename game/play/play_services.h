#pragma once
// Small lookups the level-play screens share.
namespace ws {
class AudioSource;
// The audio source on the main camera (the active object tagged "MainCamera"), or nullptr.
AudioSource* mainCameraAudio();
} // namespace ws
