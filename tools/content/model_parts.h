#pragma once
// Building blocks of the models the builder writes (assets/models/<name>.json): parts of
// primitives or other models with their place, size, turn and material.
#include "tools/content/scene_parts.h"

#include <utility>

namespace ws::content {

// One part: a primitive (or another model), its place, size and turn, and its material ("": the
// renderer's material) or, with a leading '#', its colour.
inline Json part(const char* mesh, Vec3 at, Vec3 size, const char* material = "", Vec3 turn = Vec3(0)) {
    Json p{{"mesh", mesh}, {"position", vec(at)}, {"scale", vec(size)}};
    if (turn != Vec3(0)) p["rotation"] = vec(turn);
    if (*material == '#')
        p["color"] = material;
    else if (*material)
        p["material"] = material;
    return p;
}
// A part on both sides of the model's x axis (x and -x).
inline void both(Json& parts, const char* mesh, Vec3 at, Vec3 size, const char* material = "",
                 Vec3 turn = Vec3(0)) {
    parts.push_back(part(mesh, at, size, material, turn));
    parts.push_back(part(mesh, Vec3(-at.x, at.y, at.z), size, material, turn));
}
inline Json model(const char* comment, Json parts) {
    Json doc;
    doc["comment"] = comment;
    doc["parts"] = std::move(parts);
    return doc;
}

inline const Vec3 kAlongZ(90, 0, 0); // a cylinder lying along z
inline const Vec3 kAlongX(0, 0, 90); // a cylinder lying along x

} // namespace ws::content
