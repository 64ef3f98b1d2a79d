#include "engine/render/render_module.h"

#include "engine/log/log.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/debug_draw.h"
#include "engine/render/gl_util.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"
#include "engine/render/scene_shaders.h"
#include "engine/render/ui_renderer.h"
#include "engine/settings/settings.h"

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace ws {

namespace {

constexpr int kShadowSize = 1024;
constexpr float kShadowDistance = 60.0f;
constexpr float kBatchCell = 48.0f; // static batches: one per square of this size and layer
constexpr float kTile = 96.0f;      // the grid that parts much larger than a square are cut along
// Frames a renderer keeps still before it is merged: one at first, so a level's scenery is baked
// on its second frame and only its first draws every part one by one; then, each time a merged
// one moves again, twice as many (at least kResettle).
constexpr int kResettle = 6;
constexpr int kMaxSettle = 240;
// Lamps: each draw adds at most kMaxLamps of them, the nearest of those that reach it, with the
// mesh program variant for exactly that many (a pixel pays for every lamp of its variant; the
// variant for n lamps is built the first time a draw needs it). Per camera at most kMaxViewLamps
// in view are looked at, nearest first.
constexpr int kMaxLamps = 8;
constexpr size_t kLampVariants = kMaxLamps + 1; // and the lamp-free one, index 0
constexpr int kMaxViewLamps = 64;
constexpr uint64_t kUnknownLamps = ~0ull; // not worked out yet for this camera
// A camera's lit batches go to the GPU (glFlush) after every this many, nearest first: a
// software rasteriser then shades the near ones, which cover most of the picture, while this
// thread submits the rest.
constexpr int kFlushEvery = 25;

// Detail levels of a static batch, by the size in world units of one pixel at the batch's
// nearest point: from level k on (a pixel of at least kLodPixel[k]), parts whose middle extent is
// under half such a pixel are left out, and round parts under 4 such pixels in radius take their
// coarse facets. So the ground's small things (sleepers, rails) and the trees' facets thin out
// only where they would be specks, and the vertex work the rasteriser does on one thread falls
// with the distance.
constexpr int kLods = 4;
constexpr std::array<float, kLods> kLodPixel = {0.0f, 0.08f, 0.2f, 0.6f};
constexpr float kLodLeaveOut = 0.5f; // pixels
constexpr float kLodCoarse = 4.0f;   // pixels

// The detail level for pixels of `pixel` world units.
int lodFor(float pixel) {
    int k = 0;
    while (k + 1 < kLods && pixel >= kLodPixel[size_t(k + 1)]) ++k;
    return k;
}

struct Instance {
    float m[16];
    float c[4];
    float g[4]; // glow (rgb)
};

// A static batch's vertex: already in world space, with its surface's colour and glow.
struct BakedVertex {
    float p[3], n[3], c[4], g[3];
};

// Within a batch, opaque parts go nearest first so hidden pixels fail the depth test before any
// shading; see-through ones go farthest first so they blend over what lies behind.
struct Item {
    uint64_t key;
    float depth;
    uint32_t index;
    bool operator<(const Item& o) const {
        if (key != o.key) return key < o.key;
        if (depth != o.depth) return depth < o.depth;
        return index < o.index;
    }
};

// Key layout: see-through last, then lit before unlit, then material slot (textures), then mesh.
constexpr uint64_t kTransparentBit = 1ull << 63;
constexpr uint64_t kUnlitBit = 1ull << 62;

// Each primitive twice: faceted with normals for shading, and with shared corners for the
// depth-only shadow pass, which needs no normals and so half the vertices.
struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    GLuint depthVao = 0, depthVbo = 0, depthIbo = 0;
    GLsizei depthIndexCount = 0;
};

// Renderers that have kept still, merged per square of ground and layer into one buffer of
// world-space vertices: drawn with a draw call or two and culled as a whole, and their shadows
// kept in the static shadow map.
struct Batch {
    int layer = 0;
    std::vector<MeshRenderer*> members;
    bool dirty = false;
    GLuint vao = 0, vbo = 0, ibo = 0;
    size_t vboCapacity = 0, iboCapacity = 0;
    // Per detail level, index ranges in draw order: unlit non-casters, unlit casters, lit
    // casters, lit non-casters; so unlit is [begin, litBegin), lit [litBegin, end), casters
    // [castBegin, castEnd). All levels share the vertices and follow each other in one buffer.
    struct Lod {
        GLsizei begin = 0, litBegin = 0, castBegin = 0, castEnd = 0, end = 0;
    };
    std::array<Lod, kLods> lods{};
    // Lit parts that cast no shadow and reach far beyond a square (the ground, long roads) are
    // cut along a grid of kTile units, one piece per tile, after the detail levels in the index
    // buffer (row by row), the same at every level: a camera draws only the tiles it sees, each
    // with the lamps that reach it, instead of all of such a part with every lamp near any of it.
    struct Tile {
        GLsizei first = 0, count = 0;
        Vec3 lo{0}, hi{0};
    };
    std::vector<Tile> tiles;
    bool empty() const { return lods[0].end == lods[0].begin && tiles.empty(); }
    Vec4 sphere{0, 0, 0, -1};
    Vec3 lo{0}, hi{0};         // the box around it all, for a tighter test against a view
    Vec3 coreLo{0}, coreHi{0}; // ... and around what is not in tiles, for the lamps and the detail level
    float coreRadius = 0;
    // A copy of the index buffer, and each of its triangles' plane (unit normal, offset), so a
    // camera can leave out the faces it sees from behind before they reach the GL.
    std::vector<uint32_t> indices;
    std::vector<Vec4> planes;
};

struct MeshProgram {
    GLuint id = 0;
    GLint viewProj, shadowMatrix, uvScale, camPos, sunDir, sunColor, ambSky, ambGround, fogColor, fogDensity,
        lit, tex, shadows, shadowMap, shadowTexel, shadowFade, glow, lampPos, lampColor, lampDir;
    // The lamps its uniforms hold: the camera they were set for and which of its lamps.
    unsigned lampCamera = 0;
    uint64_t lampSet = 0;

    bool build(const char* name, const char* defines, std::string& error) {
        id = gl::buildProgram(name, shaders::kMeshVertex, shaders::kMeshFragment, error, defines);
        if (!id) return false;
        viewProj = gl::uniform(id, "uViewProj");
        shadowMatrix = gl::uniform(id, "uShadowMatrix");
        uvScale = gl::uniform(id, "uUvScale");
        camPos = gl::uniform(id, "uCamPos");
        sunDir = gl::uniform(id, "uSunDir");
        sunColor = gl::uniform(id, "uSunColor");
        ambSky = gl::uniform(id, "uAmbSky");
        ambGround = gl::uniform(id, "uAmbGround");
        fogColor = gl::uniform(id, "uFogColor");
        fogDensity = gl::uniform(id, "uFogDensity");
        lit = gl::uniform(id, "uLit");
        tex = gl::uniform(id, "uTex");
        shadows = gl::uniform(id, "uShadows");
        shadowMap = gl::uniform(id, "uShadowMap");
        shadowTexel = gl::uniform(id, "uShadowTexel");
        shadowFade = gl::uniform(id, "uShadowFade");
        glow = gl::uniform(id, "uGlow");
        lampPos = gl::uniform(id, "uLampPos");
        lampColor = gl::uniform(id, "uLampColor");
        lampDir = gl::uniform(id, "uLampDir");
        return true;
    }
};

struct DepthProgram {
    GLuint id = 0;
    GLint viewProj = -1;
    bool build(const char* name, const char* defines, std::string& error) {
        id = gl::buildProgram(name, shaders::kDepthVertex, shaders::kDepthFragment, error, defines);
        viewProj = id ? gl::uniform(id, "uViewProj") : -1;
        return id != 0;
    }
};

struct Frustum {
    std::array<Vec4, 6> planes;
    explicit Frustum(const Mat4& m) {
        auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
        planes = {row(3) + row(0), row(3) - row(0), row(3) + row(1),
                  row(3) - row(1), row(3) + row(2), row(3) - row(2)};
        for (auto& p : planes) p /= glm::length(Vec3(p));
    }
    bool sphereVisible(const Vec3& c, float r) const {
        for (auto& p : planes)
            if (glm::dot(Vec3(p), c) + p.w < -r) return false;
        return true;
    }
    // Whether any of the box may be inside: its corner furthest along each plane's normal is.
    bool boxVisible(const Vec3& lo, const Vec3& hi) const {
        for (auto& p : planes) {
            const Vec3 far(p.x > 0 ? hi.x : lo.x, p.y > 0 ? hi.y : lo.y, p.z > 0 ? hi.z : lo.z);
            if (glm::dot(Vec3(p), far) + p.w < 0) return false;
        }
        return true;
    }
};

Vec3 rgb(const Color& c) { return {c.r, c.g, c.b}; }

// The matrix that takes normals through `m` (its cofactor matrix), as the mesh shader does.
glm::mat3 normalMatrix(const Mat4& m) {
    Vec3 a(m[0]), b(m[1]), c(m[2]);
    return glm::mat3(glm::cross(b, c), glm::cross(c, a), glm::cross(a, b));
}

// The colour a part is drawn with: its material's, the renderer's tint and the part's own.
Color partColor(const MeshRenderer& r, const MeshPart& part, const Material* mat) {
    Color mc = mat ? mat->color : Color{1, 1, 1, 1};
    return {mc.r * r.color.r * part.color.r, mc.g * r.color.g * part.color.g, mc.b * r.color.b * part.color.b,
            mc.a * r.color.a * part.color.a};
}

const Material* partMaterial(const MeshRenderer& r, const MeshPart& part) {
    return part.material ? part.material.get() : r.material.get();
}

// What a renderer's batch depends on besides where it stands; a change unmerges it.
uint64_t lookOf(const MeshRenderer& r, bool& mergeable) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](const void* p, size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    const void* ptrs[2] = {r.mesh.get(), r.material.get()};
    mix(ptrs, sizeof ptrs);
    mix(&r.color, sizeof r.color);
    const int layer = r.object().layer();
    mix(&layer, sizeof layer);
    const bool cast = r.castShadows;
    mix(&cast, sizeof cast);
    mergeable = r.mesh != nullptr;
    if (r.mesh)
        for (const MeshPart& part : r.mesh->parts) {
            const Material* mat = partMaterial(r, part);
            if (mat) mix(&mat->color, sizeof mat->color), mix(&mat->glow, sizeof mat->glow);
            // Textured surfaces are projected in the mesh's own space and see-through ones are
            // sorted every frame: those stay with the instanced parts.
            if ((mat && mat->texture) || partColor(r, part, mat).a < 0.999f) mergeable = false;
        }
    return h;
}

} // namespace

struct RenderModule::FrameLight {
    RenderSettings::Look look;
    SunState sun;
    float lampStrength = 0;
    struct Lamp {
        Vec3 pos, dir, color; // linear colour times intensity and the sky's lamp strength
        float range, cosOuter, rim;
        bool spot;
    };
    std::vector<Lamp> lamps;
};

struct RenderModule::ShadowView {
    bool on = false;
    Mat4 matrix{1.0f};
    unsigned texture = 0;
};

struct RenderModule::Gpu {
    // Each without lamps (index 0; a day's pixels pay nothing for them) and for 1 to kMaxLamps
    // lamps, built on first use: 0 not yet, 1 built, -1 failed (drawn without lamps).
    std::array<MeshProgram, kLampVariants> mesh{}, texturedMesh{}, bakedMesh{};
    std::array<int, kLampVariants> variantState{};
    bool buildVariant(size_t v, std::string& error);
    bool haveVariant(size_t v);
    // The lamps in the current camera's view, nearest first, packed as the shader takes them,
    // with what decides whether one reaches a part.
    struct ViewLamp {
        Vec3 pos;
        float range;
        Vec3 dir;               // a spot's
        float cosHalf, sinHalf; // its half angle; a point light has none (cosHalf below -1)
        Vec4 uPos, uDir;
        Vec3 uColor;
    };
    std::vector<ViewLamp> viewLamps;
    unsigned cameraSerial = 0;           // counts the cameras drawn, for MeshProgram::lampCamera
    std::vector<uint64_t> rendererLamps; // per renderer, the view's lamps that reach it (or kUnknown)
    std::vector<uint32_t> owners;        // the renderer of each instance in `unsorted`
    uint64_t lampsReaching(const Vec3& centre, float radius, const Vec3& lo, const Vec3& hi) const;
    // Binds the variant for the lamps of `mask` (none for unlit parts) of one program family
    // and gives it those lamps; returns it.
    MeshProgram& useLamps(std::array<MeshProgram, kLampVariants>& family, uint64_t mask, bool lit);
    MeshProgram* bound = nullptr;      // the mesh program in use, if no other was bound since
    int boundLit = -1;                 // and its uLit
    int lampDraws = 0, lampsGiven = 0; // this frame's, for Stats
    DepthProgram depth{}, bakedDepth{};
    GLuint skyProgram = 0, sunProgram = 0, starProgram = 0, lineProgram = 0;
    GLint skyViewProj, skyCamPos, skyTop, skyHorizon, skyBottom, skySun, skySunDir;
    GLint sunViewProj, sunCamPos, sunSunDir, sunSize, sunColor;
    GLint starViewProj, starCamPos, starStars;
    GLuint domeVao = 0, domeVbo = 0, domeIbo = 0, starVao = 0, starVbo = 0;
    GLsizei domeIndexCount = 0, starCount = 0;
    GLint lineViewProj = -1;
    std::array<GpuMesh, size_t(Primitive::Count)> meshes{};
    // Shared corners, each triangle's last one carrying its face's normal (the provoking vertex
    // of `flat` varyings), so the vertex stage shades far fewer vertices; CPU copies, for baking.
    std::array<FacetGeometry, size_t(Primitive::Count)> facets{};
    std::array<FacetGeometry, size_t(Primitive::Count)> coarseFacets{}; // round ones only
    GLuint instanceVbo = 0;
    size_t instanceCapacity = 0;
    GLuint emptyVao = 0;
    GLuint lineVao = 0, lineVbo = 0;
    size_t lineCapacity = 0;
    // Shadows: the static casters' map, redrawn only when the shadowed square moves on or a
    // batch changes; each frame it is copied into the frame's map and the moving casters drawn
    // over it.
    GLuint shadowFbo = 0, shadowTex = 0, staticShadowFbo = 0, staticShadowTex = 0;
    Mat4 staticShadowMatrix{0.0f};
    unsigned staticShadowRevision = 0;
    bool staticShadowValid = false;
    // Where the frame's map may differ from the static one, in texels [x0, y0, x1, y1): what the
    // last moving casters covered. Only that and what this frame's casters cover is copied over.
    std::array<int, 4> shadowDirty{0, 0, kShadowSize, kShadowSize};
    GLuint whiteTex = 0;
    struct TexEntry {
        GLuint id = 0;
        unsigned revision = 0;
    };
    std::unordered_map<const Texture*, TexEntry> textures;

    std::vector<Batch> batches;
    std::unordered_map<uint64_t, int> batchIndex;
    unsigned batchRevision = 1; // bumped whenever a batch's geometry changes
    int rebuilds = 0;           // batches baked this frame

    // Per-frame scratch, kept to avoid allocating in the frame loop.
    std::vector<Mat4> worlds;
    std::vector<Vec4> spheres;   // world bounding sphere per renderer (xyz centre, w radius)
    std::vector<uint32_t> loose; // renderers drawn instanced (not merged)
    std::vector<Item> items;
    std::vector<Instance> unsorted;
    std::vector<Instance> sorted;
    std::vector<const Material*> materialSlots;
    std::vector<Camera*> order;
    std::vector<float> lineVerts;
    struct VisibleBatch {
        float distance;
        int index, lod;
        // Its faces turned towards the camera, in `facing` (unlit, then lit), when culled here.
        bool culled = false;
        GLsizei unlitFirst = 0, unlitCount = 0, litFirst = 0, litCount = 0;
        bool operator<(const VisibleBatch& o) const {
            return distance != o.distance ? distance < o.distance : index < o.index;
        }
    };
    std::vector<VisibleBatch> visibleBatches;
    // The faces of this camera's batches that face it, uploaded once a camera into facingIbo.
    std::vector<uint32_t> facing;
    GLuint facingIbo = 0;
    size_t facingCapacity = 0;
    std::vector<BakedVertex> bakeVerts;
    std::array<std::array<std::vector<uint32_t>, 4>, kLods> bakeIndices;
    std::vector<uint32_t> bakeAll;
    std::unordered_map<uint64_t, std::vector<uint32_t>> bakeTiles; // by tile (row, column)
    std::vector<uint64_t> tileKeys;
    std::vector<Vec3> clipA, clipB;
    bool cutIntoTiles(const FacetGeometry& f, const Mat4& m, const glm::mat3& nm, const Color& c,
                      const Color& glow, Vec3& lo, Vec3& hi);
    std::vector<std::pair<float, int>> lampOrder;
    std::array<Vec4, kMaxLamps> lampPos{}, lampDir{};
    std::array<Vec3, kMaxLamps> lampColor{};

    bool buildPrograms(std::string& error);
    void buildSky();
    void buildPrimitives();
    void buildLineBuffer();
    bool buildShadowTargets();
    void buildWhiteTexture();
    void release();

    GLuint textureFor(const Texture* t) {
        if (!t || t->image.empty()) return whiteTex;
        auto& e = textures[t];
        if (e.id && e.revision == t->revision) return e.id;
        if (!e.id) glGenTextures(1, &e.id);
        glBindTexture(GL_TEXTURE_2D, e.id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->image.width, t->image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     t->image.pixels.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        e.revision = t->revision;
        return e.id;
    }

    void bindInstances(size_t first) {
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        const size_t base = first * sizeof(Instance);
        for (int i = 0; i < 4; ++i)
            glVertexAttribPointer(GLuint(2 + i), 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                  reinterpret_cast<const void*>(base + size_t(i) * 16));
        glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<const void*>(base + 64));
        glVertexAttribPointer(7, 3, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<const void*>(base + 80));
    }

    // Merging and unmerging renderers; the batch is rebuilt before the next draw.
    void merge(MeshRenderer& r, const Vec3& at);
    void unmerge(MeshRenderer& r);
    void rebuild(Batch& b);
};

// ---- GL set-up -------------------------------------------------------------------------------

bool RenderModule::Gpu::buildPrograms(std::string& error) {
    bool ok = depth.build("depth", "", error) && bakedDepth.build("baked depth", "#define BAKED\n", error);
    if (!ok || !buildVariant(0, error)) return false;
    auto simple = [&](const char* name, const char* vs, const char* fs) {
        return gl::buildProgram(name, vs, fs, error);
    };
    skyProgram = simple("sky", shaders::kSkyVertex, shaders::kSkyFragment);
    sunProgram = simple("sun", shaders::kSunVertex, shaders::kSunFragment);
    starProgram = simple("stars", shaders::kStarVertex, shaders::kStarFragment);
    lineProgram = simple("lines", shaders::kLineVertex, shaders::kLineFragment);
    if (!skyProgram || !sunProgram || !starProgram || !lineProgram) return false;
    GLuint s = skyProgram;
    skyViewProj = gl::uniform(s, "uViewProj");
    skyCamPos = gl::uniform(s, "uCamPos");
    skyTop = gl::uniform(s, "uTop");
    skyHorizon = gl::uniform(s, "uHorizon");
    skyBottom = gl::uniform(s, "uBottom");
    skySun = gl::uniform(s, "uSun");
    skySunDir = gl::uniform(s, "uSunDir");
    s = sunProgram;
    sunViewProj = gl::uniform(s, "uViewProj");
    sunCamPos = gl::uniform(s, "uCamPos");
    sunSunDir = gl::uniform(s, "uSunDir");
    sunSize = gl::uniform(s, "uSize");
    sunColor = gl::uniform(s, "uSun");
    s = starProgram;
    starViewProj = gl::uniform(s, "uViewProj");
    starCamPos = gl::uniform(s, "uCamPos");
    starStars = gl::uniform(s, "uStars");
    lineViewProj = gl::uniform(lineProgram, "uViewProj");
    return true;
}

bool RenderModule::Gpu::buildVariant(size_t v, std::string& error) {
    const std::string n = std::to_string(v);
    const std::string l = v ? "#define LAMPS " + n + "\n" : "";
    const std::string with = v ? " with " + n + (v == 1 ? " lamp" : " lamps") : "";
    const bool ok =
        mesh[v].build(("mesh" + with).c_str(), l.c_str(), error) &&
        texturedMesh[v].build(("textured mesh" + with).c_str(), ("#define TEXTURED\n" + l).c_str(), error) &&
        bakedMesh[v].build(("baked mesh" + with).c_str(), ("#define BAKED\n" + l).c_str(), error);
    variantState[v] = ok ? 1 : -1;
    return ok;
}

bool RenderModule::Gpu::haveVariant(size_t v) {
    if (variantState[v] == 0) {
        std::string error;
        if (!buildVariant(v, error))
            logError("render: the lamps' shaders did not build, drawn without them: {}", error);
    }
    return variantState[v] > 0;
}

void RenderModule::Gpu::buildSky() {
    // The dome: rings closer together near the horizon, where the gradient turns fastest.
    const float rings[] = {-90, -45, -20, -8, -2, 0, 1.5f, 4, 8, 14, 22, 32, 45, 60, 75, 90};
    const int segments = 32, ringCount = int(std::size(rings));
    std::vector<float> verts;
    std::vector<uint16_t> idx;
    for (int r = 0; r < ringCount; ++r)
        for (int k = 0; k <= segments; ++k) {
            float el = glm::radians(rings[r]), az = 2.0f * float(M_PI) * float(k) / float(segments);
            verts.insert(verts.end(), {std::cos(el) * std::sin(az), std::sin(el), std::cos(el) * std::cos(az)});
        }
    for (int r = 0; r + 1 < ringCount; ++r)
        for (int k = 0; k < segments; ++k) {
            uint16_t a = uint16_t(r * (segments + 1) + k), b = uint16_t(a + segments + 1);
            idx.insert(idx.end(), {a, b, uint16_t(a + 1), uint16_t(a + 1), b, uint16_t(b + 1)});
        }
    glGenVertexArrays(1, &domeVao);
    glBindVertexArray(domeVao);
    glGenBuffers(1, &domeVbo);
    glBindBuffer(GL_ARRAY_BUFFER, domeVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(float)), verts.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
    glGenBuffers(1, &domeIbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, domeIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(uint16_t)), idx.data(),
                 GL_STATIC_DRAW);
    domeIndexCount = GLsizei(idx.size());

    // A fixed star field, the same every night.
    std::vector<float> stars;
    uint32_t seed = 0x2545F491u;
    auto rnd = [&] {
        seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
        return float(seed & 0xffffff) / float(0x1000000);
    };
    for (int i = 0; i < 700; ++i) {
        float y = rnd(), az = rnd() * 2.0f * float(M_PI), r = std::sqrt(std::max(0.0f, 1 - y * y));
        float b = 0.35f + 0.65f * rnd() * rnd();
        stars.insert(stars.end(), {r * std::sin(az), y, r * std::cos(az), b});
    }
    glGenVertexArrays(1, &starVao);
    glBindVertexArray(starVao);
    glGenBuffers(1, &starVbo);
    glBindBuffer(GL_ARRAY_BUFFER, starVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(stars.size() * sizeof(float)), stars.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
    starCount = GLsizei(stars.size() / 4);
    glBindVertexArray(0);
}

void RenderModule::Gpu::buildPrimitives() {
    // The cameras' front faces of the batches: an element buffer from the start (WebGL keeps a
    // buffer to the kind it was first bound as).
    glBindVertexArray(0);
    glGenBuffers(1, &facingIbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, facingIbo);
    glGenBuffers(1, &instanceVbo);
    auto instanceAttribs = [&] {
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        for (GLuint a = 2; a <= 7; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
    };
    for (size_t i = 0; i < meshes.size(); ++i) {
        MeshGeometry geo = buildPrimitive(Primitive(i));
        facets[i] = provokingFacetsOf(geo);
        MeshGeometry coarse = buildCoarsePrimitive(Primitive(i));
        if (!coarse.indices.empty()) coarseFacets[i] = provokingFacetsOf(coarse);
        const FacetGeometry& f = facets[i];
        GpuMesh& m = meshes[i];
        glGenVertexArrays(1, &m.vao);
        glBindVertexArray(m.vao);
        glGenBuffers(1, &m.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(f.vertices.size() * sizeof(FacetVertex)), f.vertices.data(),
                     GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(FacetVertex), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(FacetVertex), reinterpret_cast<const void*>(12));
        glGenBuffers(1, &m.ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(f.indices.size() * sizeof(uint16_t)), f.indices.data(),
                     GL_STATIC_DRAW);
        m.indexCount = GLsizei(f.indices.size());
        instanceAttribs();

        glGenVertexArrays(1, &m.depthVao);
        glBindVertexArray(m.depthVao);
        glGenBuffers(1, &m.depthVbo);
        glBindBuffer(GL_ARRAY_BUFFER, m.depthVbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(geo.vertices.size() * sizeof(MeshVertex)), geo.vertices.data(),
                     GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), nullptr);
        glGenBuffers(1, &m.depthIbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.depthIbo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(geo.indices.size() * sizeof(uint16_t)),
                     geo.indices.data(), GL_STATIC_DRAW);
        m.depthIndexCount = GLsizei(geo.indices.size());
        instanceAttribs();
    }
    glBindVertexArray(0);
    glGenVertexArrays(1, &emptyVao);
}

void RenderModule::Gpu::buildLineBuffer() {
    glGenVertexArrays(1, &lineVao);
    glBindVertexArray(lineVao);
    glGenBuffers(1, &lineVbo);
    glBindBuffer(GL_ARRAY_BUFFER, lineVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 7 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 7 * sizeof(float), reinterpret_cast<const void*>(12));
    glBindVertexArray(0);
}

bool RenderModule::Gpu::buildShadowTargets() {
    auto target = [](GLuint& tex, GLuint& fbo) {
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    };
    bool ok = target(shadowTex, shadowFbo) && target(staticShadowTex, staticShadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) {
        logError("render: shadow framebuffer incomplete; shadows off");
        glDeleteFramebuffers(1, &shadowFbo);
        glDeleteFramebuffers(1, &staticShadowFbo);
        shadowFbo = staticShadowFbo = 0;
    }
    return ok;
}

void RenderModule::Gpu::buildWhiteTexture() {
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTex);
    glBindTexture(GL_TEXTURE_2D, whiteTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

void RenderModule::Gpu::release() {
    for (auto& m : meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
        glDeleteVertexArrays(1, &m.depthVao);
        glDeleteBuffers(1, &m.depthVbo);
        glDeleteBuffers(1, &m.depthIbo);
    }
    for (auto& b : batches) {
        for (MeshRenderer* r : b.members) r->batch_ = -1;
        glDeleteVertexArrays(1, &b.vao);
        glDeleteBuffers(1, &b.vbo);
        glDeleteBuffers(1, &b.ibo);
    }
    for (auto& [t, e] : textures) glDeleteTextures(1, &e.id);
    glDeleteBuffers(1, &instanceVbo);
    glDeleteBuffers(1, &facingIbo);
    glDeleteVertexArrays(1, &emptyVao);
    glDeleteVertexArrays(1, &lineVao);
    glDeleteBuffers(1, &lineVbo);
    if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
    if (staticShadowFbo) glDeleteFramebuffers(1, &staticShadowFbo);
    glDeleteTextures(1, &shadowTex);
    glDeleteTextures(1, &staticShadowTex);
    glDeleteTextures(1, &whiteTex);
    for (size_t v = 0; v < kLampVariants; ++v)
        for (GLuint p : {mesh[v].id, texturedMesh[v].id, bakedMesh[v].id}) glDeleteProgram(p);
    for (GLuint p : {depth.id, bakedDepth.id, skyProgram, sunProgram, starProgram, lineProgram})
        glDeleteProgram(p);
    glDeleteVertexArrays(1, &domeVao);
    glDeleteBuffers(1, &domeVbo);
    glDeleteBuffers(1, &domeIbo);
    glDeleteVertexArrays(1, &starVao);
    glDeleteBuffers(1, &starVbo);
}

RenderModule::RenderModule() : frameLight_(std::make_unique<FrameLight>()) {}

RenderModule::~RenderModule() { releaseGpu(); }

bool RenderModule::gpuReady() const { return gpu_ != nullptr; }

void RenderModule::setTargetSize(int w, int h) {
    width_ = std::max(w, 1);
    height_ = std::max(h, 1);
}

bool RenderModule::initGpu(std::string& error) {
    if (gpu_) return true;
    auto g = std::make_unique<Gpu>();
    if (!g->buildPrograms(error)) return false;
    g->buildSky();
    g->buildPrimitives();
    g->buildLineBuffer();
    g->buildShadowTargets();
    g->buildWhiteTexture();
    g->items.reserve(4096);
    g->unsorted.reserve(4096);
    g->sorted.reserve(4096);
    g->lineVerts.reserve(4096 * 14);
    if (gl::checkErrors("render setup")) return error = "GL errors while setting up the renderer", false;
    gpu_ = std::move(g);
    // Renderers registered before the GL context existed start over: nothing of theirs is merged.
    for (MeshRenderer* r : renderers_) r->batch_ = -1, r->still_ = 0;

    if (!overlay_) overlay_ = std::make_unique<UiRenderer>();
    Screen::setCaptureHandler([this](const std::string& path) { return requestCapture(path); });
    Debug::setCollecting(true);
    if (Settings::get().has("debug.lines")) Debug::setLinesEnabled(Settings::get().getBool("debug.lines"));
    return true;
}

void RenderModule::releaseGpu() {
    if (!gpu_) return;
    if (overlay_) overlay_->releaseGpu();
    gpu_->release();
    gpu_.reset();
    for (MeshRenderer* r : renderers_) r->batch_ = -1, r->still_ = 0;
    Screen::setCaptureHandler(nullptr);
    Debug::setCollecting(false);
}

void RenderModule::setOverlay(std::unique_ptr<Overlay> overlay) {
    if (overlay_ && gpu_) overlay_->releaseGpu();
    overlay_ = std::move(overlay);
}

// ---- registration ----------------------------------------------------------------------------

template <class T>
void RenderModule::addTo(std::vector<T*>& list, T& item) {
    if (item.slot_ >= 0) return;
    item.slot_ = int(list.size());
    list.push_back(&item);
}

template <class T>
void RenderModule::removeFrom(std::vector<T*>& list, T& item) {
    int i = item.slot_;
    if (i < 0 || i >= int(list.size()) || list[size_t(i)] != &item) return;
    // Cameras and lights keep their order (first light wins, equal depths draw in enable order);
    // renderers may be swapped out, their order does not matter after sorting into batches.
    if constexpr (std::is_same_v<T, MeshRenderer>) {
        list[size_t(i)] = list.back();
        list[size_t(i)]->slot_ = i;
        list.pop_back();
    } else {
        list.erase(list.begin() + i);
        for (size_t k = size_t(i); k < list.size(); ++k) list[k]->slot_ = int(k);
    }
    item.slot_ = -1;
}

void RenderModule::add(Camera& c) { addTo(cameras_, c); }
void RenderModule::remove(Camera& c) { removeFrom(cameras_, c); }
void RenderModule::add(MeshRenderer& r) {
    r.still_ = 0;
    r.placed_ = Mat4(0.0f);
    addTo(renderers_, r);
}
void RenderModule::remove(MeshRenderer& r) {
    if (gpu_ && r.batch_ >= 0) gpu_->unmerge(r);
    r.batch_ = -1;
    removeFrom(renderers_, r);
}
void RenderModule::add(Light& l) { addTo(lights_, l); }
void RenderModule::remove(Light& l) { removeFrom(lights_, l); }

// ---- static batches --------------------------------------------------------------------------

void RenderModule::Gpu::merge(MeshRenderer& r, const Vec3& at) {
    const int cx = int(std::floor(at.x / kBatchCell)), cz = int(std::floor(at.z / kBatchCell));
    const int layer = std::clamp(r.object().layer(), 0, 31);
    const uint64_t key = uint64_t(uint32_t(cx)) << 32 | uint64_t(uint16_t(cz)) << 8 | uint64_t(layer);
    auto [it, fresh] = batchIndex.try_emplace(key, int(batches.size()));
    if (fresh) batches.emplace_back().layer = layer;
    Batch& b = batches[size_t(it->second)];
    b.members.push_back(&r);
    b.dirty = true;
    r.batch_ = it->second;
}

void RenderModule::Gpu::unmerge(MeshRenderer& r) {
    if (r.batch_ < 0 || size_t(r.batch_) >= batches.size()) return;
    Batch& b = batches[size_t(r.batch_)];
    auto it = std::find(b.members.begin(), b.members.end(), &r);
    if (it != b.members.end()) {
        *it = b.members.back();
        b.members.pop_back();
        b.dirty = true;
    }
    r.batch_ = -1;
}

// Cuts a part much larger than a square along the tile grid into bakeTiles, if it is one.
bool RenderModule::Gpu::cutIntoTiles(const FacetGeometry& f, const Mat4& m, const glm::mat3& nm, const Color& c,
                                     const Color& glow, Vec3& lo, Vec3& hi) {
    Vec3 plo(std::numeric_limits<float>::max()), phi(-std::numeric_limits<float>::max());
    for (const FacetVertex& v : f.vertices) {
        const Vec3 p = Vec3(m * Vec4(v.x, v.y, v.z, 1));
        plo = glm::min(plo, p), phi = glm::max(phi, p);
    }
    if (std::max(phi.x - plo.x, phi.z - plo.z) <= 2.0f * kTile) return false;
    // One side of an axis-aligned line: the part of polygon `in` where (p[axis] - at) * side >= 0.
    // Where an edge crosses the line, the point is worked out from the edge's lower end (by x,
    // then z), so both tiles beside the line get the very same point and no crack opens there.
    auto clip = [](const std::vector<Vec3>& in, std::vector<Vec3>& out, int axis, float at, float side) {
        out.clear();
        for (size_t i = 0; i < in.size(); ++i) {
            const Vec3& a = in[i];
            const Vec3& b = in[(i + 1) % in.size()];
            const bool ina = (a[axis] - at) * side >= 0, inb = (b[axis] - at) * side >= 0;
            if (ina) out.push_back(a);
            if (ina != inb) {
                const bool aFirst = a.x < b.x || (a.x == b.x && a.z < b.z);
                const Vec3& p = aFirst ? a : b;
                const Vec3& q = aFirst ? b : a;
                Vec3 x = p + (q - p) * ((at - p[axis]) / (q[axis] - p[axis]));
                x[axis] = at;
                out.push_back(x);
            }
        }
    };
    for (size_t t = 0; t + 2 < f.indices.size(); t += 3) {
        const FacetVertex* v[3] = {&f.vertices[f.indices[t]], &f.vertices[f.indices[t + 1]],
                                   &f.vertices[f.indices[t + 2]]};
        // Flat shading: the last corner carries the face's normal.
        Vec3 n = nm * Vec3(v[2]->nx, v[2]->ny, v[2]->nz);
        const float len = glm::length(n);
        n = len > 1e-12f ? n / len : Vec3(0, 1, 0);
        Vec3 p[3];
        Vec3 tlo(std::numeric_limits<float>::max()), thi(-std::numeric_limits<float>::max());
        for (int k = 0; k < 3; ++k) {
            p[k] = Vec3(m * Vec4(v[k]->x, v[k]->y, v[k]->z, 1));
            tlo = glm::min(tlo, p[k]), thi = glm::max(thi, p[k]);
        }
        const int x0 = int(std::floor(tlo.x / kTile)), x1 = int(std::floor(thi.x / kTile));
        const int z0 = int(std::floor(tlo.z / kTile)), z1 = int(std::floor(thi.z / kTile));
        for (int tz = z0; tz <= z1; ++tz)
            for (int tx = x0; tx <= x1; ++tx) {
                clipA.assign(p, p + 3);
                clip(clipA, clipB, 0, float(tx) * kTile, 1);
                clip(clipB, clipA, 0, float(tx + 1) * kTile, -1);
                clip(clipA, clipB, 2, float(tz) * kTile, 1);
                clip(clipB, clipA, 2, float(tz + 1) * kTile, -1);
                if (clipA.size() < 3) continue;
                const uint64_t key = uint64_t(uint32_t(tz + (1 << 30))) << 32 | uint32_t(tx + (1 << 30));
                std::vector<uint32_t>& out = bakeTiles[key];
                const uint32_t base = uint32_t(bakeVerts.size());
                for (const Vec3& q : clipA) {
                    bakeVerts.push_back(BakedVertex{
                        {q.x, q.y, q.z}, {n.x, n.y, n.z}, {c.r, c.g, c.b, c.a}, {glow.r, glow.g, glow.b}});
                    lo = glm::min(lo, q), hi = glm::max(hi, q);
                }
                for (uint32_t k = 1; k + 1 < uint32_t(clipA.size()); ++k)
                    out.insert(out.end(), {base, base + k, base + k + 1});
            }
    }
    return true;
}

void RenderModule::Gpu::rebuild(Batch& b) {
    b.dirty = false;
    ++rebuilds;
    ++batchRevision;
    bakeVerts.clear();
    for (auto& lod : bakeIndices)
        for (auto& list : lod) list.clear();
    Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    Vec3 tileLo = lo, tileHi = hi;
    bakeTiles.clear();
    for (MeshRenderer* r : b.members) {
        const Mat4& world = r->placed_;
        for (const MeshPart& part : r->mesh->parts) {
            const Material* mat = partMaterial(*r, part);
            const Color c = partColor(*r, part, mat);
            const Color glow = mat ? mat->glow : Color{0, 0, 0, 1};
            const bool unlit = mat && mat->shader == ShaderKind::Unlit;
            const size_t list = unlit ? (r->castShadows ? 1 : 0) : (r->castShadows ? 2 : 3);
            const Mat4 m = world * part.local;
            const glm::mat3 nm = normalMatrix(m);
            // The part's size in the world along its own axes, smallest first.
            const Vec3 unit = primitiveSize(part.primitive);
            std::array<float, 3> size = {glm::length(Vec3(m[0])) * unit.x, glm::length(Vec3(m[1])) * unit.y,
                                         glm::length(Vec3(m[2])) * unit.z};
            std::sort(size.begin(), size.end());
            const FacetGeometry& fine = facets[size_t(part.primitive)];
            const FacetGeometry& coarse = coarseFacets[size_t(part.primitive)];
            if (list == 3 && cutIntoTiles(fine, m, nm, c, glow, tileLo, tileHi)) continue;
            auto bake = [&](const FacetGeometry& f) {
                const uint32_t base = uint32_t(bakeVerts.size());
                for (const FacetVertex& v : f.vertices) {
                    const Vec3 p = Vec3(m * Vec4(v.x, v.y, v.z, 1));
                    Vec3 n = nm * Vec3(v.nx, v.ny, v.nz);
                    const float len = glm::length(n);
                    n = len > 1e-12f ? n / len : Vec3(0, 1, 0);
                    bakeVerts.push_back(BakedVertex{
                        {p.x, p.y, p.z}, {n.x, n.y, n.z}, {c.r, c.g, c.b, c.a}, {glow.r, glow.g, glow.b}});
                    lo = glm::min(lo, p), hi = glm::max(hi, p);
                }
                return base;
            };
            constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
            uint32_t fineBase = kNone, coarseBase = kNone;
            for (size_t k = 0; k < size_t(kLods); ++k) {
                if (k > 0 && size[1] < kLodLeaveOut * kLodPixel[k]) break; // a speck from here on
                const bool useCoarse =
                    k > 0 && !coarse.indices.empty() && size[2] * 0.5f < kLodCoarse * kLodPixel[k];
                uint32_t& base = useCoarse ? coarseBase : fineBase;
                const FacetGeometry& f = useCoarse ? coarse : fine;
                if (base == kNone) base = bake(f);
                for (uint16_t i : f.indices) bakeIndices[k][list].push_back(base + i);
            }
        }
    }
    std::vector<uint32_t>& all = bakeAll;
    all.clear();
    b.coreLo = lo, b.coreHi = hi;
    b.coreRadius = lo.x <= hi.x ? glm::length(hi - lo) * 0.5f : 0.0f;
    for (size_t k = 0; k < size_t(kLods); ++k) {
        Batch::Lod& l = b.lods[k];
        const auto& lists = bakeIndices[k];
        l.begin = GLsizei(all.size());
        all.insert(all.end(), lists[0].begin(), lists[0].end());
        l.castBegin = GLsizei(all.size());
        all.insert(all.end(), lists[1].begin(), lists[1].end());
        l.litBegin = GLsizei(all.size());
        all.insert(all.end(), lists[2].begin(), lists[2].end());
        l.castEnd = GLsizei(all.size());
        all.insert(all.end(), lists[3].begin(), lists[3].end());
        l.end = GLsizei(all.size());
    }
    // The tiles row by row, so that a row of them in view is one range of the index buffer.
    b.tiles.clear();
    tileKeys.clear();
    for (const auto& [key, list] : bakeTiles) tileKeys.push_back(key);
    std::sort(tileKeys.begin(), tileKeys.end());
    for (uint64_t key : tileKeys) {
        Batch::Tile t;
        t.first = GLsizei(all.size());
        t.lo = Vec3(std::numeric_limits<float>::max()), t.hi = Vec3(-std::numeric_limits<float>::max());
        for (uint32_t i : bakeTiles[key]) {
            all.push_back(i);
            const Vec3 p(bakeVerts[i].p[0], bakeVerts[i].p[1], bakeVerts[i].p[2]);
            t.lo = glm::min(t.lo, p), t.hi = glm::max(t.hi, p);
        }
        t.count = GLsizei(all.size()) - t.first;
        b.tiles.push_back(t);
    }
    if (!b.tiles.empty()) lo = glm::min(lo, tileLo), hi = glm::max(hi, tileHi);
    b.indices.assign(all.begin(), all.end());
    b.planes.resize(all.size() / 3);
    for (size_t t = 0; t < b.planes.size(); ++t) {
        // Flat shading: the last corner carries the face's normal, which agrees with its winding
        // (the cofactor matrix keeps that through mirrors too).
        const BakedVertex& v = bakeVerts[all[3 * t + 2]];
        const Vec3 n(v.n[0], v.n[1], v.n[2]), p(v.p[0], v.p[1], v.p[2]);
        b.planes[t] = Vec4(n, -glm::dot(n, p));
    }
    b.sphere = b.empty() ? Vec4(0, 0, 0, -1) : Vec4((lo + hi) * 0.5f, glm::length(hi - lo) * 0.5f + 1e-3f);
    b.lo = lo, b.hi = hi;
    if (b.empty()) return;
    if (!b.vao) {
        glGenVertexArrays(1, &b.vao);
        glGenBuffers(1, &b.vbo);
        glGenBuffers(1, &b.ibo);
        glBindVertexArray(b.vao);
        glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ibo);
        const GLsizei stride = sizeof(BakedVertex);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(12));
        glEnableVertexAttribArray(6);
        glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(24));
        glEnableVertexAttribArray(7);
        glVertexAttribPointer(7, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(40));
    } else {
        glBindVertexArray(b.vao);
    }
    gl::upload(GL_ARRAY_BUFFER, b.vbo, b.vboCapacity, bakeVerts.data(), bakeVerts.size() * sizeof(BakedVertex));
    gl::upload(GL_ELEMENT_ARRAY_BUFFER, b.ibo, b.iboCapacity, all.data(), all.size() * sizeof(uint32_t));
    glBindVertexArray(0);
}

// ---- drawing ---------------------------------------------------------------------------------

namespace {

// Loose parts a camera leaves out, as the static batches' detail levels do: those whose middle
// extent is under half a pixel where they stand (a car's wheels in the map camera), once a pixel
// there is at least as large as at the batches' first reduced level.
struct SpeckSize {
    float pixel = 0; // world size of a pixel at unit distance (everywhere when orthographic); 0: keep all
    bool orthographic = false;
    bool isSpeck(Primitive primitive, const Mat4& m, const Vec3& eye) const {
        const Vec3 d = Vec3(m[3]) - eye;
        const float at = orthographic ? pixel : std::sqrt(glm::dot(d, d)) * pixel;
        if (at < kLodPixel[1]) return false;
        const Vec3 unit = primitiveSize(primitive);
        std::array<float, 3> size = {glm::length(Vec3(m[0])) * unit.x, glm::length(Vec3(m[1])) * unit.y,
                                     glm::length(Vec3(m[2])) * unit.z};
        std::sort(size.begin(), size.end());
        return size[1] < kLodLeaveOut * at;
    }
};

// Pushes one instance per visible part of the loose (unmerged) renderers. `filter` sees a
// renderer index and returns whether to use it.
template <class Filter>
void collect(const std::vector<MeshRenderer*>& renderers, const std::vector<uint32_t>& loose,
             const std::vector<Mat4>& worlds, std::vector<Item>& items, std::vector<Instance>& unsorted,
             std::vector<uint32_t>& owners, std::vector<const Material*>& slots, bool shadowPass,
             const Vec3& eye, Filter&& filter, const SpeckSize& speck = SpeckSize{}) {
    items.clear();
    unsorted.clear();
    owners.clear();
    for (uint32_t i : loose) {
        if (!filter(i)) continue;
        MeshRenderer& r = *renderers[i];
        const Mat4& world = worlds[i];
        for (const MeshPart& part : r.mesh->parts) {
            const Material* mat = partMaterial(r, part);
            const Color c = partColor(r, part, mat);
            bool transparent = c.a < 0.999f;
            if (shadowPass && transparent) continue;
            uint64_t key = uint64_t(part.primitive);
            if (transparent) key |= kTransparentBit;
            if (mat && mat->shader == ShaderKind::Unlit) key |= kUnlitBit;
            if (!shadowPass && mat && mat->texture) {
                auto it = std::find(slots.begin(), slots.end(), mat);
                uint64_t slot = uint64_t(it - slots.begin()) + 1;
                if (it == slots.end()) slots.push_back(mat);
                key |= slot << 16;
            }
            Mat4 m = world * part.local;
            if (speck.pixel > 0 && speck.isSpeck(part.primitive, m, eye)) continue;
            Instance inst;
            std::memcpy(inst.m, glm::value_ptr(m), sizeof inst.m);
            inst.c[0] = c.r, inst.c[1] = c.g, inst.c[2] = c.b, inst.c[3] = c.a;
            const Color g = mat ? mat->glow : Color{0, 0, 0, 1};
            inst.g[0] = g.r, inst.g[1] = g.g, inst.g[2] = g.b, inst.g[3] = 0;
            Vec3 d = Vec3(m[3]) - eye;
            float depth = glm::dot(d, d);
            items.push_back(Item{key, transparent ? -depth : depth, uint32_t(unsorted.size())});
            unsorted.push_back(inst);
            owners.push_back(i);
        }
    }
    std::sort(items.begin(), items.end());
}

// Beyond this distance the fog has covered everything to within half a percent (exp(-9)).
float fogCullDistance(float density) {
    return density > 0 ? 3.0f / density : std::numeric_limits<float>::max();
}

} // namespace

void RenderModule::clearTarget() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width_, height_);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void RenderModule::resolveLight(FrameLight& out) const {
    out.look = RenderSettings::look();
    SunState& sun = out.sun;
    sun = SunState{};
    sun.dir = glm::normalize(Vec3(-0.35f, -0.8f, 0.5f));
    sun.color = Vec3(1.0f, 0.96f, 0.88f);
    bool haveSun = false;
    const auto& sky = out.look.sky->sky;
    out.lampStrength = std::clamp(sky.lamps, 0.0f, 4.0f);
    out.lamps.clear();
    for (Light* l : lights_) {
        if (l->type == LightType::Directional && !haveSun) {
            haveSun = true;
            sun.dir = l->transform().forward();
            sun.color = rgb(l->color) * l->intensity;
            sun.shadows = l->shadows;
        } else if (l->type == LightType::Ambient && !sun.ambientOverride) {
            sun.ambientOverride = true;
            sun.ambient = rgb(l->color) * l->intensity;
        } else if ((l->type == LightType::Point || l->type == LightType::Spot) && out.lampStrength > 0 &&
                   l->range > 0 && l->intensity > 0) {
            FrameLight::Lamp lamp;
            lamp.pos = l->transform().position();
            lamp.dir = l->transform().forward();
            lamp.color = rgb(l->color) * rgb(l->color) * (l->intensity * out.lampStrength);
            lamp.range = l->range;
            lamp.spot = l->type == LightType::Spot;
            const float half = glm::radians(std::clamp(l->spotAngle, 1.0f, 179.0f) * 0.5f);
            lamp.cosOuter = std::cos(half);
            lamp.rim = 1.0f / std::max(std::cos(half * 0.7f) - lamp.cosOuter, 1e-3f);
            out.lamps.push_back(lamp);
        }
    }
    sun.color *= out.look.sunTint;
    if (sky.hasSunAngles) {
        // Elevation above the horizon and heading from +Z: the light travels the other way.
        float el = glm::radians(sky.sunAngles.x), hd = glm::radians(sky.sunAngles.y);
        sun.dir = -Vec3(std::cos(el) * std::sin(hd), std::sin(el), std::cos(el) * std::cos(hd));
    }
    if (sun.ambientOverride) out.look.ambientSky = sun.ambient, out.look.ambientGround = sun.ambient * 0.75f;
}

void RenderModule::placeRenderers() {
    auto& g = *gpu_;
    g.worlds.resize(renderers_.size());
    g.spheres.resize(renderers_.size());
    g.loose.clear();
    for (size_t i = 0; i < renderers_.size(); ++i) {
        MeshRenderer& r = *renderers_[i];
        if (!r.mesh) {
            if (r.batch_ >= 0) g.unmerge(r);
            g.spheres[i] = Vec4(0, 0, 0, -1);
            continue;
        }
        const Mat4 w = r.transform().localToWorld();
        bool mergeable = false;
        const uint64_t look = lookOf(r, mergeable);
        const bool moved = std::memcmp(&w, &r.placed_, sizeof w) != 0 || look != r.look_;
        if (moved) {
            // Something that moves after it was merged waits twice as long next time, so an
            // object moving now and then does not rebuild its batch over and over.
            if (r.batch_ >= 0) g.unmerge(r), r.settle_ = std::clamp(r.settle_ * 2, kResettle, kMaxSettle);
            r.placed_ = w;
            r.look_ = look;
            r.still_ = 0;
        } else if (r.batch_ < 0 && mergeable && ++r.still_ >= r.settle_) {
            g.merge(r, Vec3(w[3]));
        }
        if (r.batch_ >= 0) continue;
        g.worlds[i] = w;
        Vec3 centre = (r.mesh->boundsMin + r.mesh->boundsMax) * 0.5f;
        float radius = glm::length(r.mesh->boundsMax - r.mesh->boundsMin) * 0.5f;
        float s = std::sqrt(std::max({glm::dot(Vec3(w[0]), Vec3(w[0])), glm::dot(Vec3(w[1]), Vec3(w[1])),
                                      glm::dot(Vec3(w[2]), Vec3(w[2]))}));
        g.spheres[i] = Vec4(Vec3(w * Vec4(centre, 1)), radius * s + 1e-3f);
        g.loose.push_back(uint32_t(i));
    }
    g.rebuilds = 0;
    for (Batch& b : g.batches)
        if (b.dirty) g.rebuild(b);
    stats_.batchRebuilds = g.rebuilds;
}

void RenderModule::orderCameras() {
    auto& g = *gpu_;
    // Cameras by depth; equal depths keep their enable order.
    g.order.assign(cameras_.begin(), cameras_.end());
    for (size_t i = 1; i < g.order.size(); ++i)
        for (size_t k = i; k > 0 && g.order[k - 1]->depth > g.order[k]->depth; --k)
            std::swap(g.order[k - 1], g.order[k]);
}

void RenderModule::renderShadows(const FrameLight& light, ShadowView& out) {
    auto& g = *gpu_;
    out = ShadowView{};
    // The shadow map follows the camera that covers most of the screen.
    Camera* shadowCam = nullptr;
    float bestArea = 0;
    for (Camera* c : g.order) {
        float a = c->rect.w * c->rect.h;
        if (a > bestArea + 1e-4f) bestArea = a, shadowCam = c;
    }
    if (shadowCam) stats_.eye = shadowCam->transform().position();
    const SunState& sun = light.sun;
    if (!light.look.shadows || !sun.shadows || !g.shadowFbo || !shadowCam || renderers_.empty()) return;
    out.on = true;

    // The shadowed square: around the first kShadowDistance units of the camera's view, a little
    // larger so that it can stay put while the camera moves on, and placed on a grid of 128
    // texels in the sun's view. It only moves in whole steps, so the static casters' map is
    // redrawn only then and the edges never crawl.
    Camera& c = *shadowCam;
    const float aspect = (c.rect.w * float(width_)) / std::max(c.rect.h * float(height_), 1.0f);
    Mat4 inv = glm::inverse(c.projectionMatrix(aspect, kShadowDistance) * c.viewMatrix());
    Vec3 corners[8];
    Vec3 centre(0);
    for (int k = 0; k < 8; ++k) {
        Vec4 p = inv * Vec4((k & 1) ? 1 : -1, (k & 2) ? 1 : -1, (k & 4) ? 1 : -1, 1);
        corners[k] = Vec3(p) / p.w;
        centre += corners[k] / 8.0f;
    }
    float radius = 0;
    for (auto& p : corners) radius = std::max(radius, glm::length(p - centre));
    radius = std::ceil(radius * 1.3f);
    const float back = 80.0f; // room behind the range for tall casters outside the view
    const Vec3 up = std::abs(sun.dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    const Vec3 side = glm::normalize(glm::cross(up, sun.dir)), top = glm::cross(sun.dir, side);
    const float step = 2.0f * radius / float(kShadowSize) * 128.0f;
    auto snap = [&](float v) { return std::round(v / step) * step; };
    centre = side * snap(glm::dot(centre, side)) + top * snap(glm::dot(centre, top)) +
             sun.dir * snap(glm::dot(centre, sun.dir));
    const Mat4 lv = glm::lookAtLH(centre - sun.dir * (radius + back), centre, up);
    const Mat4 lp = glm::orthoLH_NO(-radius, radius, -radius, radius, 0.1f, 2 * radius + back);
    out.matrix = lp * lv;
    const Frustum lf(out.matrix);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE); // thin planes and open ends cast too
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    glViewport(0, 0, kShadowSize, kShadowSize);

    if (!g.staticShadowValid || g.staticShadowRevision != g.batchRevision ||
        std::memcmp(&g.staticShadowMatrix, &out.matrix, sizeof out.matrix) != 0) {
        glBindFramebuffer(GL_FRAMEBUFFER, g.staticShadowFbo);
        glClear(GL_DEPTH_BUFFER_BIT);
        glUseProgram(g.bakedDepth.id);
        glUniformMatrix4fv(g.bakedDepth.viewProj, 1, GL_FALSE, glm::value_ptr(out.matrix));
        // The map's texels are all one size: one detail level for every batch.
        const int lod = lodFor(2.0f * radius / float(kShadowSize));
        for (const Batch& b : g.batches) {
            const Batch::Lod& l = b.lods[size_t(lod)];
            if (l.castEnd <= l.castBegin || !lf.boxVisible(b.lo, b.hi)) continue;
            glBindVertexArray(b.vao);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ibo);
            glDrawElements(GL_TRIANGLES, l.castEnd - l.castBegin, GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(size_t(l.castBegin) * sizeof(uint32_t)));
            ++stats_.drawCalls;
        }
        g.staticShadowMatrix = out.matrix;
        g.staticShadowRevision = g.batchRevision;
        g.staticShadowValid = true;
        g.shadowDirty = {0, 0, kShadowSize, kShadowSize};
        ++stats_.staticShadowRedraws;
    }

    collect(renderers_, g.loose, g.worlds, g.items, g.unsorted, g.owners, g.materialSlots, true,
            centre - sun.dir * (radius + back), [&](size_t i) {
                const Vec4& s = g.spheres[i];
                return s.w > 0 && renderers_[i]->castShadows && lf.sphereVisible(Vec3(s), s.w);
            });
    out.texture = g.staticShadowTex;
    if (!g.items.empty()) {
        // The moving casters over a copy of the static ones. Only the texels their bounding
        // spheres cover, and those the last frame's casters covered, are copied: the rest of the
        // frame's map already holds the static casters alone (the copy of the whole map was the
        // larger part of this step).
        std::array<int, 4> cover{kShadowSize, kShadowSize, 0, 0};
        const float texels = 0.5f * float(kShadowSize);
        for (uint32_t owner : g.owners) {
            const Vec4& s = g.spheres[owner];
            const Vec4 p = out.matrix * Vec4(Vec3(s), 1.0f);
            const float r = s.w / radius * texels + 2.0f; // and a little for the rounding
            const float x = (p.x + 1.0f) * texels, y = (p.y + 1.0f) * texels;
            cover[0] = std::min(cover[0], int(std::floor(x - r))),
            cover[1] = std::min(cover[1], int(std::floor(y - r)));
            cover[2] = std::max(cover[2], int(std::ceil(x + r))),
            cover[3] = std::max(cover[3], int(std::ceil(y + r)));
        }
        for (int& v : cover) v = std::clamp(v, 0, kShadowSize);
        const std::array<int, 4> copy{
            std::min(cover[0], g.shadowDirty[0]), std::min(cover[1], g.shadowDirty[1]),
            std::max(cover[2], g.shadowDirty[2]), std::max(cover[3], g.shadowDirty[3])};
        if (copy[2] > copy[0] && copy[3] > copy[1]) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, g.staticShadowFbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g.shadowFbo);
            glBlitFramebuffer(copy[0], copy[1], copy[2], copy[3], copy[0], copy[1], copy[2], copy[3],
                              GL_DEPTH_BUFFER_BIT, GL_NEAREST);
        }
        g.shadowDirty = cover;
        glBindFramebuffer(GL_FRAMEBUFFER, g.shadowFbo);
        // Nothing is drawn outside what was copied, so the rest stays the static map.
        glEnable(GL_SCISSOR_TEST);
        glScissor(cover[0], cover[1], std::max(cover[2] - cover[0], 0), std::max(cover[3] - cover[1], 0));
        g.sorted.resize(g.items.size());
        for (size_t k = 0; k < g.items.size(); ++k) g.sorted[k] = g.unsorted[g.items[k].index];
        gl::upload(GL_ARRAY_BUFFER, g.instanceVbo, g.instanceCapacity, g.sorted.data(),
                   g.sorted.size() * sizeof(Instance));
        glUseProgram(g.depth.id);
        glUniformMatrix4fv(g.depth.viewProj, 1, GL_FALSE, glm::value_ptr(out.matrix));
        for (size_t b = 0; b < g.items.size();) {
            size_t e = b;
            while (e < g.items.size() && (g.items[e].key & 0xff) == (g.items[b].key & 0xff)) ++e;
            GpuMesh& m = g.meshes[g.items[b].key & 0xff];
            glBindVertexArray(m.depthVao);
            g.bindInstances(b);
            glDrawElementsInstanced(GL_TRIANGLES, m.depthIndexCount, GL_UNSIGNED_SHORT, nullptr,
                                    GLsizei(e - b));
            ++stats_.drawCalls;
            b = e;
        }
        glDisable(GL_SCISSOR_TEST);
        out.texture = g.shadowTex;
        stats_.shadowCasters = int(g.items.size());
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void RenderModule::uploadDebugLines() {
    auto& g = *gpu_;
    g.lineVerts.clear();
    for (const Debug::Line& l : Debug::lines()) {
        const float v[14] = {l.a.x, l.a.y, l.a.z, l.color.r, l.color.g, l.color.b, l.color.a,
                             l.b.x, l.b.y, l.b.z, l.color.r, l.color.g, l.color.b, l.color.a};
        g.lineVerts.insert(g.lineVerts.end(), v, v + 14);
    }
    if (!g.lineVerts.empty())
        gl::upload(GL_ARRAY_BUFFER, g.lineVbo, g.lineCapacity, g.lineVerts.data(),
                   g.lineVerts.size() * sizeof(float));
}

void RenderModule::drawSky(const Mat4& vp, const Vec3& camPos, const Material& sky, const Vec3& sunDir) {
    auto& g = *gpu_;
    const auto& s = sky.sky;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glUseProgram(g.skyProgram);
    glUniformMatrix4fv(g.skyViewProj, 1, GL_FALSE, glm::value_ptr(vp));
    glUniform3fv(g.skyCamPos, 1, glm::value_ptr(camPos));
    glUniform3f(g.skyTop, s.top.r, s.top.g, s.top.b);
    glUniform3f(g.skyHorizon, s.horizon.r, s.horizon.g, s.horizon.b);
    glUniform3f(g.skyBottom, s.bottom.r, s.bottom.g, s.bottom.b);
    glUniform3f(g.skySun, s.sun.r * s.sun.a, s.sun.g * s.sun.a, s.sun.b * s.sun.a);
    glUniform3fv(g.skySunDir, 1, glm::value_ptr(sunDir));
    glBindVertexArray(g.domeVao);
    glDrawElements(GL_TRIANGLES, g.domeIndexCount, GL_UNSIGNED_SHORT, nullptr);
    ++stats_.drawCalls;

    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (s.stars > 0) {
        glEnable(GL_PROGRAM_POINT_SIZE);
        glUseProgram(g.starProgram);
        glUniformMatrix4fv(g.starViewProj, 1, GL_FALSE, glm::value_ptr(vp));
        glUniform3fv(g.starCamPos, 1, glm::value_ptr(camPos));
        glUniform1f(g.starStars, s.stars);
        glBindVertexArray(g.starVao);
        glDrawArrays(GL_POINTS, 0, g.starCount);
        ++stats_.drawCalls;
        glDisable(GL_PROGRAM_POINT_SIZE);
    }
    if (s.sun.a > 0.001f && s.sunSize > 0) {
        glUseProgram(g.sunProgram);
        glUniformMatrix4fv(g.sunViewProj, 1, GL_FALSE, glm::value_ptr(vp));
        glUniform3fv(g.sunCamPos, 1, glm::value_ptr(camPos));
        glUniform3fv(g.sunSunDir, 1, glm::value_ptr(sunDir));
        glUniform1f(g.sunSize, std::tan(glm::radians(std::min(s.sunSize, 30.0f))));
        glUniform3f(g.sunColor, s.sun.r, s.sun.g, s.sun.b);
        glBindVertexArray(g.emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats_.drawCalls;
    }
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
}

void RenderModule::setSceneUniforms(const Mat4& vp, const Vec3& camPos, const FrameLight& light,
                                    const ShadowView& shadow) {
    auto& g = *gpu_;
    const auto& look = light.look;
    // The lamps this camera can see, nearest first. Which of them a draw gets is worked out per
    // draw from what it holds (Gpu::useLamps).
    const Frustum view(vp);
    g.lampOrder.clear();
    for (size_t i = 0; i < light.lamps.size(); ++i) {
        const auto& l = light.lamps[i];
        if (view.sphereVisible(l.pos, l.range))
            g.lampOrder.emplace_back(glm::distance(l.pos, camPos) - l.range, int(i));
    }
    std::sort(g.lampOrder.begin(), g.lampOrder.end());
    g.viewLamps.clear();
    for (size_t i = 0; i < g.lampOrder.size() && i < size_t(kMaxViewLamps); ++i) {
        const auto& l = light.lamps[size_t(g.lampOrder[i].second)];
        Gpu::ViewLamp v;
        v.pos = l.pos;
        v.range = l.range;
        v.dir = l.dir;
        v.cosHalf = l.spot ? l.cosOuter : -2.0f;
        v.sinHalf = l.spot ? std::sqrt(std::max(1.0f - l.cosOuter * l.cosOuter, 0.0f)) : 1.0f;
        v.uPos = Vec4(l.pos, 1.0f / (l.range * l.range));
        v.uColor = l.color;
        v.uDir = l.spot ? Vec4(-l.dir * l.rim, l.cosOuter * l.rim) : Vec4(0, 0, 0, -1);
        g.viewLamps.push_back(v);
    }
    ++g.cameraSerial;
    g.rendererLamps.assign(g.viewLamps.empty() ? 0 : renderers_.size(), kUnknownLamps);
    // The variants this camera may use: the lamp-free one and those up to the lamps in view.
    const size_t variants = size_t(std::min(int(g.viewLamps.size()), kMaxLamps)) + 1;
    for (size_t v = 0; v < variants; ++v) {
        if (!g.haveVariant(v)) continue;
        for (MeshProgram* mp : {&g.mesh[v], &g.texturedMesh[v], &g.bakedMesh[v]}) {
            glUseProgram(mp->id);
            glUniformMatrix4fv(mp->viewProj, 1, GL_FALSE, glm::value_ptr(vp));
            glUniformMatrix4fv(mp->shadowMatrix, 1, GL_FALSE, glm::value_ptr(shadow.matrix));
            glUniform3fv(mp->camPos, 1, glm::value_ptr(camPos));
            glUniform3fv(mp->sunDir, 1, glm::value_ptr(light.sun.dir));
            glUniform3fv(mp->sunColor, 1, glm::value_ptr(light.sun.color));
            glUniform3fv(mp->ambSky, 1, glm::value_ptr(look.ambientSky));
            glUniform3fv(mp->ambGround, 1, glm::value_ptr(look.ambientGround));
            glUniform3fv(mp->fogColor, 1, glm::value_ptr(look.fogColor));
            glUniform1f(mp->fogDensity, look.fogDensity);
            glUniform1i(mp->tex, 0);
            glUniform1i(mp->shadowMap, 1);
            glUniform1i(mp->shadows, shadow.on ? 1 : 0);
            glUniform1f(mp->shadowTexel, 1.0f / float(kShadowSize));
            glUniform1f(mp->shadowFade, 0.85f);
            glUniform1i(mp->lit, 1);
            glUniform1f(mp->glow, light.lampStrength);
        }
    }
    g.bound = nullptr;
    g.boundLit = 1;
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadow.texture ? shadow.texture : g.whiteTex);
    glActiveTexture(GL_TEXTURE0);
}

uint64_t RenderModule::Gpu::lampsReaching(const Vec3& centre, float radius, const Vec3& lo,
                                          const Vec3& hi) const {
    uint64_t mask = 0;
    for (size_t k = 0; k < viewLamps.size(); ++k) {
        const ViewLamp& l = viewLamps[k];
        // Beyond the range a lamp adds nothing.
        const Vec3 near = glm::clamp(l.pos, lo, hi);
        const Vec3 to = near - l.pos;
        if (glm::dot(to, to) >= l.range * l.range) continue;
        // A spot lights only inside its cone: test the bounding sphere against it (a cone moved
        // back along its axis by the sphere's radius takes in every sphere that meets it).
        if (l.cosHalf > 0.01f) {
            const float r = radius * 1.001f + 1e-3f;
            Vec3 d = centre - (l.pos - l.dir * (r / l.sinHalf));
            float e = glm::dot(l.dir, d), d2 = glm::dot(d, d);
            if (e <= 0 || e * e < d2 * l.cosHalf * l.cosHalf) continue;
            // In the moved cone; near the apex only a sphere around the apex itself is in.
            d = centre - l.pos;
            e = -glm::dot(l.dir, d), d2 = glm::dot(d, d);
            if (e > 0 && e * e >= d2 * l.sinHalf * l.sinHalf && d2 > r * r) continue;
        }
        mask |= 1ull << k;
    }
    return mask;
}

MeshProgram& RenderModule::Gpu::useLamps(std::array<MeshProgram, kLampVariants>& family, uint64_t mask,
                                         bool lit) {
    std::array<int, kMaxLamps> pick{};
    int n = 0;
    uint64_t chosen = 0;
    // The nearest ones first: the view's lamps are in that order.
    for (uint64_t m = lit ? mask : 0; m && n < kMaxLamps; m &= m - 1) {
        const int k = __builtin_ctzll(m);
        pick[size_t(n++)] = k;
        chosen |= 1ull << k;
    }
    const size_t v = variantState[size_t(n)] > 0 ? size_t(n) : 0;
    MeshProgram& mp = family[v];
    if (&mp != bound) {
        glUseProgram(mp.id);
        bound = &mp;
        boundLit = -1;
    }
    if (v > 0 && (mp.lampCamera != cameraSerial || mp.lampSet != chosen)) {
        const int count = n;
        for (int i = 0; i < count; ++i) {
            const ViewLamp& l = viewLamps[size_t(pick[size_t(i)])];
            lampPos[size_t(i)] = l.uPos, lampColor[size_t(i)] = l.uColor, lampDir[size_t(i)] = l.uDir;
        }
        glUniform4fv(mp.lampPos, count, glm::value_ptr(lampPos[0]));
        glUniform3fv(mp.lampColor, count, glm::value_ptr(lampColor[0]));
        glUniform4fv(mp.lampDir, count, glm::value_ptr(lampDir[0]));
        mp.lampCamera = cameraSerial;
        mp.lampSet = chosen;
    }
    if (v > 0) ++lampDraws, lampsGiven += n;
    return mp;
}

void RenderModule::drawBatches(const Mat4& viewProj) {
    auto& g = *gpu_;
    if (g.visibleBatches.empty()) return;
    g.bound = nullptr;
    const Frustum view(viewProj);
    auto lampsOn = [&](const Vec3& lo, const Vec3& hi) {
        return g.viewLamps.empty() ? 0 : g.lampsReaching((lo + hi) * 0.5f, glm::length(hi - lo) * 0.5f, lo, hi);
    };
    auto draw = [&](const Batch& b, uint64_t lamps, int lit, GLsizei first, GLsizei count, GLuint ibo) {
        const MeshProgram& mp = g.useLamps(g.bakedMesh, lamps, lit != 0);
        if (g.boundLit != lit) glUniform1i(mp.lit, g.boundLit = lit);
        glBindVertexArray(b.vao);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(size_t(first) * sizeof(uint32_t)));
        ++stats_.drawCalls;
        stats_.triangles += count / 3;
    };
    // Lit parts first, each batch with the lamps that reach its box, then its tiles in view, a
    // row of neighbours with the same lamps in one draw; then the unlit parts, which no lamp
    // lights.
    for (int lit : {1, 0}) {
        int drawn = 0;
        for (const Gpu::VisibleBatch& v : g.visibleBatches) {
            if (lit && ++drawn % kFlushEvery == 0) glFlush();
            const Batch& b = g.batches[size_t(v.index)];
            const Batch::Lod& l = b.lods[size_t(v.lod)];
            GLsizei first = lit ? l.litBegin : l.begin, count = lit ? l.end - l.litBegin : l.litBegin - l.begin;
            if (v.culled) first = lit ? v.litFirst : v.unlitFirst, count = lit ? v.litCount : v.unlitCount;
            if (count > 0)
                draw(b, lit ? lampsOn(b.coreLo, b.coreHi) : 0, lit, first, count,
                     v.culled ? g.facingIbo : b.ibo);
            if (!lit) continue;
            GLsizei runFirst = 0, runEnd = 0;
            uint64_t runLamps = 0;
            for (const Batch::Tile& t : b.tiles) {
                // Tiles under the fog still draw: the fog's colour, not the sky below the horizon.
                if (!view.boxVisible(t.lo, t.hi)) continue;
                const uint64_t lamps = lampsOn(t.lo, t.hi);
                if (runEnd > runFirst && (t.first != runEnd || lamps != runLamps)) {
                    draw(b, runLamps, 1, runFirst, runEnd - runFirst, b.ibo);
                    runFirst = runEnd;
                }
                if (runEnd == runFirst) runFirst = t.first, runLamps = lamps;
                runEnd = t.first + t.count;
            }
            if (runEnd > runFirst) draw(b, runLamps, 1, runFirst, runEnd - runFirst, b.ibo);
        }
    }
}

void RenderModule::drawMeshes(size_t begin, size_t end) {
    if (begin >= end) return;
    auto& g = *gpu_;
    g.bound = nullptr;
    MeshProgram* current = nullptr;
    int lastSlot = -1;
    for (size_t b = begin; b < end;) {
        const uint64_t key = g.items[b].key;
        size_t e = b;
        while (e < end && g.items[e].key == key) ++e;
        int slot = int((key >> 16) & 0xffff);
        const int lit = (key & kUnlitBit) ? 0 : 1;
        // The lamps that reach any of the parts this draw holds.
        uint64_t lamps = 0;
        if (lit && !g.viewLamps.empty())
            for (size_t k = b; k < e; ++k) {
                const uint32_t owner = g.owners[g.items[k].index];
                uint64_t& known = g.rendererLamps[owner];
                if (known == kUnknownLamps) {
                    const Vec4& sp = g.spheres[owner];
                    known = g.lampsReaching(Vec3(sp), sp.w, Vec3(sp) - sp.w, Vec3(sp) + sp.w);
                }
                lamps |= known;
            }
        MeshProgram* mp = &g.useLamps(slot ? g.texturedMesh : g.mesh, lamps, lit != 0);
        if (mp != current) {
            current = mp;
            lastSlot = -1;
        }
        if (g.boundLit != lit) glUniform1i(mp->lit, g.boundLit = lit);
        if (slot && slot != lastSlot) {
            const Material* mat = g.materialSlots[size_t(slot - 1)];
            glBindTexture(GL_TEXTURE_2D, g.textureFor(mat->texture.get()));
            glUniform2f(mp->uvScale, mat->textureScale.x, mat->textureScale.y);
        }
        lastSlot = slot;
        GpuMesh& m = g.meshes[key & 0xff];
        glBindVertexArray(m.vao);
        g.bindInstances(b);
        glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_SHORT, nullptr, GLsizei(e - b));
        ++stats_.drawCalls;
        stats_.instances += int(e - b);
        stats_.triangles += int(e - b) * m.indexCount / 3;
        b = e;
    }
}

void RenderModule::drawCamera(Camera& c, const FrameLight& light, const ShadowView& shadow) {
    auto& g = *gpu_;
    const int W = width_, H = height_;
    int x0 = int(std::lround(std::clamp(c.rect.x, 0.0f, 1.0f) * float(W)));
    int y0 = int(std::lround(std::clamp(c.rect.y, 0.0f, 1.0f) * float(H)));
    int x1 = int(std::lround(std::clamp(c.rect.x + c.rect.w, 0.0f, 1.0f) * float(W)));
    int y1 = int(std::lround(std::clamp(c.rect.y + c.rect.h, 0.0f, 1.0f) * float(H)));
    if (x1 <= x0 || y1 <= y0) return;
    ++stats_.cameras;
    glViewport(x0, y0, x1 - x0, y1 - y0);
    glScissor(x0, y0, x1 - x0, y1 - y0);
    glEnable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    const float aspect = float(x1 - x0) / float(y1 - y0);
    const Mat4 vp = c.projectionMatrix(aspect) * c.viewMatrix();
    const Vec3 camPos = c.transform().position();

    switch (c.clearFlags) {
    case CameraClear::Skybox:
    case CameraClear::DepthOnly: glClear(GL_DEPTH_BUFFER_BIT); break;
    case CameraClear::SolidColor:
        glClearColor(c.backgroundColor.r, c.backgroundColor.g, c.backgroundColor.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        break;
    case CameraClear::Nothing: break;
    }

    // What this camera sees: batches and loose renderers inside its view, on its layers, and
    // nearer than the fog hides everything.
    const Frustum f(vp);
    const unsigned mask = unsigned(c.cullingMask);
    const float fogFar = fogCullDistance(light.look.fogDensity);
    auto seen = [&](const Vec4& s, int layer) {
        if (s.w <= 0) return false;
        if (layer >= 0 && layer < 32 && !(mask & (1u << unsigned(layer)))) return false;
        if (glm::distance(Vec3(s), camPos) - s.w > fogFar) return false;
        return f.sphereVisible(Vec3(s), s.w);
    };
    // The size of a pixel in world units: at unit distance, or everywhere for an orthographic view.
    const float pixel =
        (c.orthographic ? 2.0f * c.orthographicSize
                        : 2.0f * std::tan(glm::radians(std::clamp(c.fieldOfView, 1.0f, 179.0f)) * 0.5f)) /
        float(y1 - y0);
    g.visibleBatches.clear();
    for (size_t i = 0; i < g.batches.size(); ++i) {
        const Batch& b = g.batches[i];
        if (b.empty() || !seen(b.sphere, b.layer) || !f.boxVisible(b.lo, b.hi)) continue;
        const float d = glm::distance(Vec3(b.sphere), camPos) - b.sphere.w;
        // The detail level by what is not cut into tiles: the tiles are the same at every level,
        // and a square holding the ground would otherwise be drawn in full detail from anywhere.
        const float dc = glm::distance((b.coreLo + b.coreHi) * 0.5f, camPos) - b.coreRadius;
        const int lod = lodFor(c.orthographic ? pixel : std::max(dc, 0.0f) * pixel);
        g.visibleBatches.push_back({d, int(i), lod});
        if (lod > 0) ++stats_.coarseBatches;
    }
    std::sort(g.visibleBatches.begin(), g.visibleBatches.end());
    stats_.batches += int(g.visibleBatches.size());
    // A perspective view sees a face from behind when it stands behind the face's plane: the GL
    // would cull it, but on the software rasteriser only after shading its corners and setting
    // it up on this thread. So the batches' faces turned away are left out here, by a margin
    // that keeps every face the camera stands near the plane of (the GL decides those).
    if (!c.orthographic && g.facingIbo) {
        g.facing.clear();
        const Vec4 eye(camPos, 1.0f);
        constexpr float kBehind = -0.01f;
        auto keep = [&](const Batch& b, GLsizei begin, GLsizei end, GLsizei& first, GLsizei& count) {
            first = GLsizei(g.facing.size());
            const uint32_t* idx = b.indices.data();
            const Vec4* planes = b.planes.data();
            for (GLsizei i = begin; i < end; i += 3)
                if (glm::dot(planes[size_t(i) / 3], eye) > kBehind)
                    g.facing.insert(g.facing.end(), idx + i, idx + i + 3);
            count = GLsizei(g.facing.size()) - first;
            stats_.backFaces += (end - begin - count) / 3;
        };
        for (Gpu::VisibleBatch& v : g.visibleBatches) {
            const Batch& b = g.batches[size_t(v.index)];
            const Batch::Lod& l = b.lods[size_t(v.lod)];
            keep(b, l.begin, l.litBegin, v.unlitFirst, v.unlitCount);
            keep(b, l.litBegin, l.end, v.litFirst, v.litCount);
            v.culled = true;
        }
        glBindVertexArray(0); // the element buffer binding belongs to the bound vertex array
        if (!g.facing.empty())
            gl::upload(GL_ELEMENT_ARRAY_BUFFER, g.facingIbo, g.facingCapacity, g.facing.data(),
                       g.facing.size() * sizeof(uint32_t));
    }
    g.materialSlots.clear();
    collect(
        renderers_, g.loose, g.worlds, g.items, g.unsorted, g.owners, g.materialSlots, false, camPos,
        [&](size_t i) { return seen(g.spheres[i], renderers_[i]->object().layer()); },
        SpeckSize{pixel, c.orthographic});
    g.sorted.resize(g.items.size());
    for (size_t k = 0; k < g.items.size(); ++k) g.sorted[k] = g.unsorted[g.items[k].index];
    gl::upload(GL_ARRAY_BUFFER, g.instanceVbo, g.instanceCapacity, g.sorted.data(),
               g.sorted.size() * sizeof(Instance));
    size_t firstTransparent = 0;
    while (firstTransparent < g.items.size() && !(g.items[firstTransparent].key & kTransparentBit))
        ++firstTransparent;

    setSceneUniforms(vp, camPos, light, shadow);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW); // outward faces wind clockwise on screen in this left-handed view
    glDisable(GL_BLEND);
    drawBatches(vp);
    drawMeshes(0, firstTransparent);
    // The sky after the opaque parts: it shades only the pixels nothing covered.
    if (c.clearFlags == CameraClear::Skybox) drawSky(vp, camPos, *light.look.sky, light.sun.dir);
    if (firstTransparent < g.items.size()) {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        drawMeshes(firstTransparent, g.items.size());
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
    g.materialSlots.clear();

    // Debug lines live on the Default layer, like everything a camera may leave out.
    if (!g.lineVerts.empty() && (mask & 1u)) {
        glUseProgram(g.lineProgram);
        glUniformMatrix4fv(g.lineViewProj, 1, GL_FALSE, glm::value_ptr(vp));
        glBindVertexArray(g.lineVao);
        glDrawArrays(GL_LINES, 0, GLsizei(g.lineVerts.size() / 7));
        ++stats_.drawCalls;
    }
}

// One frame: the scene's light, where every renderer stands (merging what keeps still), the
// shadow map, then each camera by depth into its viewport, then the UI.
void RenderModule::render() {
    stats_ = Stats{};
    if (!gpu_) return;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    Clock::time_point mark = start;
    auto phase = [&](double& into) {
        const Clock::time_point now = Clock::now();
        into += std::chrono::duration<double, std::milli>(now - mark).count();
        mark = now;
    };
    auto& g = *gpu_;
    g.lampDraws = g.lampsGiven = 0;
    clearTarget();
    FrameLight& light = *frameLight_;
    resolveLight(light);
    placeRenderers();
    orderCameras();
    phase(stats_.placeMs);
    ShadowView shadow;
    renderShadows(light, shadow);
    uploadDebugLines();
    phase(stats_.shadowMs);
    for (Camera* cam : g.order) {
        drawCamera(*cam, light, shadow);
        // Each camera's view goes to the GPU as soon as it is submitted. A software rasteriser
        // starts on its pixels then, while this thread submits the next camera and the UI,
        // instead of after all of them at the swap.
        glFlush();
        phase(stats_.camerasMs);
    }
    Debug::clearLines();
    glBindVertexArray(0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glViewport(0, 0, width_, height_);
    if (overlay_) overlay_->draw(width_, height_, stats_);
    phase(stats_.uiMs);
    stats_.submitMs = std::chrono::duration<double, std::milli>(mark - start).count();
    stats_.lampDraws = g.lampDraws;
    stats_.lamps = g.lampsGiven;
    flushCaptures();
}

// ---- capture ---------------------------------------------------------------------------------

bool RenderModule::readFrame(RgbaImage& out) {
    if (!gpu_) return false;
    out.width = width_;
    out.height = height_;
    out.pixels.resize(size_t(width_) * size_t(height_) * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, out.pixels.data());
    if (gl::checkErrors("readFrame")) return false;
    // GL's rows run bottom to top; files run top to bottom. The screen is opaque.
    const size_t row = size_t(width_) * 4;
    std::vector<uint8_t> tmp(row);
    for (int y = 0; y < height_ / 2; ++y) {
        uint8_t* a = &out.pixels[size_t(y) * row];
        uint8_t* b = &out.pixels[size_t(height_ - 1 - y) * row];
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    for (size_t i = 3; i < out.pixels.size(); i += 4) out.pixels[i] = 255;
    return true;
}

bool RenderModule::writeFrame(const std::string& path) {
    RgbaImage img;
    if (!readFrame(img)) {
        logError("screenshot {} failed: could not read the frame", path);
        return false;
    }
    std::string err;
    if (!writePng(path, img, err)) {
        logError("screenshot {} failed: {}", path, err);
        return false;
    }
    logInfo("screenshot saved to {}", path);
    return true;
}

bool RenderModule::requestCapture(const std::string& path) {
    if (!gpu_) {
        logError("screen capture to {} skipped: no window is drawing (headless)", path);
        return false;
    }
    captures_.push_back(path);
    return true;
}

void RenderModule::flushCaptures() {
    if (captures_.empty()) return;
    auto list = std::move(captures_);
    captures_.clear();
    for (auto& p : list) writeFrame(p);
}

} // namespace ws
