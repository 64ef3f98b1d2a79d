#pragma once

namespace ws {

// Frame time. deltaTime is scaled and capped at 1/3 s before scaling; timeScale survives loads.
struct Time {
    static inline float deltaTime = 0;
    static inline float unscaledDeltaTime = 0;
    static inline float timeScale = 1;
    static inline double time = 0;         // scaled game time since start
    static inline double unscaledTime = 0;
    static inline float fixedDeltaTime = 0.02f;
    static inline long long frameCount = 0;
    static inline bool inFixedStep = false;
    static constexpr float maxDeltaTime = 1.0f / 3.0f;

    static void reset() {
        deltaTime = unscaledDeltaTime = 0;
        timeScale = 1;
        time = unscaledTime = 0;
        frameCount = 0;
        inFixedStep = false;
    }
};

} // namespace ws
