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
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace ws {

namespace {

constexpr int kShadowSize = 1024;
constexpr float kShadowDistance = 60.0f;

struct Instance {
    float m[16];
    float c[4];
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

struct MeshProgram {
    GLuint id = 0;
    GLint viewProj, shadowMatrix, uvScale, camPos, sunDir, sunColor, ambSky, ambGround, fogColor, fogDensity,
        lit, tex, shadows, shadowMap, shadowTexel, shadowFade;

    bool build(bool textured, std::string& error) {
        std::string head = std::string("#version 330 core\n") + (textured ? "#define TEXTURED\n" : "");
        id = gl::buildProgram(textured ? "textured mesh" : "mesh", (head + shaders::kMeshVertex).c_str(),
                              (head + shaders::kMeshFragment).c_str(), error);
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
        return true;
    }
};

struct Frustum {
    std::array<Vec4, 6> planes;
    explicit Frustum(const Mat4& m) {
        auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
        planes = {row(3) + row(0), row(3) - row(0), row(3) + row(1),
                  row(3) - row(1), row(3) + row(2), row(3) - row(2)};
        for (auto& p : planes)
            p /= glm::length(Vec3(p));
    }
    bool sphereVisible(const Vec3& c, float r) const {
        for (auto& p : planes)
            if (glm::dot(Vec3(p), c) + p.w < -r) return false;
        return true;
    }
};

Vec3 rgb(const Color& c) {
    return {c.r, c.g, c.b};
}

} // namespace

struct RenderModule::Gpu {
    MeshProgram mesh{}, texturedMesh{};
    GLuint depthProgram = 0, skyProgram = 0, sunProgram = 0, starProgram = 0, lineProgram = 0;
    GLint depthViewProj = -1;
    GLint skyViewProj, skyCamPos, skyTop, skyHorizon, skyBottom, skySun, skySunDir;
    GLint sunViewProj, sunCamPos, sunSunDir, sunSize, sunColor;
    GLint starViewProj, starCamPos, starStars;
    GLuint domeVao = 0, domeVbo = 0, domeIbo = 0, starVao = 0, starVbo = 0;
    GLsizei domeIndexCount = 0, starCount = 0;
    GLint lineViewProj = -1;
    std::array<GpuMesh, size_t(Primitive::Count)> meshes{};
    GLuint instanceVbo = 0;
    size_t instanceCapacity = 0;
    GLuint emptyVao = 0;
    GLuint lineVao = 0, lineVbo = 0;
    size_t lineCapacity = 0;
    GLuint shadowFbo = 0, shadowTex = 0;
    GLuint whiteTex = 0;
    struct TexEntry {
        GLuint id = 0;
        unsigned revision = 0;
    };
    std::unordered_map<const Texture*, TexEntry> textures;

    // Per-frame scratch, kept to avoid allocating in the frame loop.
    std::vector<Mat4> worlds;
    std::vector<Vec4> spheres; // world bounding sphere per renderer (xyz centre, w radius)
    std::vector<Item> items;
    std::vector<Instance> unsorted;
    std::vector<Instance> sorted;
    std::vector<const Material*> materialSlots;
    std::vector<Camera*> order;
    std::vector<float> lineVerts;

    GLuint textureFor(const Texture* t) {
        if (!t || t->image.empty()) return whiteTex;
        auto& e = textures[t];
        if (e.id && e.revision == t->revision) return e.id;
        if (!e.id) glGenTextures(1, &e.id);
        glBindTexture(GL_TEXTURE_2D, e.id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->image.width, t->image.height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, t->image.pixels.data());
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
    }
};

RenderModule::RenderModule() = default;

RenderModule::~RenderModule() {
    releaseGpu();
}

bool RenderModule::gpuReady() const {
    return gpu_ != nullptr;
}

void RenderModule::setTargetSize(int w, int h) {
    width_ = std::max(w, 1);
    height_ = std::max(h, 1);
}

bool RenderModule::initGpu(std::string& error) {
    if (gpu_) return true;
    auto g = std::make_unique<Gpu>();
    bool meshOk = g->mesh.build(false, error) && g->texturedMesh.build(true, error);
    g->depthProgram = gl::buildProgram("depth", shaders::kDepthVertex, shaders::kDepthFragment, error);
    g->skyProgram = gl::buildProgram("sky", shaders::kSkyVertex, shaders::kSkyFragment, error);
    g->sunProgram = gl::buildProgram("sun", shaders::kSunVertex, shaders::kSunFragment, error);
    g->starProgram = gl::buildProgram("stars", shaders::kStarVertex, shaders::kStarFragment, error);
    g->lineProgram = gl::buildProgram("lines", shaders::kLineVertex, shaders::kLineFragment, error);
    if (!meshOk || !g->depthProgram || !g->skyProgram || !g->sunProgram || !g->starProgram || !g->lineProgram)
        return false;
    g->depthViewProj = gl::uniform(g->depthProgram, "uViewProj");
    GLuint s = g->skyProgram;
    g->skyViewProj = gl::uniform(s, "uViewProj");
    g->skyCamPos = gl::uniform(s, "uCamPos");
    g->skyTop = gl::uniform(s, "uTop");
    g->skyHorizon = gl::uniform(s, "uHorizon");
    g->skyBottom = gl::uniform(s, "uBottom");
    g->skySun = gl::uniform(s, "uSun");
    g->skySunDir = gl::uniform(s, "uSunDir");
    s = g->sunProgram;
    g->sunViewProj = gl::uniform(s, "uViewProj");
    g->sunCamPos = gl::uniform(s, "uCamPos");
    g->sunSunDir = gl::uniform(s, "uSunDir");
    g->sunSize = gl::uniform(s, "uSize");
    g->sunColor = gl::uniform(s, "uSun");
    s = g->starProgram;
    g->starViewProj = gl::uniform(s, "uViewProj");
    g->starCamPos = gl::uniform(s, "uCamPos");
    g->starStars = gl::uniform(s, "uStars");

    {
        // The dome: rings closer together near the horizon, where the gradient turns fastest.
        const float rings[] = {-90, -45, -20, -8, -2, 0, 1.5f, 4, 8, 14, 22, 32, 45, 60, 75, 90};
        const int segments = 32, ringCount = int(std::size(rings));
        std::vector<float> verts;
        std::vector<uint16_t> idx;
        for (int r = 0; r < ringCount; ++r)
            for (int k = 0; k <= segments; ++k) {
                float el = glm::radians(rings[r]), az = 2.0f * float(M_PI) * float(k) / float(segments);
                verts.insert(verts.end(),
                             {std::cos(el) * std::sin(az), std::sin(el), std::cos(el) * std::cos(az)});
            }
        for (int r = 0; r + 1 < ringCount; ++r)
            for (int k = 0; k < segments; ++k) {
                uint16_t a = uint16_t(r * (segments + 1) + k), b = uint16_t(a + segments + 1);
                idx.insert(idx.end(), {a, b, uint16_t(a + 1), uint16_t(a + 1), b, uint16_t(b + 1)});
            }
        glGenVertexArrays(1, &g->domeVao);
        glBindVertexArray(g->domeVao);
        glGenBuffers(1, &g->domeVbo);
        glBindBuffer(GL_ARRAY_BUFFER, g->domeVbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(float)), verts.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
        glGenBuffers(1, &g->domeIbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g->domeIbo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(uint16_t)), idx.data(),
                     GL_STATIC_DRAW);
        g->domeIndexCount = GLsizei(idx.size());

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
        glGenVertexArrays(1, &g->starVao);
        glBindVertexArray(g->starVao);
        glGenBuffers(1, &g->starVbo);
        glBindBuffer(GL_ARRAY_BUFFER, g->starVbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(stars.size() * sizeof(float)), stars.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
        g->starCount = GLsizei(stars.size() / 4);
        glBindVertexArray(0);
    }
    g->lineViewProj = gl::uniform(g->lineProgram, "uViewProj");

    glGenBuffers(1, &g->instanceVbo);
    auto instanceAttribs = [&] {
        glBindBuffer(GL_ARRAY_BUFFER, g->instanceVbo);
        for (GLuint a = 2; a <= 6; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
    };
    for (size_t i = 0; i < g->meshes.size(); ++i) {
        MeshGeometry geo = buildPrimitive(Primitive(i));
        FacetGeometry facets = facetsOf(geo);
        GpuMesh& m = g->meshes[i];
        glGenVertexArrays(1, &m.vao);
        glBindVertexArray(m.vao);
        glGenBuffers(1, &m.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(facets.vertices.size() * sizeof(FacetVertex)),
                     facets.vertices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(FacetVertex), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(FacetVertex),
                              reinterpret_cast<const void*>(12));
        glGenBuffers(1, &m.ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(facets.indices.size() * sizeof(uint16_t)),
                     facets.indices.data(), GL_STATIC_DRAW);
        m.indexCount = GLsizei(facets.indices.size());
        instanceAttribs();

        glGenVertexArrays(1, &m.depthVao);
        glBindVertexArray(m.depthVao);
        glGenBuffers(1, &m.depthVbo);
        glBindBuffer(GL_ARRAY_BUFFER, m.depthVbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(geo.vertices.size() * sizeof(MeshVertex)),
                     geo.vertices.data(), GL_STATIC_DRAW);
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
    glGenVertexArrays(1, &g->emptyVao);

    glGenVertexArrays(1, &g->lineVao);
    glBindVertexArray(g->lineVao);
    glGenBuffers(1, &g->lineVbo);
    glBindBuffer(GL_ARRAY_BUFFER, g->lineVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 7 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 7 * sizeof(float), reinterpret_cast<const void*>(12));
    glBindVertexArray(0);

    glGenTextures(1, &g->shadowTex);
    glBindTexture(GL_TEXTURE_2D, g->shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT,
                 GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &g->shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, g->shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, g->shadowTex, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        logError("render: shadow framebuffer incomplete; shadows off");
        glDeleteFramebuffers(1, &g->shadowFbo);
        g->shadowFbo = 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &g->whiteTex);
    glBindTexture(GL_TEXTURE_2D, g->whiteTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    g->items.reserve(4096);
    g->unsorted.reserve(4096);
    g->sorted.reserve(4096);
    g->lineVerts.reserve(4096 * 14);
    if (gl::checkErrors("render setup")) return error = "GL errors while setting up the renderer", false;
    gpu_ = std::move(g);

    if (!overlay_) overlay_ = std::make_unique<UiRenderer>();
    Screen::setCaptureHandler([this](const std::string& path) { return requestCapture(path); });
    Debug::setCollecting(true);
    if (Settings::get().has("debug.lines")) Debug::setLinesEnabled(Settings::get().getBool("debug.lines"));
    return true;
}

void RenderModule::releaseGpu() {
    if (!gpu_) return;
    if (overlay_) overlay_->releaseGpu();
    auto& g = *gpu_;
    for (auto& m : g.meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
        glDeleteVertexArrays(1, &m.depthVao);
        glDeleteBuffers(1, &m.depthVbo);
        glDeleteBuffers(1, &m.depthIbo);
    }
    for (auto& [t, e] : g.textures)
        glDeleteTextures(1, &e.id);
    glDeleteBuffers(1, &g.instanceVbo);
    glDeleteVertexArrays(1, &g.emptyVao);
    glDeleteVertexArrays(1, &g.lineVao);
    glDeleteBuffers(1, &g.lineVbo);
    if (g.shadowFbo) glDeleteFramebuffers(1, &g.shadowFbo);
    glDeleteTextures(1, &g.shadowTex);
    glDeleteTextures(1, &g.whiteTex);
    glDeleteProgram(g.mesh.id);
    glDeleteProgram(g.texturedMesh.id);
    glDeleteProgram(g.depthProgram);
    glDeleteProgram(g.skyProgram);
    glDeleteProgram(g.sunProgram);
    glDeleteProgram(g.starProgram);
    glDeleteVertexArrays(1, &g.domeVao);
    glDeleteBuffers(1, &g.domeVbo);
    glDeleteBuffers(1, &g.domeIbo);
    glDeleteVertexArrays(1, &g.starVao);
    glDeleteBuffers(1, &g.starVbo);
    glDeleteProgram(g.lineProgram);
    gpu_.reset();
    Screen::setCaptureHandler(nullptr);
    Debug::setCollecting(false);
}

void RenderModule::setOverlay(std::unique_ptr<Overlay> overlay) {
    if (overlay_ && gpu_) overlay_->releaseGpu();
    overlay_ = std::move(overlay);
}

// ---- registration ----------------------------------------------------------------------------

template <class T> void RenderModule::addTo(std::vector<T*>& list, T& item) {
    if (item.slot_ >= 0) return;
    item.slot_ = int(list.size());
    list.push_back(&item);
}

template <class T> void RenderModule::removeFrom(std::vector<T*>& list, T& item) {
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
        for (size_t k = size_t(i); k < list.size(); ++k)
            list[k]->slot_ = int(k);
    }
    item.slot_ = -1;
}

void RenderModule::add(Camera& c) {
    addTo(cameras_, c);
}
void RenderModule::remove(Camera& c) {
    removeFrom(cameras_, c);
}
void RenderModule::add(MeshRenderer& r) {
    addTo(renderers_, r);
}
void RenderModule::remove(MeshRenderer& r) {
    removeFrom(renderers_, r);
}
void RenderModule::add(Light& l) {
    addTo(lights_, l);
}
void RenderModule::remove(Light& l) {
    removeFrom(lights_, l);
}

// ---- drawing ---------------------------------------------------------------------------------

namespace {

// Pushes one instance per visible part. `filter` sees a renderer index and returns whether to use it.
template <class Filter>
void collect(RenderModule::Stats& stats, const std::vector<MeshRenderer*>& renderers,
             std::vector<Mat4>& worlds, std::vector<Item>& items, std::vector<Instance>& unsorted,
             std::vector<const Material*>& slots, bool shadowPass, const Vec3& eye, Filter&& filter) {
    (void)stats;
    items.clear();
    unsorted.clear();
    for (size_t i = 0; i < renderers.size(); ++i) {
        if (!filter(i)) continue;
        MeshRenderer& r = *renderers[i];
        const Mesh& mesh = *r.mesh;
        const Mat4& world = worlds[i];
        for (const MeshPart& part : mesh.parts) {
            const Material* mat = part.material ? part.material.get() : r.material.get();
            Color mc = mat ? mat->color : Color{1, 1, 1, 1};
            Color c{mc.r * r.color.r * part.color.r, mc.g * r.color.g * part.color.g,
                    mc.b * r.color.b * part.color.b, mc.a * r.color.a * part.color.a};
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
            Instance inst;
            Mat4 m = world * part.local;
            std::memcpy(inst.m, glm::value_ptr(m), sizeof inst.m);
            inst.c[0] = c.r, inst.c[1] = c.g, inst.c[2] = c.b, inst.c[3] = c.a;
            Vec3 d = Vec3(m[3]) - eye;
            float depth = glm::dot(d, d);
            items.push_back(Item{key, transparent ? -depth : depth, uint32_t(unsorted.size())});
            unsorted.push_back(inst);
        }
    }
    std::sort(items.begin(), items.end());
}

} // namespace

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

void RenderModule::drawMeshes(size_t begin, size_t end, const Mat4& vp, const Vec3& camPos,
                              const RenderSettings::Look& look, const SunState& sun, bool shadows,
                              const Mat4& shadowMatrix) {
    if (begin >= end) return;
    auto& g = *gpu_;
    for (MeshProgram* mp : {&g.mesh, &g.texturedMesh}) {
        glUseProgram(mp->id);
        glUniformMatrix4fv(mp->viewProj, 1, GL_FALSE, glm::value_ptr(vp));
        glUniformMatrix4fv(mp->shadowMatrix, 1, GL_FALSE, glm::value_ptr(shadowMatrix));
        glUniform3fv(mp->camPos, 1, glm::value_ptr(camPos));
        glUniform3fv(mp->sunDir, 1, glm::value_ptr(sun.dir));
        glUniform3fv(mp->sunColor, 1, glm::value_ptr(sun.color));
        glUniform3fv(mp->ambSky, 1, glm::value_ptr(look.ambientSky));
        glUniform3fv(mp->ambGround, 1, glm::value_ptr(look.ambientGround));
        glUniform3fv(mp->fogColor, 1, glm::value_ptr(look.fogColor));
        glUniform1f(mp->fogDensity, look.fogDensity);
        glUniform1i(mp->tex, 0);
        glUniform1i(mp->shadowMap, 1);
        glUniform1i(mp->shadows, shadows ? 1 : 0);
        glUniform1f(mp->shadowTexel, 1.0f / float(kShadowSize));
        glUniform1f(mp->shadowFade, 0.85f);
        glUniform1i(mp->lit, 1);
    }
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, g.shadowTex);
    glActiveTexture(GL_TEXTURE0);
    MeshProgram* current = nullptr;
    int lastLit = -1, lastSlot = -1;
    for (size_t b = begin; b < end;) {
        const uint64_t key = g.items[b].key;
        size_t e = b;
        while (e < end && g.items[e].key == key)
            ++e;
        int slot = int((key >> 16) & 0xffff);
        MeshProgram* mp = slot ? &g.texturedMesh : &g.mesh;
        if (mp != current) {
            glUseProgram(mp->id);
            current = mp;
            lastLit = lastSlot = -1;
        }
        int lit = (key & kUnlitBit) ? 0 : 1;
        if (lit != lastLit) glUniform1i(mp->lit, lastLit = lit);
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

void RenderModule::render() {
    stats_ = Stats{};
    if (!gpu_) return;
    auto& g = *gpu_;
    const int W = width_, H = height_;

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, W, H);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    RenderSettings::Look look = RenderSettings::look();
    SunState sun;
    sun.dir = Vec3(-0.35f, -0.8f, 0.5f);
    sun.color = Vec3(1.0f, 0.96f, 0.88f);
    sun.dir = glm::normalize(sun.dir);
    bool haveSun = false;
    for (Light* l : lights_) {
        if (l->type == LightType::Directional && !haveSun) {
            haveSun = true;
            sun.dir = l->transform().forward();
            sun.color = rgb(l->color) * l->intensity;
            sun.shadows = l->shadows;
        } else if (l->type == LightType::Ambient && !sun.ambientOverride) {
            sun.ambientOverride = true;
            sun.ambient = rgb(l->color) * l->intensity;
        }
    }
    sun.color *= look.sunTint;
    if (look.sky->sky.hasSunAngles) {
        // Elevation above the horizon and heading from +Z: the light travels the other way.
        float el = glm::radians(look.sky->sky.sunAngles.x), hd = glm::radians(look.sky->sky.sunAngles.y);
        sun.dir = -Vec3(std::cos(el) * std::sin(hd), std::sin(el), std::cos(el) * std::cos(hd));
    }
    if (sun.ambientOverride) look.ambientSky = sun.ambient, look.ambientGround = sun.ambient * 0.75f;

    // World placement and bounds, once per frame for every camera and the shadow pass.
    g.worlds.resize(renderers_.size());
    g.spheres.resize(renderers_.size());
    for (size_t i = 0; i < renderers_.size(); ++i) {
        MeshRenderer& r = *renderers_[i];
        if (!r.mesh) {
            g.spheres[i] = Vec4(0, 0, 0, -1);
            continue;
        }
        const Mat4& w = g.worlds[i] = r.transform().localToWorld();
        Vec3 centre = (r.mesh->boundsMin + r.mesh->boundsMax) * 0.5f;
        float radius = glm::length(r.mesh->boundsMax - r.mesh->boundsMin) * 0.5f;
        float s = std::sqrt(std::max({glm::dot(Vec3(w[0]), Vec3(w[0])), glm::dot(Vec3(w[1]), Vec3(w[1])),
                                      glm::dot(Vec3(w[2]), Vec3(w[2]))}));
        g.spheres[i] = Vec4(Vec3(w * Vec4(centre, 1)), radius * s + 1e-3f);
    }

    // Cameras by depth; equal depths keep their enable order.
    g.order.assign(cameras_.begin(), cameras_.end());
    for (size_t i = 1; i < g.order.size(); ++i)
        for (size_t k = i; k > 0 && g.order[k - 1]->depth > g.order[k]->depth; --k)
            std::swap(g.order[k - 1], g.order[k]);

    // The shadow map follows the camera that covers most of the screen.
    Camera* shadowCam = nullptr;
    float bestArea = 0;
    for (Camera* c : g.order) {
        float a = c->rect.w * c->rect.h;
        if (a > bestArea + 1e-4f) bestArea = a, shadowCam = c;
    }
    bool shadows = look.shadows && sun.shadows && g.shadowFbo && shadowCam && !renderers_.empty();
    Mat4 shadowMatrix(1.0f);
    if (shadows) {
        Camera& c = *shadowCam;
        float aspect = (c.rect.w * float(W)) / std::max(c.rect.h * float(H), 1.0f);
        Mat4 inv = glm::inverse(c.projectionMatrix(aspect, kShadowDistance) * c.viewMatrix());
        Vec3 corners[8];
        Vec3 centre(0);
        for (int k = 0; k < 8; ++k) {
            Vec4 p = inv * Vec4((k & 1) ? 1 : -1, (k & 2) ? 1 : -1, (k & 4) ? 1 : -1, 1);
            corners[k] = Vec3(p) / p.w;
            centre += corners[k] / 8.0f;
        }
        float radius = 0;
        for (auto& p : corners)
            radius = std::max(radius, glm::length(p - centre));
        radius = std::ceil(radius * 4.0f) / 4.0f;
        const float back = 80.0f; // room behind the range for tall casters outside the view
        Vec3 up = std::abs(sun.dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
        Mat4 lv = glm::lookAtLH(centre - sun.dir * (radius + back), centre, up);
        Mat4 lp = glm::orthoLH_NO(-radius, radius, -radius, radius, 0.1f, 2 * radius + back);
        // Snap to whole shadow texels so the edges do not crawl as the camera moves.
        Vec4 o = lp * lv * Vec4(0, 0, 0, 1);
        float half = float(kShadowSize) * 0.5f;
        Vec2 snapped = glm::round(Vec2(o) * half) / half;
        lp = glm::translate(Mat4(1.0f), Vec3(snapped - Vec2(o), 0)) * lp;
        shadowMatrix = lp * lv;

        Frustum lf(shadowMatrix);
        collect(stats_, renderers_, g.worlds, g.items, g.unsorted, g.materialSlots, true,
                centre - sun.dir * (radius + back), [&](size_t i) {
                    const Vec4& s = g.spheres[i];
                    return s.w > 0 && renderers_[i]->castShadows && lf.sphereVisible(Vec3(s), s.w);
                });
        g.sorted.resize(g.items.size());
        for (size_t k = 0; k < g.items.size(); ++k)
            g.sorted[k] = g.unsorted[g.items[k].index];
        gl::upload(GL_ARRAY_BUFFER, g.instanceVbo, g.instanceCapacity, g.sorted.data(),
                   g.sorted.size() * sizeof(Instance));

        glBindFramebuffer(GL_FRAMEBUFFER, g.shadowFbo);
        glViewport(0, 0, kShadowSize, kShadowSize);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_CULL_FACE); // thin planes and open ends cast too
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 2.0f);
        glUseProgram(g.depthProgram);
        glUniformMatrix4fv(g.depthViewProj, 1, GL_FALSE, glm::value_ptr(shadowMatrix));
        for (size_t b = 0; b < g.items.size();) {
            size_t e = b;
            while (e < g.items.size() && (g.items[e].key & 0xff) == (g.items[b].key & 0xff))
                ++e;
            GpuMesh& m = g.meshes[g.items[b].key & 0xff];
            glBindVertexArray(m.depthVao);
            g.bindInstances(b);
            glDrawElementsInstanced(GL_TRIANGLES, m.depthIndexCount, GL_UNSIGNED_SHORT, nullptr,
                                    GLsizei(e - b));
            ++stats_.drawCalls;
            b = e;
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    g.materialSlots.clear();
    g.lineVerts.clear();
    for (const Debug::Line& l : Debug::lines()) {
        const float v[14] = {l.a.x, l.a.y, l.a.z, l.color.r, l.color.g, l.color.b, l.color.a,
                             l.b.x, l.b.y, l.b.z, l.color.r, l.color.g, l.color.b, l.color.a};
        g.lineVerts.insert(g.lineVerts.end(), v, v + 14);
    }
    if (!g.lineVerts.empty())
        gl::upload(GL_ARRAY_BUFFER, g.lineVbo, g.lineCapacity, g.lineVerts.data(),
                   g.lineVerts.size() * sizeof(float));

    for (Camera* cam : g.order) {
        Camera& c = *cam;
        int x0 = int(std::lround(std::clamp(c.rect.x, 0.0f, 1.0f) * float(W)));
        int y0 = int(std::lround(std::clamp(c.rect.y, 0.0f, 1.0f) * float(H)));
        int x1 = int(std::lround(std::clamp(c.rect.x + c.rect.w, 0.0f, 1.0f) * float(W)));
        int y1 = int(std::lround(std::clamp(c.rect.y + c.rect.h, 0.0f, 1.0f) * float(H)));
        if (x1 <= x0 || y1 <= y0) continue;
        ++stats_.cameras;
        glViewport(x0, y0, x1 - x0, y1 - y0);
        glScissor(x0, y0, x1 - x0, y1 - y0);
        glEnable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        const float aspect = float(x1 - x0) / float(y1 - y0);
        Mat4 vp = c.projectionMatrix(aspect) * c.viewMatrix();
        Vec3 camPos = c.transform().position();

        switch (c.clearFlags) {
        case CameraClear::Skybox:
        case CameraClear::DepthOnly:
            glClear(GL_DEPTH_BUFFER_BIT);
            break;
        case CameraClear::SolidColor:
            glClearColor(c.backgroundColor.r, c.backgroundColor.g, c.backgroundColor.b, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        case CameraClear::Nothing:
            break;
        }

        Frustum f(vp);
        const unsigned mask = unsigned(c.cullingMask);
        collect(stats_, renderers_, g.worlds, g.items, g.unsorted, g.materialSlots, false, camPos,
                [&](size_t i) {
                    const Vec4& s = g.spheres[i];
                    if (s.w <= 0) return false;
                    int layer = renderers_[i]->object().layer();
                    if (layer >= 0 && layer < 32 && !(mask & (1u << unsigned(layer)))) return false;
                    return f.sphereVisible(Vec3(s), s.w);
                });
        g.sorted.resize(g.items.size());
        for (size_t k = 0; k < g.items.size(); ++k)
            g.sorted[k] = g.unsorted[g.items[k].index];
        gl::upload(GL_ARRAY_BUFFER, g.instanceVbo, g.instanceCapacity, g.sorted.data(),
                   g.sorted.size() * sizeof(Instance));
        size_t firstTransparent = 0;
        while (firstTransparent < g.items.size() && !(g.items[firstTransparent].key & kTransparentBit))
            ++firstTransparent;

        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CW); // outward faces wind clockwise on screen in this left-handed view
        glDisable(GL_BLEND);
        drawMeshes(0, firstTransparent, vp, camPos, look, sun, shadows, shadowMatrix);
        // The sky after the opaque batches: it shades only the pixels nothing covered.
        if (c.clearFlags == CameraClear::Skybox) drawSky(vp, camPos, *look.sky, sun.dir);
        if (firstTransparent < g.items.size()) {
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
            drawMeshes(firstTransparent, g.items.size(), vp, camPos, look, sun, shadows, shadowMatrix);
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
    Debug::clearLines();
    glBindVertexArray(0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glViewport(0, 0, W, H);

    if (overlay_) overlay_->draw(W, H, stats_);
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
    for (size_t i = 3; i < out.pixels.size(); i += 4)
        out.pixels[i] = 255;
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
    for (auto& p : list)
        writeFrame(p);
}

} // namespace ws
