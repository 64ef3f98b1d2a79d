// Primitive geometry and models made of primitives.
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/render_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include <unistd.h>

namespace ws::test {
namespace {

// Measures each generated mesh instead of comparing it with stored vertices. Bounds give the size,
// the signed volume shows facing and fullness, and directed edges show whether the surface has
// holes.
TEST(Primitives, AreClosedOutwardFacingSolidsOfTheDocumentedSize) {
    const float pi = float(M_PI);
    struct Case {
        Primitive p;
        Vec3 lo, hi;
        float volume;      // of the ideal shape
        float minFraction; // facets sit inside the ideal surface and cut a little away
        bool closed;
        bool coarse = false; // the few-facet version for far away
    };
    // The icosahedron's corners (0, ±1, ±golden ratio) on the sphere reach this far along an axis.
    const float golden = (1 + std::sqrt(5.0f)) / 2, ico = 0.5f * golden / std::sqrt(1 + golden * golden);
    // Volumes are for a unit diameter: the capsule is a cylinder of radius 0.5 and height 1 (pi/4)
    // plus two half spheres (pi/6), about 1.309 in all. The coarse sphere gets its own bounds,
    // about 0.425 instead of 0.5, because no icosahedron corner lies on an axis. Plane is the one
    // open case, as its border edges belong to a single triangle.
    const Case cases[] = {
        {Primitive::Box, Vec3(-0.5f), Vec3(0.5f), 1.0f, 0.9999f, true},
        {Primitive::Sphere, Vec3(-0.5f), Vec3(0.5f), pi / 6, 0.85f, true},
        {Primitive::Cylinder, Vec3(-0.5f), Vec3(0.5f), pi / 4, 0.97f, true},
        {Primitive::Cone, Vec3(-0.5f), Vec3(0.5f), pi / 12, 0.97f, true},
        {Primitive::Capsule, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, pi / 4 + pi / 6, 0.9f, true},
        {Primitive::Wedge, Vec3(-0.5f), Vec3(0.5f), 0.5f, 0.9999f, true},
        {Primitive::Prism, Vec3(-0.5f), Vec3(0.5f), 0.5f, 0.9999f, true},
        {Primitive::Plane, {-0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, 0.0f, 1.0f, false},
        {Primitive::Sphere, Vec3(-ico), Vec3(ico), pi / 6, 0.6f, true, true},
        {Primitive::Cylinder, Vec3(-0.5f), Vec3(0.5f), pi / 4, 0.9f, true, true},
        {Primitive::Cone, Vec3(-0.5f), Vec3(0.5f), pi / 12, 0.9f, true, true},
        {Primitive::Capsule, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, pi / 4 + pi / 6, 0.8f, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(primitiveName(c.p)) + (c.coarse ? " (coarse)" : ""));
        MeshGeometry g = c.coarse ? buildCoarsePrimitive(c.p) : buildPrimitive(c.p);
        // A coarse version that saves no triangles would be pointless, so its index count must be
        // strictly smaller than that of the full mesh.
        if (c.coarse) {
            EXPECT_LT(g.indices.size(), buildPrimitive(c.p).indices.size());
        }
        ASSERT_FALSE(g.indices.empty());
        // The triangle loop reads three indices at a time, so a count that is not a multiple of
        // three would make it read past the end.
        ASSERT_EQ(g.indices.size() % 3, 0u);
        // The box starts inside out, so the first vertex replaces both corners whatever its
        // position.
        Vec3 lo(1e9f), hi(-1e9f);
        for (auto& v : g.vertices) {
            lo = glm::min(lo, Vec3(v.x, v.y, v.z));
            hi = glm::max(hi, Vec3(v.x, v.y, v.z));
        }
        EXPECT_NEAR(glm::distance(lo, c.lo), 0.0f, 1e-4f);
        EXPECT_NEAR(glm::distance(hi, c.hi), 0.0f, 1e-4f);
        // Signed volume by the divergence theorem: positive only when every face points outwards.
        float volume = 0;
        std::map<std::pair<int, int>, int> edges;
        for (size_t i = 0; i < g.indices.size(); i += 3) {
            auto at = [&](size_t k) {
                const MeshVertex& v = g.vertices[g.indices[i + k]];
                return Vec3(v.x, v.y, v.z);
            };
            Vec3 a = at(0), b = at(1), cc = at(2);
            // The cross product's length is twice the triangle's area. A sliver with no area would
            // add nothing to the volume and so go unnoticed there.
            EXPECT_GT(glm::length(glm::cross(b - a, cc - a)), 1e-7f) << "degenerate triangle " << i / 3;
            // Each triangle adds the signed volume of the tetrahedron it forms with the origin.
            // The plane lies in y = 0, through the origin, so its sum is zero.
            volume += glm::dot(a, glm::cross(b, cc)) / 6.0f;
            // Edges are keyed by vertex index in winding order: triangle 5, 6, 7 records 5-6, 6-7
            // and 7-5. Two vertices at one position but with different indices would therefore
            // count as an open seam.
            for (int k = 0; k < 3; ++k) ++edges[{g.indices[i + size_t(k)], g.indices[i + size_t((k + 1) % 3)]}];
        }
        EXPECT_LE(volume, c.volume + 1e-4f);
        // The full sphere, for example, must hold at least 0.85 * 0.5236, about 0.445, and no more
        // than the ideal 0.5236 plus rounding. A single flipped face lowers the sum too.
        EXPECT_GE(volume, c.volume * c.minFraction - 1e-6f);
        if (c.closed) {
            // A closed surface uses each edge once in each direction.
            for (auto& [e, n] : edges) {
                // A second use in the same direction means that two neighbours disagree on
                // winding, or that a triangle appears twice.
                EXPECT_EQ(n, 1) << "edge " << e.first << "-" << e.second;
                EXPECT_EQ(edges.count({e.second, e.first}), 1u) << "open edge " << e.first << "-" << e.second;
            }
        }
        Primitive back;
        // Model files refer to primitives by name, so the name must lead back to the same
        // enumerator. Coarse cases repeat the check with the same names.
        EXPECT_TRUE(primitiveFromName(primitiveName(c.p), back));
        EXPECT_EQ(back, c.p);
    }
}

// Gives each test an empty asset folder and makes it the global asset root, so models and
// materials written with file() are found by the real loaders.
class ModelFiles : public ::testing::Test {
public:
    void SetUp() override {
        registerRenderTypes();
        // One folder per test and process: ctest runs tests side by side.
        root = std::filesystem::temp_directory_path() /
               ("ws-model-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                "-" + std::to_string(getpid()));
        // A run that died before TearDown may have left a folder with the same test name and
        // process id.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "models");
        std::filesystem::create_directories(root / "materials");
        Assets::setRoot(root.string());
    }
    void TearDown() override {
        // The asset root is shared by the whole process. Tests that load shipped assets would
        // otherwise look in the folder deleted next.
        Assets::setRoot(WS_DEFAULT_ASSET_DIR);
        std::filesystem::remove_all(root);
    }
    // The path is relative to root, and its folder must exist already: SetUp makes models and
    // materials, and a stream does not create others. The temporary stream closes at the end of
    // the statement, so the text is on disk before a loader reads it.
    void file(const std::string& rel, const std::string& text) { std::ofstream(root / rel) << text; }
    std::filesystem::path root;
};

// Flat shading takes each triangle's normal from its last corner: with shared corners that corner
// must carry the face's own normal, every triangle must keep its place and facing, and boxes and
// cylinders need at most half the vertices of one set per face.
TEST(Primitives, SharedCornerFacetsGiveEveryTriangleItsFaceNormalOnItsLastCorner) {
    // Walks the enumerators by value from 0 up to Count, so a newly added primitive is covered
    // without editing a table.
    for (int i = 0; i < int(Primitive::Count); ++i) {
        const Primitive prim = Primitive(i);
        SCOPED_TRACE(primitiveName(prim));
        const MeshGeometry g = buildPrimitive(prim);
        const FacetGeometry f = provokingFacetsOf(g);
        // Triangle t of the facets is compared with triangle t of the source below, which needs
        // equal index counts and the same triangle order.
        ASSERT_EQ(f.indices.size(), g.indices.size());
        // Generic because the source mesh and the facets have different vertex types.
        auto at = [](const auto& verts, uint16_t k) { return Vec3(verts[k].x, verts[k].y, verts[k].z); };
        for (size_t t = 0; t + 2 < g.indices.size(); t += 3) {
            const Vec3 a = at(g.vertices, g.indices[t]), b = at(g.vertices, g.indices[t + 1]),
                       c = at(g.vertices, g.indices[t + 2]);
            const Vec3 n = glm::normalize(glm::cross(b - a, c - a));
            // Positions are compared exactly, without a tolerance, so the conversion has to carry
            // them over unchanged.
            const Vec3 x = at(f.vertices, f.indices[t]), y = at(f.vertices, f.indices[t + 1]),
                       z = at(f.vertices, f.indices[t + 2]);
            // The same three corners, turned, never mirrored.
            const bool same =
                (x == a && y == b && z == c) || (x == b && y == c && z == a) || (x == c && y == a && z == b);
            EXPECT_TRUE(same) << "triangle " << t / 3 << " moved or was mirrored";
            const FacetVertex& last = f.vertices[f.indices[t + 2]];
            // For unit normals a dot product of 0.9999 allows a deviation of about 0.8 degrees,
            // enough for rounding but not for a neighbouring face's normal on a box.
            EXPECT_GT(last.nx * n.x + last.ny * n.y + last.nz * n.z, 0.9999f) << "triangle " << t / 3;
        }
        const size_t perFace = facetsOf(g).vertices.size();
        EXPECT_LE(f.vertices.size(), perFace);
        if (prim == Primitive::Box || prim == Primitive::Cylinder) {
            EXPECT_LE(f.vertices.size() * 2, perFace);
        }
    }
}

// A cart places a wheel model, and the loaded result must be one flat list of primitives with each
// placement's transform, tint and material already applied.
TEST_F(ModelFiles, NestedModelsFlattenWithTheirPlacementColourAndMaterial) {
    file("materials/Red.json", R"({"color": "#ff0000"})");
    file("models/Wheel.json",
         R"({"parts": [{"mesh": "cylinder", "scale": [1, 0.2, 1], "color": [0.5, 0.5, 0.5]}]})");
    file("models/Cart.json", R"({"parts": [
        {"mesh": "box", "position": [0, 1, 0], "scale": [2, 1, 4]},
        {"mesh": "Wheel", "position": [1, 0.5, 0], "rotation": [0, 0, 90], "color": [1, 0.5, 1], "material": "Red"}]})");
    std::string err;
    auto mesh = std::dynamic_pointer_cast<Mesh>(loadMeshAsset("Cart", err));
    ASSERT_TRUE(mesh) << err;
    EXPECT_TRUE(mesh->isModel);
    // One part for the body and one for the wheel's cylinder: the Wheel model itself leaves no
    // entry of its own.
    ASSERT_EQ(mesh->parts.size(), 2u);
    const MeshPart& wheel = mesh->parts[1];
    EXPECT_EQ(wheel.primitive, Primitive::Cylinder);
    // The wheel's own part names no material, so this one comes from the placement in Cart.
    ASSERT_TRUE(wheel.material);
    EXPECT_FLOAT_EQ(wheel.material->color.r, 1.0f);
    EXPECT_FLOAT_EQ(wheel.color.g, 0.25f); // the part's grey times the placement's tint
    EXPECT_FLOAT_EQ(wheel.color.r, 0.5f);
    // The wheel's axis (local Y) is turned onto X, then moved to (1, 0.5, 0).
    Vec3 top = Vec3(wheel.local * Vec4(0, 0.5f, 0, 1));
    // Scale comes first, taking 0.5 to 0.1 along Y. The 90 degree turn about Z sends +Y to -X,
    // giving (-0.1, 0, 0), and the move ends at (0.9, 0.5, 0).
    EXPECT_NEAR(glm::distance(top, Vec3(1 - 0.1f, 0.5f, 0)), 0.0f, 1e-5f);
    // Bounds hold the body (x -1..1, y 0.5..1.5) and the wheel (down to y 0, out to x 1.1).
    EXPECT_NEAR(mesh->boundsMin.y, 0.0f, 1e-5f);
    EXPECT_NEAR(mesh->boundsMax.y, 1.5f, 1e-5f);
    EXPECT_NEAR(mesh->boundsMax.x, 1.1f, 1e-5f);
    EXPECT_NEAR(mesh->boundsMax.z, 2.0f, 1e-5f);
}

TEST_F(ModelFiles, BrokenModelsAndMaterialsNameTheirProblem) {
    // Builds a comma-separated list of 20 parts that all use one mesh, with no comma before the
    // first.
    auto many = [](const char* mesh) {
        std::string parts;
        for (int i = 0; i < 20; ++i) parts += std::string(i ? ", " : "") + R"({"mesh": ")" + mesh + "\"}";
        return parts;
    };
    struct Case {
        const char* what;
        const char* kind; // "mesh" or "material"
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        // Compared as a whole, so rewording a loader message means changing it here too.
        std::string error;
    };
    // Two cases rest on limits. 1e39 fits a double but not a float, so the colour check refuses
    // it, while 1e999 overflows a double and already fails in the JSON parser. The nested models
    // give 20 * 20 * 20 = 8000 parts, past the 4096 limit, where two levels would give just 400;
    // the error names the innermost file.
    const Case cases[] = {
        {"unknown name",
         "mesh",
         "Nope",
         {},
         "no mesh named \"Nope\" (neither a primitive nor models/Nope.json)"},
        {"self-containing",
         "mesh",
         "A",
         {{"models/A.json", R"({"parts": [{"mesh": "B"}]})"},
          {"models/B.json", R"({"parts": [{"mesh": "A"}]})"}},
         "model A contains itself"},
        {"unknown key",
         "mesh",
         "K",
         {{"models/K.json", R"({"parts": [{"mesh": "box", "posiion": [0, 0, 0]}]})"}},
         "models/K.json: part 0: unknown key \"posiion\""},
        {"bad value",
         "mesh",
         "V",
         {{"models/V.json", R"({"parts": [{"mesh": "box"}, {"mesh": "box", "scale": 2}]})"}},
         "models/V.json: part 1.scale: expected [x, y, z]"},
        {"no parts", "mesh", "E", {{"models/E.json", R"({"parts": []})"}}, "model E has no parts"},
        {"unknown shader",
         "material",
         "S",
         {{"materials/S.json", R"({"shader": "toon"})"}},
         "materials/S.json: unknown shader \"toon\" (lit, unlit or sky)"},
        {"sky key on a surface",
         "material",
         "T",
         {{"materials/T.json", R"({"color": "#ffffff", "horizon": "#ffffff"})"}},
         "materials/T.json: unknown key \"horizon\" for a lit material"},
        {"surface key on a sky",
         "material",
         "U",
         {{"materials/U.json", R"({"shader": "sky", "texture": "x"})"}},
         "materials/U.json: unknown key \"texture\" for a sky material"},
        {"shader of the wrong type",
         "material",
         "W",
         {{"materials/W.json", R"({"shader": 1})"}},
         "materials/W.json: shader: expected lit, unlit or sky"},
        {"colour beyond a float",
         "material",
         "X",
         {{"materials/X.json", R"({"color": [1, 1e39, 1]})"}},
         "materials/X.json: color: expected [r, g, b]: number 1e+39 is out of range"},
        {"number beyond a double",
         "material",
         "Y",
         {{"materials/Y.json", R"({"color": [1e999, 1, 1]})"}},
         "materials/Y.json: malformed JSON: number overflow parsing '1e999'"},
        {"models that multiply",
         "mesh",
         "M0",
         {{"models/M0.json", R"({"parts": [)" + many("M1") + "]}"},
          {"models/M1.json", R"({"parts": [)" + many("M2") + "]}"},
          {"models/M2.json", R"({"parts": [)" + many("box") + "]}"}},
         "models/M2.json: more than 4096 parts with its models"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Files stay on disk until the test ends, so each case uses names of its own to keep clear
        // of earlier ones.
        for (auto& [rel, text] : c.files) file(rel, text);
        std::string err;
        auto asset =
            std::string(c.kind) == "mesh" ? loadMeshAsset(c.name, err) : loadMaterialAsset(c.name, err);
        EXPECT_FALSE(asset);
        EXPECT_EQ(err, c.error);
    }
}

TEST(Skies, ShippedSkiesAreDistinctAndTheirFogMeetsTheHorizon) {
    registerRenderTypes();
    const char* names[] = {"SkyDay", "SkySunset", "SkyNight", "SkyOvercast", "SkyDawn", "SkyDusk"};
    std::vector<std::shared_ptr<Material>> skies;
    for (const char* n : names) {
        std::string err;
        auto m = std::dynamic_pointer_cast<Material>(Assets::load("material", n, err));
        // Stopping at a failed load also keeps skies in step with names, which the pair check
        // below indexes together.
        ASSERT_TRUE(m) << n << ": " << err;
        EXPECT_EQ(m->shader, ShaderKind::Sky) << n;
        EXPECT_GT(m->sky.fogDensity, 0.0f) << n;
        skies.push_back(m);
    }
    // Sums the absolute differences of red, green and blue; alpha is left out.
    auto diff = [](const Color& a, const Color& b) {
        return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
    };
    // Compares each pair once, 15 pairs for six skies. Top and horizon count together: tops 0.03
    // apart in each channel give 0.09, so the horizons must add more than 0.06.
    for (size_t i = 0; i < skies.size(); ++i)
        for (size_t k = i + 1; k < skies.size(); ++k)
            EXPECT_GT(diff(skies[i]->sky.top, skies[k]->sky.top) +
                          diff(skies[i]->sky.horizon, skies[k]->sky.horizon),
                      0.15f)
                << names[i] << " and " << names[k] << " look alike";
    // Without a fog colour of its own, a sky's fog is its horizon colour.
    auto tmp = std::filesystem::temp_directory_path() / ("ws-sky-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(tmp / "materials");
    std::ofstream(tmp / "materials/Plain.json") << R"({"shader": "sky", "horizon": "#336699"})";
    Assets::setRoot(tmp.string());
    std::string err;
    auto plain = std::dynamic_pointer_cast<Material>(loadMaterialAsset("Plain", err));
    // Restored before the assertion below, because a failed ASSERT leaves the test at once and
    // later tests would inherit a deleted root.
    Assets::setRoot(WS_DEFAULT_ASSET_DIR);
    std::filesystem::remove_all(tmp);
    ASSERT_TRUE(plain) << err;
    EXPECT_FLOAT_EQ(plain->sky.fogColor.b, plain->sky.horizon.b);
    // Checked against the number itself, 51 / 255 = 0.2, so hex channels must be scaled plainly,
    // with no gamma conversion.
    EXPECT_FLOAT_EQ(plain->sky.fogColor.r, 0x33 / 255.0f);
}

} // namespace
} // namespace ws::test
