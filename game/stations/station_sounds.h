#pragma once
// The sounds of a stop. Both sit on the stop object, which the station marker switches on as the
// train arrives. `StationChime` rings the station's chime then (on the main camera's source, so it
// is heard whichever view shows the stop). `PassengerFootsteps` plays its own looping source while
// any of the stop's walkers moves, a little louder the more of them walk, and lets it go quiet a
// moment after the last one stands still.
#include "engine/core/math.h"
#include "engine/core/object.h"

#include <memory>
#include <vector>

namespace ws {

class AudioClip;

class StationChime : public Behaviour {
public:
    std::shared_ptr<AudioClip> chime;
    void onEnable() override;
};

class PassengerFootsteps : public Behaviour {
public:
    std::vector<Handle<SceneObject>> Walkers;
    float walkingSpeed = 0.3f; // units per second of game time that count as walking
    float holdSeconds = 0.25f; // quiet this long after the last step before the loop stops
    float volume = 0.7f;

    void onEnable() override;
    void onLateUpdate() override;
    void onDisable() override;

    int walking() const { return walking_; }

private:
    std::vector<Vec3> last_;
    int walking_ = 0;
    double quietFor_ = 0;
};

} // namespace ws
