#pragma once
// Meshes: the built-in low-poly primitives, and models made of them (assets/models/<name>.json).
//
// Primitive sizes, all centred on the origin, Y up:
//   box 1 x 1 x 1; sphere diameter 1 (a faceted icosphere); cylinder and cone diameter 1,
//   height 1 (the cone's tip at +Y); capsule diameter 1, height 2; plane 1 x 1 in XZ facing +Y;
//   wedge: a ramp in the unit box, high (+Y) at -Z, down to nothing at +Z; prism: a roof, a
//   triangle with its ridge along X at the top of the unit box.
//
// A model file: { "parts": [ { "mesh": "box" | another model, "position": [x,y,z],
//   "rotation": [x,y,z] degrees, "scale": [x,y,z], "color": "#rrggbb", "material": "Name" } ] }
// Parts of nested models are flattened into one list, so a whole coach draws from one renderer.
#include "engine/core/math.h"
#include "engine/core/registry.h"

#include <memory>
#include <string>
#include <vector>

namespace ws {

class Material;

enum class Primitive : uint8_t { Box, Sphere, Cylinder, Cone, Capsule, Plane, Wedge, Prism, Count };
const char* primitiveName(Primitive p);
bool primitiveFromName(const std::string& name, Primitive& out);

// Corners shared by every face that meets there: the shape, and what shadows are drawn from.
struct MeshVertex {
    float x, y, z;
};

struct MeshGeometry {
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
};

// Geometry of a primitive in its unit size, triangles facing outwards.
MeshGeometry buildPrimitive(Primitive p);
// The round primitives (sphere, cylinder, cone, capsule) with fewer facets, for where each facet
// would cover only a few pixels: a sphere of 20 instead of 80, the others on 8 segments instead
// of 16 or 12. Empty for the flat-sided ones, which have nothing to spare.
MeshGeometry buildCoarsePrimitive(Primitive p);
// The full size of a primitive along X, Y and Z (a plane has no height).
Vec3 primitiveSize(Primitive p);

// For flat shading: every face carries its own normal, so corners are shared only within a
// plane (a box's side is one quad of four corners).
struct FacetVertex {
    float x, y, z;
    float nx, ny, nz;
};
struct FacetGeometry {
    std::vector<FacetVertex> vertices;
    std::vector<uint16_t> indices;
};
FacetGeometry facetsOf(const MeshGeometry& g);
// The same faces on fewer vertices, for `flat` shading with the last corner of each triangle
// deciding (GL's provoking vertex): corners stay shared, and each triangle is turned so that its
// last corner is one that carries its face's normal, a corner copied only where every one of the
// triangle's corners already speaks for another face. A box keeps 12 of its 24 facet vertices.
FacetGeometry provokingFacetsOf(const MeshGeometry& g);

struct MeshPart {
    Primitive primitive = Primitive::Box;
    Mat4 local{1.0f};
    Color color{1, 1, 1, 1};
    std::shared_ptr<Material> material; // none: the renderer's material
};

class Mesh : public Asset {
public:
    static const char* assetKind() { return "mesh"; }
    bool isModel = false;
    std::vector<MeshPart> parts;
    Vec3 boundsMin{-0.5f}, boundsMax{0.5f}; // in the mesh's own space
    float boundsRadius() const;             // of a sphere around the origin holding every part
};

// The loader: primitive names first, then assets/models/<name>.json.
std::shared_ptr<Asset> loadMeshAsset(const std::string& name, std::string& error);

} // namespace ws
