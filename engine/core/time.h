#pragma once

namespace ws {

// Frame time. deltaTime is scaled and capped at 1/3 s before scaling; timeScale survives loads.
struct Time {
    static inline float deltaTime = 0;
    static inline float unscaledDeltaTime = 0;
    static inline float timeScale = 1;
    static inline double time = 0; // scaled game time since start
    static inline double unscaledTime = 0;
    static inline float fixedDeltaTime = 0.02f;
    static inline long long frameCount = 0;
    static inline bool inFixedStep = false;
    // The step the app handed to the frame, also while the game's own time is held (a
    // full-screen ad is up): what outside services (an ad SDK's clock) run on.
    static inline float realDeltaTime = 0;
    static inline double realTime = 0;
    static constexpr float maxDeltaTime = 1.0f / 3.0f;

    static void reset() {
        deltaTime = unscaledDeltaTime = realDeltaTime = 0;
        realTime = 0;
        timeScale = 1;
        time = unscaledTime = 0;
        frameCount = 0;
        inFixedStep = false;
    }
};

} // namespace ws
