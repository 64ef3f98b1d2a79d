#pragma once
// The level countdown: shows the time left as "minutes : seconds" on its text element and fails the
// level the moment it reaches zero (time-out: no failure panel, the result screen at once).
#include "engine/core/object.h"

#include <string>

namespace ws {

class Timer : public Behaviour {
public:
    // Whole numbers held in floats, all 0 when the component is created.
    float minutes = 0;
    float seconds = 0;
    float miliseconds = 0; // hundredths, counting down from 100

    void onStart() override;
    void onUpdate() override;

private:
    // The last line made, and the whole minutes and seconds it shows (it changes once a second).
    std::string line_;
    long long lineMinutes_ = 0, lineSeconds_ = 0;
    bool lineMade_ = false;
};

namespace countdown {

// Minutes allowed for a level: 3 for level 1, 4 for 2..5, 5 for 6..10. Any other number has no
// limit and gives 0 (the clock then runs into negative minutes and never runs out).
float limitMinutes(int level);
// One frame of the clock. `dt` is the frame's game-time step in seconds.
void tick(float& minutes, float& seconds, float& miliseconds, float dt);
bool runOut(float minutes, float seconds);
// "{minutes} : {seconds}", whole numbers without leading zeros ("2 : 59", "0 : 5", "-1 : 59").
std::string text(float minutes, float seconds);

} // namespace countdown

} // namespace ws
