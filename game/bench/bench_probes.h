#pragma once
// Counters used by the standard performance workload (assets/scenes/bench/Workload.json).
#include "engine/core/object.h"

namespace ws {

// Counts entries of the train (tag "car") into its trigger volume.
class BenchTriggerCounter : public Behaviour {
public:
    static inline long long entries = 0;
    void onTriggerEnter(const TriggerInfo& info) override;
};

// Casts a ray of `distance` units straight ahead every frame, as a traffic car looks for obstacles.
class BenchRayCaster : public Behaviour {
public:
    static inline long long hits = 0;
    float distance = 10;
    void onUpdate() override;
};

void registerBenchTypes();

} // namespace ws
