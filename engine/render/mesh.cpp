/*
 * Generates the geometry of the built-in primitives and loads meshes as flat lists of transformed
 * primitives. Shape functions feed corners to a Builder, which welds equal positions and turns
 * triangles away from a point inside the shape; the facet functions derive vertices with normals
 * from that result. A mesh name is tried as a primitive first and otherwise read as a model file,
 * where loadModel and readPart call each other for nested models, sharing the stack of open names
 * and the part count. Bounds come last, from the finished list.
 */
#include "engine/render/mesh.h"

#include "engine/core/json_file.h"
#include "engine/render/material.h"

#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <filesystem>

namespace ws {

namespace {

// In enum order: primitiveName indexes this table with the enum value and primitiveFromName casts
// the index back.
constexpr std::array<const char*, size_t(Primitive::Count)> kPrimitiveNames = {
    "box", "sphere", "cylinder", "cone", "capsule", "plane", "wedge", "prism"};

// Emits triangles facing away from `inside`, sharing corners between faces.
struct Builder {
    MeshGeometry g;
    // Must lie strictly behind the plane of every face and be set before the first triangle, since
    // tri judges facing against it.
    Vec3 inside{0};

    // Returns the index of a corner within 1e-5 of `p` on each axis, or appends one. The tolerance
    // also closes rings, whose last angle of 2 pi does not land exactly on the first point.
    uint16_t vertex(const Vec3& p) {
        for (size_t i = 0; i < g.vertices.size(); ++i) {
            const MeshVertex& v = g.vertices[i];
            if (std::abs(v.x - p.x) < 1e-5f && std::abs(v.y - p.y) < 1e-5f && std::abs(v.z - p.z) < 1e-5f)
                return uint16_t(i);
        }
        g.vertices.push_back({p.x, p.y, p.z});
        return uint16_t(g.vertices.size() - 1);
    }
    // The normal is compared with the direction from `inside` to the triangle's centre, and two
    // corners are swapped when they disagree, so callers need not care about winding.
    void tri(Vec3 a, Vec3 b, Vec3 c) {
        Vec3 n = glm::cross(b - a, c - a);
        if (glm::dot(n, (a + b + c) / 3.0f - inside) < 0) std::swap(b, c);
        for (const Vec3& p : {a, b, c}) g.indices.push_back(vertex(p));
    }
    // The corners must follow the outline, in either direction: the split runs along a-c, and a
    // crossed order would make the halves overlap.
    void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
        tri(a, b, c);
        tri(a, c, d);
    }
};

Vec3 ring(float angle, float radius, float y) {
    return {std::cos(angle) * radius, y, std::sin(angle) * radius};
}

// For each side, `u` and the cross product of normal and `u` span the face. For +X these are -Z
// and +Y. The six quads weld into 8 corners.
void buildBox(Builder& b) {
    const Vec3 n[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const Vec3 u[6] = {{0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {-1, 0, 0}};
    for (int i = 0; i < 6; ++i) {
        Vec3 c = n[i] * 0.5f, uu = u[i] * 0.5f, vv = glm::cross(n[i], u[i]) * 0.5f;
        b.quad(c - uu - vv, c + uu - vv, c + uu + vv, c - uu + vv);
    }
}

// Icosahedron split `splits` times (0 or 1): with one split its 80 facets read as "round" while
// staying clearly low-poly; the plain 20 are for far away.
void buildSphere(Builder& b, int splits) {
    const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
    const Vec3 v[12] = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                        {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
    const int f[20][3] = {{0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                          {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
                          {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    auto onSphere = [](Vec3 p) { return glm::normalize(p) * 0.5f; };
    for (auto& face : f) {
        Vec3 a = onSphere(v[face[0]]), c1 = onSphere(v[face[1]]), c2 = onSphere(v[face[2]]);
        if (splits == 0) {
            b.tri(a, c1, c2);
            continue;
        }
        // The sums need no halving, as normalising drops the length. Both faces along an edge
        // arrive at the same midpoint, so 12 corners and 30 midpoints weld into 42 vertices.
        Vec3 ab = onSphere(a + c1), bc = onSphere(c1 + c2), ca = onSphere(c2 + a);
        b.tri(a, ab, ca);
        b.tri(ab, c1, bc);
        b.tri(ca, bc, c2);
        b.tri(ab, bc, ca);
    }
}

void buildCylinder(Builder& b, int segments) {
    const float step = 2.0f * float(M_PI) / float(segments);
    for (int i = 0; i < segments; ++i) {
        float a0 = float(i) * step, a1 = float(i + 1) * step;
        Vec3 b0 = ring(a0, 0.5f, -0.5f), b1 = ring(a1, 0.5f, -0.5f), t0 = ring(a0, 0.5f, 0.5f),
             t1 = ring(a1, 0.5f, 0.5f);
        b.quad(b0, b1, t1, t0);
        b.tri({0, 0.5f, 0}, t0, t1);
        b.tri({0, -0.5f, 0}, b0, b1);
    }
}

void buildCone(Builder& b, int segments) {
    const float step = 2.0f * float(M_PI) / float(segments);
    b.inside = {0, -0.25f, 0};
    for (int i = 0; i < segments; ++i) {
        Vec3 p0 = ring(float(i) * step, 0.5f, -0.5f), p1 = ring(float(i + 1) * step, 0.5f, -0.5f);
        b.tri({0, 0.5f, 0}, p0, p1);
        b.tri({0, -0.5f, 0}, p0, p1);
    }
}

void buildCapsule(Builder& b, int segments, int rings) {
    const float step = 2.0f * float(M_PI) / float(segments);
    for (int i = 0; i < segments; ++i) {
        float a0 = float(i) * step, a1 = float(i + 1) * step;
        b.quad(ring(a0, 0.5f, -0.5f), ring(a1, 0.5f, -0.5f), ring(a1, 0.5f, 0.5f), ring(a0, 0.5f, 0.5f));
        for (int side : {1, -1}) {
            for (int r = 0; r < rings; ++r) {
                // Latitudes from the wall's edge to the pole: with 3 rings they are 0, 30, 60 and
                // 90 degrees, putting the upper heights at 0.5, 0.75, 0.933 and 1.
                float l0 = float(r) / float(rings) * float(M_PI) / 2,
                      l1 = float(r + 1) / float(rings) * float(M_PI) / 2;
                float y0 = float(side) * (0.5f + 0.5f * std::sin(l0)),
                      y1 = float(side) * (0.5f + 0.5f * std::sin(l1));
                float r0 = 0.5f * std::cos(l0), r1 = 0.5f * std::cos(l1);
                // At the pole the radius shrinks to nothing and a quad would include a triangle
                // without area, so a single triangle to an exact tip closes it.
                if (r + 1 == rings)
                    b.tri(ring(a0, r0, y0), ring(a1, r0, y0), {0, y1, 0});
                else
                    b.quad(ring(a0, r0, y0), ring(a1, r0, y0), ring(a1, r1, y1), ring(a0, r1, y1));
            }
        }
    }
}

void buildPlane(Builder& b) {
    // A point below makes both triangles face up. The default origin lies in the plane, so the
    // test in tri would give 0, swap nothing and leave the normal at -Y.
    b.inside = {0, -1, 0};
    b.quad({-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f});
}

void buildWedge(Builder& b) {
    // The centroid of the triangular cross-section: (-0.5 - 0.5 + 0.5) / 3 = -1/6 in both y and z.
    // The origin would not do, because the slope passes through it.
    b.inside = {0, -1.0f / 6, -1.0f / 6};
    Vec3 bl{-0.5f, -0.5f, -0.5f}, br{0.5f, -0.5f, -0.5f}, fl{-0.5f, -0.5f, 0.5f}, fr{0.5f, -0.5f, 0.5f};
    Vec3 tl{-0.5f, 0.5f, -0.5f}, tr{0.5f, 0.5f, -0.5f};
    b.quad(bl, br, fr, fl); // bottom
    b.quad(bl, br, tr, tl); // back
    b.quad(tl, tr, fr, fl); // slope
    b.tri(bl, fl, tl);
    b.tri(br, fr, tr);
}

void buildPrism(Builder& b) {
    b.inside = {0, -1.0f / 6, 0};
    Vec3 bl{-0.5f, -0.5f, -0.5f}, br{0.5f, -0.5f, -0.5f}, fl{-0.5f, -0.5f, 0.5f}, fr{0.5f, -0.5f, 0.5f};
    Vec3 rl{-0.5f, 0.5f, 0}, rr{0.5f, 0.5f, 0};
    b.quad(bl, br, fr, fl);
    b.quad(bl, br, rr, rl);
    b.quad(fl, fr, rr, rl);
    b.tri(bl, fl, rl);
    b.tri(br, fr, rr);
}

// Half sizes, which must match what the shape functions emit: bounds and primitiveSize are derived
// from these, not from the vertices.
Vec3 primitiveExtent(Primitive p) {
    if (p == Primitive::Capsule) return {0.5f, 1.0f, 0.5f};
    if (p == Primitive::Plane) return {0.5f, 0.0f, 0.5f};
    return Vec3(0.5f);
}

bool readPart(const nlohmann::json& j, const std::string& file, int index, std::vector<MeshPart>& out,
              std::vector<std::string>& stack, size_t& visited, std::string& error);

// Models that reuse models multiply their parts: the whole tree is bounded, not only its depth.
constexpr size_t kMaxModelParts = 4096;

// Appends the model's parts to `parts`. `stack` holds the models being read, outermost first, and
// `visited` counts parts over the whole tree. After a failure `parts` may be partly filled and
// `stack` still holds names, so the caller must drop them.
bool loadModel(const std::string& name, std::vector<MeshPart>& parts, std::vector<std::string>& stack,
               size_t& visited, std::string& error) {
    // Only ancestors make a cycle: a finished model has been popped, so several parts may use the
    // same model side by side.
    for (auto& s : stack)
        if (s == name) return error = "model " + name + " contains itself", false;
    // The outermost model sees a size of 0, so nine levels load and a tenth is refused.
    if (stack.size() > 8) return error = "models nested too deeply at " + name, false;
    std::string file = "models/" + name + ".json";
    std::error_code ec;
    if (!std::filesystem::exists(Assets::path(file), ec))
        return error = "no mesh named \"" + name + "\" (neither a primitive nor " + file + ")", false;
    nlohmann::json doc;
    if (!readJsonFile(Assets::path(file), file, doc, error)) return false;
    if (!doc.is_object() || !doc.contains("parts") || !doc["parts"].is_array())
        return error = file + ": expected { \"parts\": [ ... ] }", false;
    stack.push_back(name);
    int i = 0;
    for (auto& p : doc["parts"]) {
        // A part that names a model counts once itself, and the parts inside count again each time
        // that model is used, because nothing is cached between uses here.
        if (++visited > kMaxModelParts)
            return error = file + ": more than " + std::to_string(kMaxModelParts) + " parts with its models",
                   false;
        if (!readPart(p, file, i++, parts, stack, visited, error)) return false;
    }
    stack.pop_back();
    return true;
}

bool readPart(const nlohmann::json& j, const std::string& file, int index, std::vector<MeshPart>& out,
              std::vector<std::string>& stack, size_t& visited, std::string& error) {
    std::string where = file + ": part " + std::to_string(index);
    if (!j.is_object() || !j.contains("mesh") || !j["mesh"].is_string())
        return error = where + ": needs a \"mesh\" name", false;
    ResolveContext ctx;
    ctx.file = file;
    Vec3 pos{0}, scale{1};
    Quat rot{1, 0, 0, 0};
    Color color{1, 1, 1, 1};
    std::shared_ptr<Material> material;
    for (auto& [key, value] : j.items()) {
        bool ok = true;
        if (key == "mesh")
            continue;
        else if (key == "position")
            ok = Converter<Vec3>::fromJson(value, pos, ctx);
        else if (key == "rotation")
            ok = Converter<Quat>::fromJson(value, rot, ctx);
        else if (key == "scale")
            ok = Converter<Vec3>::fromJson(value, scale, ctx);
        else if (key == "color")
            ok = Converter<Color>::fromJson(value, color, ctx);
        else if (key == "material")
            ok = Converter<std::shared_ptr<Material>>::fromJson(value, material, ctx);
        else if (key == "comment")
            continue;
        else
            return error = where + ": unknown key \"" + key + "\"", false;
        if (!ok) return error = where + "." + key + ": " + ctx.error, false;
    }
    // Scale acts first, then rotation, then position, so a part's own scale and rotation do not
    // affect its offset.
    Mat4 local = glm::translate(Mat4(1.0f), pos) * glm::mat4_cast(rot) * glm::scale(Mat4(1.0f), scale);
    std::string meshName = j["mesh"].get<std::string>();
    Primitive prim;
    if (primitiveFromName(meshName, prim)) {
        out.push_back(MeshPart{prim, local, color, material});
        return true;
    }
    std::vector<MeshPart> inner;
    if (!loadModel(meshName, inner, stack, visited, error)) return false;
    for (auto& p : inner) {
        // Runs on each return from the recursion, so a part ends up with the product of its
        // ancestors' transforms, outermost on the left. Tints multiply likewise, 0.5 inside 0.5
        // giving 0.25, while the innermost material named wins.
        p.local = local * p.local;
        p.color = {p.color.r * color.r, p.color.g * color.g, p.color.b * color.b, p.color.a * color.a};
        if (!p.material) p.material = material;
        out.push_back(std::move(p));
    }
    return true;
}

} // namespace

const char* primitiveName(Primitive p) { return p < Primitive::Count ? kPrimitiveNames[size_t(p)] : "?"; }

bool primitiveFromName(const std::string& name, Primitive& out) {
    for (size_t i = 0; i < kPrimitiveNames.size(); ++i)
        if (name == kPrimitiveNames[i]) return out = Primitive(i), true;
    return false;
}

MeshGeometry buildPrimitive(Primitive p) {
    Builder b;
    switch (p) {
    case Primitive::Box: buildBox(b); break;
    case Primitive::Sphere: buildSphere(b, 1); break;
    case Primitive::Cylinder: buildCylinder(b, 16); break;
    case Primitive::Cone: buildCone(b, 16); break;
    case Primitive::Capsule: buildCapsule(b, 12, 3); break;
    case Primitive::Plane: buildPlane(b); break;
    case Primitive::Wedge: buildWedge(b); break;
    case Primitive::Prism: buildPrism(b); break;
    case Primitive::Count: break;
    }
    return std::move(b.g);
}

MeshGeometry buildCoarsePrimitive(Primitive p) {
    Builder b;
    switch (p) {
    case Primitive::Sphere: buildSphere(b, 0); break;
    case Primitive::Cylinder: buildCylinder(b, 8); break;
    case Primitive::Cone: buildCone(b, 8); break;
    case Primitive::Capsule: buildCapsule(b, 8, 2); break;
    default: break;
    }
    return std::move(b.g);
}

Vec3 primitiveSize(Primitive p) { return primitiveExtent(p) * 2.0f; }

// Vertices are shared only when position and normal both agree. A dot product of 0.9999 is an
// angle of about 0.8 degrees, so the two triangles of a box's side join while neighbouring sides
// stay apart.
FacetGeometry facetsOf(const MeshGeometry& g) {
    FacetGeometry out;
    for (size_t i = 0; i + 2 < g.indices.size(); i += 3) {
        Vec3 p[3];
        for (int k = 0; k < 3; ++k) {
            const MeshVertex& v = g.vertices[g.indices[i + size_t(k)]];
            p[k] = {v.x, v.y, v.z};
        }
        Vec3 n = glm::normalize(glm::cross(p[1] - p[0], p[2] - p[0]));
        for (const Vec3& q : p) {
            uint16_t idx = uint16_t(out.vertices.size());
            for (size_t k = 0; k < out.vertices.size(); ++k) {
                const FacetVertex& v = out.vertices[k];
                if (std::abs(v.x - q.x) < 1e-5f && std::abs(v.y - q.y) < 1e-5f && std::abs(v.z - q.z) < 1e-5f &&
                    v.nx * n.x + v.ny * n.y + v.nz * n.z > 0.9999f) {
                    idx = uint16_t(k);
                    break;
                }
            }
            if (idx == out.vertices.size()) out.vertices.push_back({q.x, q.y, q.z, n.x, n.y, n.z});
            out.indices.push_back(idx);
        }
    }
    return out;
}

// The shared corners come first under their old indices, without a normal yet. Each triangle then
// claims one corner to carry its normal; the normals on its other two corners may belong to
// different faces.
FacetGeometry provokingFacetsOf(const MeshGeometry& g) {
    FacetGeometry out;
    std::vector<bool> speaks(g.vertices.size(), false); // the corner's normal is some face's
    for (const MeshVertex& v : g.vertices) out.vertices.push_back({v.x, v.y, v.z, 0, 0, 0});
    for (size_t i = 0; i + 2 < g.indices.size(); i += 3) {
        const uint16_t t[3] = {g.indices[i], g.indices[i + 1], g.indices[i + 2]};
        Vec3 p[3];
        for (int k = 0; k < 3; ++k) p[k] = {g.vertices[t[k]].x, g.vertices[t[k]].y, g.vertices[t[k]].z};
        const Vec3 n = glm::normalize(glm::cross(p[1] - p[0], p[2] - p[0]));
        int last = -1;
        // A corner will do if no face has claimed it or it already carries this normal. Searching
        // from the last one keeps the triangle's order when possible.
        for (int k = 2; k >= 0 && last < 0; --k) {
            const FacetVertex& v = out.vertices[t[k]];
            if (!speaks[t[k]] || v.nx * n.x + v.ny * n.y + v.nz * n.z > 0.9999f) last = k;
        }
        uint16_t corner;
        if (last >= 0) {
            corner = t[last];
        } else {
            // All three corners speak for other planes, so the last is copied. The source indices
            // never refer to copies, so each serves one triangle; `speaks` grows along to stay
            // parallel.
            last = 2;
            corner = uint16_t(out.vertices.size());
            out.vertices.push_back({p[2].x, p[2].y, p[2].z, 0, 0, 0});
            speaks.push_back(false);
        }
        // Taken only now, because the push_back above may move the array.
        FacetVertex& v = out.vertices[corner];
        v.nx = n.x, v.ny = n.y, v.nz = n.z;
        speaks[corner] = true;
        // Turned, not mirrored: the winding (and so the facing) stays.
        const uint16_t a = t[(last + 1) % 3], b = t[(last + 2) % 3];
        // With `last` at 0 the corners go out as 1, 2, 0.
        out.indices.insert(out.indices.end(), {a, b, corner});
    }
    return out;
}

float Mesh::boundsRadius() const { return std::max(glm::length(boundsMin), glm::length(boundsMax)); }

// Returns null with `error` set on failure. Refusing a model without parts also guarantees that
// the bounds loop has something to measure.
std::shared_ptr<Asset> loadMeshAsset(const std::string& name, std::string& error) {
    auto mesh = std::make_shared<Mesh>();
    Primitive prim;
    if (primitiveFromName(name, prim)) {
        mesh->parts.push_back(MeshPart{prim, Mat4(1.0f), Color{1, 1, 1, 1}, nullptr});
    } else {
        std::vector<std::string> stack;
        size_t visited = 0;
        if (!loadModel(name, mesh->parts, stack, visited, error)) return nullptr;
        if (mesh->parts.empty()) return error = "model " + name + " has no parts", nullptr;
        mesh->isModel = true;
    }
    Vec3 lo(1e30f), hi(-1e30f);
    for (auto& part : mesh->parts) {
        Vec3 e = primitiveExtent(part.primitive);
        // The bits of `c` pick the signs: 5 is +x, -y, +z. Boxes are transformed instead of real
        // vertices, so round parts can get loose bounds: a sphere turned 45 degrees about one axis
        // reaches 0.707, not 0.5.
        for (int c = 0; c < 8; ++c) {
            Vec3 corner{(c & 1) ? e.x : -e.x, (c & 2) ? e.y : -e.y, (c & 4) ? e.z : -e.z};
            Vec3 w = Vec3(part.local * Vec4(corner, 1));
            lo = glm::min(lo, w);
            hi = glm::max(hi, w);
        }
    }
    mesh->boundsMin = lo;
    mesh->boundsMax = hi;
    return mesh;
}

} // namespace ws
