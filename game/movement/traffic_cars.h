#pragma once
// Traffic cars drive their routes with a path mover; these two rules only decide when a car holds
// and when it drives on, by sending "Pause" and "Resume" to the car's own object. They keep no
// state: the path mover holds it.
#include "engine/core/object.h"

#include <string>

namespace ws {

namespace traffic {
// Sends "Pause" or "Resume" to the car. A car with nothing to receive it is a scene fault,
// reported once per sender and message so a per-frame rule does not flood the log.
void tell(SceneObject& car, const char* message, bool& reported);
} // namespace traffic

// Holds the car while the player's train (tag "car") is inside the car's trigger volume; any other
// body entering the volume releases it.
class TrafficControllerAI : public Behaviour {
public:
    void onTriggerEnter(const TriggerInfo& t) override;
    void onTriggerExit(const TriggerInfo& t) override;

private:
    bool pauseReported_ = false;
    bool resumeReported_ = false;
};

// Holds the car while the nearest thing straight ahead within 10 units carries `tag`. The verdict
// is sent every frame.
class Traffic_RayCast : public Behaviour {
public:
    std::string tag;

    static constexpr float LookAhead = 10.0f;

    void onUpdate() override;

private:
    bool pauseReported_ = false;
    bool resumeReported_ = false;
};

} // namespace ws
