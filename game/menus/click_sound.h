#pragma once
// Button feedback of the screens: the clip played once, as a one-shot, on the audio source of the
// scene's main camera (the first object tagged "MainCamera" that has one).
#include <memory>

namespace ws {

class AudioClip;

void playClickSound(const std::shared_ptr<AudioClip>& clip);

} // namespace ws
