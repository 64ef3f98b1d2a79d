/*
 * Gathers the world-space boxes that navigation is built from: walkable ones from surfaces and the
 * colliders below them, blocking ones from obstacles. Collider settings are read by field name
 * through the type registry, so this code needs no collider class. collectNavBoxes drives the
 * collecting, and worldBox fixes the corner order that later geometry code depends on.
 */
#include "engine/nav/nav_boxes.h"

#include "engine/core/object.h"
#include "engine/core/registry.h"
#include "engine/nav/nav_components.h"

#include <algorithm>
#include <functional>

namespace ws {

namespace {

// Leaves out as it was when the field is missing or is not an array of three, so callers set their
// default first.
bool readVec3Field(const Component& c, const char* name, Vec3& out) {
    const FieldInfo* f = TypeRegistry::field(c.type(), name);
    if (!f || !f->get) return false;
    auto j = f->get(c);
    if (!j.is_array() || j.size() != 3) return false;
    out = Vec3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
    return true;
}

void colliderBoxes(const SceneObject& o, const NavBuildSettings& settings, std::vector<NavBox>& out) {
    for (auto& c : o.components()) {
        // The null test on the type must come before its name is used below.
        if (!c->type() || c->isDestroyed()) continue;
        if (std::find(settings.boxColliderTypes.begin(), settings.boxColliderTypes.end(), c->type()->name) ==
            settings.boxColliderTypes.end())
            continue;
        if (c->isBehaviour() && !static_cast<const Behaviour&>(*c).enabled()) continue;
        // A collider type without this field counts as solid.
        if (const FieldInfo* trig = TypeRegistry::field(c->type(), "isTrigger"); trig && trig->get(*c) == true)
            continue;
        Vec3 size(1), center(0);
        readVec3Field(*c, "size", size);
        readVec3Field(*c, "center", center);
        out.push_back(worldBox(o, center, size));
    }
}

} // namespace

NavBox worldBox(const SceneObject& obj, const Vec3& center, const Vec3& size) {
    Mat4 m = obj.transform().localToWorld();
    NavBox b;
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the side on each axis: i = 5 is binary 101, giving +x, -y, +z. The
        // face table in topFace indexes corners by this order. The transform comes last, so a
        // rotated object gives a tilted box.
        Vec3 c =
            center + 0.5f * Vec3(i & 1 ? size.x : -size.x, i & 2 ? size.y : -size.y, i & 4 ? size.z : -size.z);
        b[size_t(i)] = Vec3(m * Vec4(c, 1));
    }
    return b;
}

void boxBounds(const NavBox& b, Vec3& lo, Vec3& hi) {
    lo = hi = b[0];
    for (auto& p : b) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
}

// Builds the convex outline in x and z, counter-clockwise as insideHull needs: the lower chain
// from left to right, then the upper chain back. A cross product of zero also drops a point, which
// removes duplicates and points along an edge. An upright box projects its 8 corners onto 4
// places, and 4 remain.
std::vector<Vec2> footprintHull(const NavBox& b) {
    std::vector<Vec2> pts;
    for (auto& p : b) pts.emplace_back(p.x, p.z);
    std::sort(pts.begin(), pts.end(), [](auto& a, auto& c) { return a.x < c.x || (a.x == c.x && a.y < c.y); });
    auto cross = [](Vec2 o, Vec2 a, Vec2 c) { return (a.x - o.x) * (c.y - o.y) - (a.y - o.y) * (c.x - o.x); };
    std::vector<Vec2> hull(pts.size() * 2);
    size_t k = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
        hull[k++] = pts[i];
    }
    // t keeps this pass from removing points of the finished lower chain.
    for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i - 1]) <= 0) --k;
        hull[k++] = pts[i - 1];
    }
    // The way back ends on the starting point, so that repeat is cut off.
    hull.resize(k > 1 ? k - 1 : k);
    return hull;
}

// Appends to walk and block without clearing them.
void collectNavBoxes(const std::vector<NavMeshSurface*>& surfaces,
                     const std::vector<NavMeshObstacle*>& obstacles, const NavBuildSettings& settings,
                     std::vector<NavBox>& walk, std::vector<NavBox>& block) {
    for (auto* s : surfaces) {
        SceneObject& o = s->object();
        // A surface with a size of its own gives one box and its own colliders are ignored;
        // otherwise they supply the boxes.
        if (s->size.x > 0 && s->size.y >= 0 && s->size.z > 0)
            walk.push_back(worldBox(o, s->center, s->size));
        else
            colliderBoxes(o, settings, walk);
        if (!s->useChildren) continue;
        std::function<void(const SceneObject&)> visit = [&](const SceneObject& p) {
            for (auto& ch : p.children()) {
                // Skips the whole subtree: an inactive child takes no part, and a nested surface
                // is gathered only through its own entry in surfaces.
                if (!ch->activeInHierarchy() || ch->getComponent<NavMeshSurface>()) continue;
                // Obstacles and agents add no walkable boxes themselves, but their children are
                // still visited.
                if (!ch->getComponent<NavMeshObstacle>() && !ch->getComponent<NavMeshAgent>())
                    colliderBoxes(*ch, settings, walk);
                visit(*ch);
            }
        };
        visit(o);
    }
    for (auto* ob : obstacles) block.push_back(worldBox(ob->object(), ob->center, ob->size));
}

} // namespace ws
