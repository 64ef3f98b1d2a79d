#pragma once
// The boxes a scene's navigation is built from: walkable boxes (NavMeshSurface and the box
// colliders it takes its shape from) and obstacle boxes (NavMeshObstacle), as world corners.
// Shared by the navigation backends.
#include "engine/core/math.h"
#include "engine/nav/nav_module.h"

#include <array>
#include <vector>

namespace ws {

class SceneObject;

// A box as its eight world corners; corner i has +x when (i & 1), +y when (i & 2), +z when (i & 4)
// in the box's own space.
using NavBox = std::array<Vec3, 8>;

NavBox worldBox(const SceneObject& obj, const Vec3& center, const Vec3& size);
void boxBounds(const NavBox& b, Vec3& lo, Vec3& hi);
// Convex hull of the box's corners on the ground plane (x, z), counter-clockwise.
std::vector<Vec2> footprintHull(const NavBox& b);

void collectNavBoxes(const std::vector<NavMeshSurface*>& surfaces,
                     const std::vector<NavMeshObstacle*>& obstacles, const NavBuildSettings& settings,
                     std::vector<NavBox>& walk, std::vector<NavBox>& block);

} // namespace ws
