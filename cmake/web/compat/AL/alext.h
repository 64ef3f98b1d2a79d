#pragma once
// emscripten's OpenAL ships no extension header. The game asks for ALC_SOFT_pause_device at run
// time (the browser's OpenAL does not offer it); these are the function types it looks up.
#include <AL/alc.h>

typedef void (*LPALCDEVICEPAUSESOFT)(ALCdevice* device);
typedef void (*LPALCDEVICERESUMESOFT)(ALCdevice* device);
