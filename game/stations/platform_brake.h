#pragma once
// Brings the train to rest alongside its platform while a stop plays. The throttle lives on the
// HUD, and a stop hides the HUD, so without this the train would run on at the speed the player
// left it at while the passengers walk to where it used to be. It sits on the stop object, which
// the station marker switches on: from then until the HUD comes back it writes a falling speed
// into every car; when the driving view returns the throttle stands at 0 and the player takes over.
#include "engine/core/object.h"

namespace ws {

class SliderController;

class PlatformBrake : public Behaviour {
public:
    Handle<SceneObject> StopPoint;     // on the track: where the locomotive comes to rest
    Handle<SliderController> Throttle; // the HUD's throttle, which names the train in play
    float deceleration = 0;            // chosen at the first braking frame; 0 until then

    void onLateUpdate() override;

    bool braking() const { return state_ == State::Braking; }
    bool released() const { return state_ == State::Done; }

private:
    enum class State { Waiting, Braking, Done };
    State state_ = State::Waiting;
};

namespace brake {

inline constexpr float kMinDeceleration = 1.2f; // units/s²: at rest within 5 s from full throttle
inline constexpr float kMaxDeceleration = 6.0f; // a train past its mark stops within a second
inline constexpr float kCreepSpeed = 0.4f;      // the last bit up to the mark
inline constexpr float kStopTolerance = 0.05f;  // close enough to the mark to be at rest

// The deceleration that stops a train at `speed` within `distance`, kept between the bounds above.
float decelerationFor(float speed, float distance);
// The speed for the next frame: no faster than the braking curve of `deceleration` that ends at the
// mark `distance` ahead, creeping the last bit; once at or past the mark (distance ≤ 0.05) down by
// the hardest deceleration. Never faster than `speed`, never negative.
float nextSpeed(float speed, float distance, float deceleration, float dt);

} // namespace brake

} // namespace ws
