/*
 * Builds scene objects as ordered JSON: prop() starts one with object(), adds rotation and scale
 * where needed, then attaches a renderer through addComponent(). Keys come out in the order they
 * are set, so reordering the assignments changes the generated text.
 */
#include "tools/content/scene_parts.h"

#include <cmath>

namespace ws::content {

double round3(double v) {
    double r = std::round(v * 1000.0) / 1000.0;
    // -0.0004 rounds to -0, which compares equal to 0 and so becomes plain 0.0.
    return r == 0 ? 0.0 : r; // no "-0"
}

Json vec(const Vec3& v) { return Json::array({round3(v.x), round3(v.y), round3(v.z)}); }
Json vec(double x, double y, double z) { return Json::array({round3(x), round3(y), round3(z)}); }
Json yaw(double degrees) { return vec(0, degrees, 0); }

Json object(const std::string& name, std::optional<Json> position) {
    Json o;
    o["name"] = name;
    if (position) o["position"] = *position;
    return o;
}

// The first push_back turns the missing key into an array, so an object without components has no
// such key.
void addComponent(Json& o, Json c) { o["components"].push_back(std::move(c)); }
void addChild(Json& o, Json c) { o["children"].push_back(std::move(c)); }

Json renderer(const std::string& mesh, const std::string& material, bool shadows) {
    Json c{{"type", "MeshRenderer"}, {"mesh", mesh}};
    if (!material.empty()) c["material"] = material;
    if (!shadows) c["castShadows"] = false;
    return c;
}

Json prop(const std::string& name, const std::string& mesh, const Vec3& pos, double heading,
          const std::string& material, std::optional<Vec3> scale, bool shadows) {
    Json o = object(name, vec(pos));
    if (heading != 0) o["rotation"] = yaw(heading);
    if (scale) o["scale"] = vec(*scale);
    addComponent(o, renderer(mesh, material, shadows));
    return o;
}

} // namespace ws::content
