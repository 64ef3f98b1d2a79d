/*
 * Counts trigger entries and ray hits in static totals shared by all instances, which nothing here
 * resets.
 */
#include "game/bench/bench_probes.h"

#include "engine/core/registry.h"
#include "engine/physics/physics.h"

namespace ws {

void BenchTriggerCounter::onTriggerEnter(const TriggerInfo& info) {
    SceneObject* other = info.bodyObject();
    if (other && other->compareTag("car")) ++entries;
}

void BenchRayCaster::onUpdate() {
    const Transform& t = transform();
    // Half of 4 is 2, so an offset of 2.1 leaves a gap of 0.1 between the box and the ray's start.
    Vec3 forward = t.forward();
    // Start just ahead of the car's own 4-unit box.
    if (Physics::raycast(t.position() + forward * 2.1f, forward, distance)) ++hits;
}

void registerBenchTypes() {
    types().add<BenchTriggerCounter>("BenchTriggerCounter");
    types().add<BenchRayCaster>("BenchRayCaster").field("distance", &BenchRayCaster::distance);
}

} // namespace ws
