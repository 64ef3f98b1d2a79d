#pragma once
// The building blocks of a generated scene document: objects, components and children in the
// order the committed files have them, positions rounded to 1/1000.
#include "engine/core/math.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace ws::content {

using Json = nlohmann::ordered_json;

double round3(double v);
Json vec(const Vec3& v);
Json vec(double x, double y, double z);
Json yaw(double degrees);

Json object(const std::string& name, std::optional<Json> position = std::nullopt);
void addComponent(Json& o, Json c);
void addChild(Json& o, Json c);
Json renderer(const std::string& mesh, const std::string& material = "", bool shadows = true);
// A drawn object: a model or primitive at a place.
Json prop(const std::string& name, const std::string& mesh, const Vec3& pos, double heading,
          const std::string& material = "", std::optional<Vec3> scale = std::nullopt, bool shadows = true);

// A small deterministic generator, so the scenery is the same on every build.
struct Lcg {
    uint32_t state;
    double next() {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 24);
    }
    double range(double a, double b) { return a + (b - a) * next(); }
};

} // namespace ws::content
