/*
 * Draws the event system's list of UI nodes as one stream of textured triangles. For each visible
 * node the focus ring, image and text append quads to a shared vertex list, and neighbouring quads
 * with the same texture, mode and scissor form one batch. Only then is the glyph atlas uploaded,
 * since laying out text can add glyphs to it, and the batches are drawn in the order they were
 * made, so later nodes cover earlier ones. Text layouts and picture textures are cached between
 * frames, and a sweep at the end of the frame drops those out of use. The same atlas also serves
 * the text measurer installed at construction.
 */
#include "engine/render/ui_renderer.h"

#include "engine/core/time.h"
#include "engine/log/log.h"
#include "engine/render/font_atlas.h"
#include "engine/render/gl_util.h"
#include "engine/render/text_layout.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/joystick.h"
#include "engine/ui/navigation.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace ws {

namespace {

// Positions arrive in pixels with the origin at the bottom left. On an 800 x 600 screen (400, 300)
// becomes (0, 0) and (800, 600) becomes (1, 1).
const char* kUiVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aLocal;
layout(location = 4) in vec4 aShape;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec2 vLocal;
out vec4 vShape;
void main() {
    vUv = aUv;
    vColor = aColor;
    vLocal = aLocal;
    vShape = aShape;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The atlas holds coverage in its red channel; pictures are ordinary colour. Rounded rectangles
// and outlines cut their quad by the distance to the shape (half size, corner radius, outline
// width in vShape), a pixel of soft edge.
const char* kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
in vec2 vLocal;
in vec4 vShape;
uniform sampler2D uTex;
uniform int uCoverage;
out vec4 fragColor;
void main() {
    vec4 t = texture(uTex, vUv);
    fragColor = uCoverage != 0 ? vec4(vColor.rgb, vColor.a * t.r) : vColor * t;
    if (vShape.z > 0.0 || vShape.w > 0.0) {
        vec2 q = abs(vLocal) - vShape.xy + vShape.z;
        float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vShape.z;
        float a = clamp(0.5 - d, 0.0, 1.0);
        if (vShape.w > 0.0) a *= clamp(d + vShape.w + 0.5, 0.0, 1.0);
        fragColor.a *= a;
    }
}
)";

// The attribute offsets in init() are written as numbers and depend on this order: position at
// byte 0, uv at 8, colour at 16, local position at 20, shape at 28. A member added or moved here
// must be matched there.
struct Vertex {
    float x, y, u, v;
    uint8_t r, g, b, a;
    float lx = 0, ly = 0;                       // position from the shape's centre, pixels
    float hw = 0, hh = 0, radius = 0, ring = 0; // the shape: half size, corner radius, outline width
};

// A rounded rectangle or outline for quad(): nothing for plain quads.
struct Shape {
    float radius = 0, ring = 0;
};

// A run of vertices drawn with one call. It stores a start index, not a pointer, because the
// vertex list may reallocate while it grows.
struct Batch {
    GLuint texture;
    bool coverage;
    int sx, sy, sw, sh; // scissor, pixels
    size_t first, count;
};

uint8_t unit(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

Color mul(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// What a text was laid out from; a change in any of these lays it out again.
struct TextKey {
    // The node's position and alpha are left out on purpose of reuse: text that moves or fades
    // keeps its layout. A new input to the layout has to be added here, in the comparison in
    // text() and, in the same order, in the key built there.
    std::string text;
    int pixelSize = 0;
    float width = 0, height = 0;
    float r = 0, g = 0, b = 0, a = 0;
    int alignment = 0, style = 0;
    bool rich = false, wrap = false, truncate = false;
    float lineSpacing = 0;
    std::string font;
    bool operator==(const TextKey&) const = default;
};

struct CachedText {
    TextKey key;
    TextLayout layout; // quads relative to the rectangle's bottom-left corner
    long long lastFrame = 0;
};

// The map's key is a bare address, which a new picture can take over once the old one is freed.
// The weak pointer tells the two apart without keeping the picture alive.
struct PictureTexture {
    std::weak_ptr<const Picture> picture;
    GLuint id = 0;
    long long lastFrame = 0;
};

} // namespace

struct UiRenderer::Impl {
    FontAtlas atlas;
    GLuint program = 0, vao = 0, vbo = 0, atlasTex = 0;
    GLint uScreen = -1, uTex = -1, uCoverage = -1;
    // Side length of the texture on the GPU; 0 means no storage yet and forces a full upload.
    int atlasTexSize = 0;
    unsigned atlasUploaded = 0;
    size_t vboCapacity = 0;
    // Set when the shader does not build, so the build and its log message are not repeated every
    // frame.
    bool failed = false;
    std::vector<Vertex> verts;
    std::vector<Batch> batches;
    // The pointer is just a key and is not followed, so an entry may outlive its Text until the
    // sweep.
    std::unordered_map<const Text*, CachedText> texts;
    std::unordered_map<const Picture*, PictureTexture> pictures;
    std::vector<TextSpan> spans;
    std::vector<TextRun> runs;

    // Creates the GL objects on the first draw, and again after release(). Returns whether drawing
    // is possible; a GL context must be current.
    bool init() {
        if (program || failed) return program != 0;
        std::string err;
        program = gl::buildProgram("ui", kUiVertex, kUiFragment, err);
        if (!program) {
            logError("ui renderer: {}", err);
            failed = true;
            return false;
        }
        uScreen = gl::uniform(program, "uScreen");
        uTex = gl::uniform(program, "uTex");
        uCoverage = gl::uniform(program, "uCoverage");
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        glGenBuffers(1, &vbo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glEnableVertexAttribArray(0);
        // The vertex array remembers the buffer bound at this moment, which is why vbo is bound
        // before the attribute pointers are set and draw() binds only the vertex array.
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(8));
        glEnableVertexAttribArray(2);
        // Normalised: the shader sees byte 255 as 1.0.
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                              reinterpret_cast<const void*>(16));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(20));
        glEnableVertexAttribArray(4);
        glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(28));
        glBindVertexArray(0);
        glGenTextures(1, &atlasTex);
        verts.reserve(8192);
        return true;
    }

    // Does nothing before init() has succeeded, so calling it twice is harmless. Zeroing the size
    // and capacity makes the next draw allocate everything anew. The cached texts may stay, as
    // their quads hold atlas texels and no GL names.
    void release() {
        if (!program) return;
        glDeleteProgram(program);
        glDeleteVertexArrays(1, &vao);
        glDeleteBuffers(1, &vbo);
        glDeleteTextures(1, &atlasTex);
        for (auto& [p, t] : pictures) glDeleteTextures(1, &t.id);
        pictures.clear();
        program = vao = vbo = atlasTex = 0;
        atlasTexSize = 0;
        atlasUploaded = 0;
        vboCapacity = 0;
    }

    // Runs after all quads are gathered and before they are drawn. A changed size needs new
    // storage; otherwise the whole atlas is written into the existing texture.
    void syncAtlas() {
        if (!atlas.dirty() && atlasTexSize == atlas.size()) return;
        glBindTexture(GL_TEXTURE_2D, atlasTex);
        // Rows of one-byte texels are packed tightly; GL's default alignment of 4 would expect
        // padding when the width is not a multiple of 4.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        if (atlasTexSize != atlas.size()) {
            atlasTexSize = atlas.size();
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlasTexSize, atlasTexSize, 0, GL_RED, GL_UNSIGNED_BYTE,
                         atlas.pixels().data());
            // Glyphs are drawn texel for pixel: nearest keeps them exactly as FreeType made them.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        } else {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, atlasTexSize, atlasTexSize, GL_RED, GL_UNSIGNED_BYTE,
                            atlas.pixels().data());
        }
        atlas.clearDirty();
    }

    // Returns the picture's texture, uploading it on first use. If the address now belongs to
    // another picture, the entry's GL name is kept and its contents are replaced. Pixels changed
    // later inside the same picture object are not uploaded again.
    GLuint pictureTexture(const std::shared_ptr<const Picture>& pic) {
        auto& e = pictures[pic.get()];
        if (e.id && e.picture.lock() == pic) {
            e.lastFrame = Time::frameCount;
            return e.id;
        }
        if (!e.id) glGenTextures(1, &e.id);
        e.picture = pic;
        e.lastFrame = Time::frameCount;
        glBindTexture(GL_TEXTURE_2D, e.id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pic->width, pic->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     pic->rgba.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return e.id;
    }

    void sweep() {
        // Pictures and texts not drawn for a while (a closed dialog's icons) give their memory back.
        const long long now = Time::frameCount;
        // A picture's texture goes as soon as its picture is gone, or after more than 300 frames
        // undrawn. Textures used this frame carry the current frame number and stay.
        for (auto it = pictures.begin(); it != pictures.end();) {
            if (it->second.picture.expired() || now - it->second.lastFrame > 300) {
                glDeleteTextures(1, &it->second.id);
                it = pictures.erase(it);
            } else {
                ++it;
            }
        }
        // A text last drawn in frame 100 is still kept in frame 102 and dropped in 103. This also
        // clears out entries whose Text was destroyed.
        std::erase_if(texts, [&](auto& kv) { return now - kv.second.lastFrame > 2; });
    }

    void quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, const Color& c,
              GLuint tex, bool coverage, const int* scissor, Shape shape = {}) {
        // Only the last batch can be extended. Joining an earlier one with equal state would save
        // a call but break the painting order. Plain fills and text both use the atlas in coverage
        // mode, so a picture-less button and its label share one call under the same scissor.
        if (batches.empty() || batches.back().texture != tex || batches.back().coverage != coverage ||
            batches.back().sx != scissor[0] || batches.back().sy != scissor[1] ||
            batches.back().sw != scissor[2] || batches.back().sh != scissor[3])
            batches.push_back({tex, coverage, scissor[0], scissor[1], scissor[2], scissor[3], verts.size(), 0});
        uint8_t r = unit(c.r), g = unit(c.g), b = unit(c.b), a = unit(c.a);
        // Two triangles. The bottom corners take v1 and the top corners v0, because screen y grows
        // upwards while texture rows are stored from the top.
        const Vertex q[6] = {{x0, y0, u0, v1, r, g, b, a}, {x1, y0, u1, v1, r, g, b, a},
                             {x1, y1, u1, v0, r, g, b, a}, {x0, y0, u0, v1, r, g, b, a},
                             {x1, y1, u1, v0, r, g, b, a}, {x0, y1, u0, v0, r, g, b, a}};
        const size_t first = verts.size();
        verts.insert(verts.end(), q, q + 6);
        // Plain quads keep a zero shape, which makes the shader skip the distance test.
        if (shape.radius > 0 || shape.ring > 0) {
            const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
            const float hw = std::abs(x1 - x0) * 0.5f, hh = std::abs(y1 - y0) * 0.5f;
            // Limited to half the shorter side: a 40 x 20 rectangle asking for radius 50 gets 10
            // and becomes a pill.
            const float radius = std::min({shape.radius, hw, hh});
            for (size_t i = first; i < verts.size(); ++i) {
                Vertex& v = verts[i];
                v.lx = v.x - cx, v.ly = v.y - cy;
                v.hw = hw, v.hh = hh, v.radius = radius, v.ring = shape.ring;
            }
        }
        batches.back().count += 6;
    }

    void solid(const UiRect& r, const Color& c, const int* scissor, Shape shape = {}) {
        // The centre of one atlas texel, used for u and v at all corners, so the whole quad
        // samples a single point. Going through the atlas keeps fills in the same batch as text.
        float w = (float(atlas.whiteX()) + 0.5f) / float(atlas.size());
        quad(r.x, r.y, r.x + r.width, r.y + r.height, w, w, w, w, c, atlasTex, true, scissor, shape);
    }

    // The keyboard focus: a light ring just outside the widget, following its corners.
    void focusRing(const UiNode& n, const int* scissor) {
        const float ppu = n.pixelsPerUnit.y;
        // At 1 pixel per unit the ring is 3 wide with a gap of 2. At 0.5 the minimums hold it at 2
        // and 1, so it stays visible on small screens.
        const float width = std::max(2.0f, std::round(3.0f * ppu)),
                    gap = std::max(1.0f, std::round(2.0f * ppu));
        float radius = 0;
        if (auto* img = n.object->getComponent<Image>(); img && img->enabled())
            radius = img->cornerRadius * ppu;
        // The rectangle grows by ring plus gap on each side, and the shader keeps just the
        // outermost ring width, which leaves the gap open. The corner radius grows by the same
        // amount to stay concentric; square corners stay square.
        const float out = width + gap;
        UiRect r{n.rect.x - out, n.rect.y - out, n.rect.width + 2 * out, n.rect.height + 2 * out};
        Shape s{radius > 0 ? radius + out : 0, width};
        solid(r, Color{1.0f, 0.84f, 0.3f, 0.95f}, scissor, s);
    }

    // An image without a picture is drawn as a filled rectangle in its colour, tinted by an
    // enabled Selectable on the same object. The node's alpha multiplies the image's own.
    void image(const UiNode& n, const Image& img, const int* scissor) {
        Color c = img.color;
        if (auto* s = img.object().getComponent<Selectable>(); s && s->enabled()) c = mul(c, s->tint());
        c.a *= n.alpha;
        if (c.a <= 0.002f) return;
        auto pic = img.picture();
        const Shape shape{img.cornerRadius * n.pixelsPerUnit.y, 0};
        if (!pic || pic->empty()) return solid(n.rect, c, scissor, shape);
        UiRect r = n.rect;
        // Fits the picture inside the rectangle and centres it. A 200 x 100 picture in a 100 x 100
        // rectangle scales by 0.5 to 100 x 50, with 25 pixels left above and below.
        if (img.preserveAspect) {
            float sx = r.width / float(pic->width), sy = r.height / float(pic->height), s = std::min(sx, sy);
            float w = float(pic->width) * s, h = float(pic->height) * s;
            r = {r.x + (r.width - w) * 0.5f, r.y + (r.height - h) * 0.5f, w, h};
        }
        quad(r.x, r.y, r.x + r.width, r.y + r.height, 0, 0, 1, 1, c, pictureTexture(pic), false, scissor,
             shape);
    }

    // Lays the text out again only if its key or the atlas generation changed, then shifts the
    // cached quads to the node's place.
    void text(const UiNode& n, const Text& t, const int* scissor) {
        if (t.text.empty() || n.alpha <= 0.002f) return;
        const float ppu = n.pixelsPerUnit.y;
        auto& cached = texts[&t];
        cached.lastFrame = Time::frameCount;
        TextKey& k = cached.key;
        int px = std::max(1, int(std::lround(float(t.fontSize) * ppu)));
        // A new entry has an empty key text and empty texts returned above, so the first draw
        // always lays out. The generation test catches layouts whose glyphs were cleared from the
        // atlas since.
        bool same = k.text == t.text && k.pixelSize == px && k.width == n.rect.width &&
                    k.height == n.rect.height && k.r == t.color.r && k.g == t.color.g && k.b == t.color.b &&
                    k.a == t.color.a && k.alignment == int(t.alignment) && k.style == int(t.fontStyle) &&
                    k.rich == t.richText && k.wrap == (t.horizontalOverflow == HorizontalWrapMode::Wrap) &&
                    k.truncate == (t.verticalOverflow == VerticalWrapMode::Truncate) &&
                    k.lineSpacing == t.lineSpacing && k.font == t.font &&
                    cached.layout.atlasGeneration == atlas.generation();
        if (!same) {
            k = TextKey{t.text,
                        px,
                        n.rect.width,
                        n.rect.height,
                        t.color.r,
                        t.color.g,
                        t.color.b,
                        t.color.a,
                        int(t.alignment),
                        int(t.fontStyle),
                        t.richText,
                        t.horizontalOverflow == HorizontalWrapMode::Wrap,
                        t.verticalOverflow == VerticalWrapMode::Truncate,
                        t.lineSpacing,
                        t.font};
            // Kept in a member until layoutText returns, because the spans hold views of the text
            // and do not own it.
            runs = t.runs();
            spans.clear();
            for (const TextRun& r : runs) {
                int size = r.size > 0 ? std::max(1, int(std::lround(r.size * ppu))) : px;
                spans.push_back(TextSpan{r.text, r.color, r.bold, r.italic, size});
            }
            // Placed at the origin, so the cached quads do not depend on where the node is.
            TextBox box{0, 0, n.rect.width, n.rect.height};
            int a = int(t.alignment);
            // Alignment counts row by row from the top left: 5 gives 2 and 1, which is right and
            // middle.
            box.hAlign = a % 3;
            box.vAlign = a / 3;
            box.wrap = k.wrap;
            box.truncate = k.truncate;
            box.lineSpacing = t.lineSpacing;
            box.family = t.font;
            layoutText(atlas, spans, box, cached.layout);
        }
        // Whole-pixel origin: glyphs stay on the pixel grid wherever the widget sits.
        const float ox = std::round(n.rect.x), oy = std::round(n.rect.y);
        const float inv = 1.0f / float(atlas.size());
        const float cy0 = float(scissor[1]), cy1 = float(scissor[1] + scissor[3]);
        for (const GlyphQuad& q : cached.layout.quads) {
            // Lines scrolled out of a clipped area cost nothing.
            if (q.y1 + oy < cy0 || q.y0 + oy > cy1) continue;
            // The node's alpha is applied here and not in the layout, so a fade does not cause a
            // new layout in every frame.
            Color c = q.color;
            c.a *= n.alpha;
            quad(q.x0 + ox, q.y0 + oy, q.x1 + ox, q.y1 + oy, float(q.u0) * inv, float(q.v0) * inv,
                 float(q.u1) * inv, float(q.v1) * inv, c, atlasTex, true, scissor);
        }
    }
};

UiRenderer::UiRenderer() : impl_(std::make_unique<Impl>()) {
    // Layout measures text with the fonts it is drawn with.
    Impl* impl = impl_.get();
    // The callback holds a bare pointer to impl, so the destructor must take it back. It shares
    // the atlas and the layout scratch with drawing and therefore belongs on the frame thread.
    Text::setMeasurer([impl](const Text& t, std::string_view plain, float maxWidth) {
        int px = std::max(1, t.fontSize);
        TextSpan span{plain, t.color, t.fontStyle == FontStyle::Bold || t.fontStyle == FontStyle::BoldItalic,
                      t.fontStyle == FontStyle::Italic || t.fontStyle == FontStyle::BoldItalic, px};
        // Without a positive maximum width the text breaks only at its own newlines. Truncation is
        // off, so the full height is reported.
        TextBox box{0, 0, maxWidth > 0 ? maxWidth : 0, 1e9f};
        box.wrap = maxWidth > 0;
        box.truncate = false;
        box.lineSpacing = t.lineSpacing;
        box.family = t.font;
        TextLayout l;
        layoutText(impl->atlas, {span}, box, l, false);
        return l.size;
    });
}

UiRenderer::~UiRenderer() {
    // Taken back before impl_ is destroyed; a measurement after that would use a dead atlas.
    Text::setMeasurer(nullptr);
    impl_->release();
}

FontAtlas& UiRenderer::atlas() { return impl_->atlas; }

// The glyph atlas in memory and the cached layouts survive; the next draw creates the GL objects
// again.
void UiRenderer::releaseGpu() { impl_->release(); }

void UiRenderer::draw(int width, int height, RenderModule::Stats& stats) {
    auto& m = *impl_;
    EventSystem* ui = EventSystem::current();
    if (!ui || !m.init()) return;
    m.verts.clear();
    m.batches.clear();
    const int full[4] = {0, 0, width, height};
    auto* nav = UiNavigator::current();
    SceneObject* focus = nav && nav->highlighted() ? nav->focused() : nullptr;
    for (const UiNode& n : ui->drawList()) {
        SceneObject* o = n.object;
        if (!o || o->isDestroyed() || !o->activeInHierarchy()) continue;
        int clip[4] = {full[0], full[1], full[2], full[3]};
        if (n.clipped) {
            // Rounded outwards to keep partly covered pixels: an edge pair of 10.4 and 20.2
            // becomes 10 and 21. A clip with nothing left skips the node, which also keeps
            // negative sizes away from glScissor.
            int x0 = std::max(0, int(std::floor(n.clip.x))), y0 = std::max(0, int(std::floor(n.clip.y)));
            int x1 = std::min(width, int(std::ceil(n.clip.x + n.clip.width)));
            int y1 = std::min(height, int(std::ceil(n.clip.y + n.clip.height)));
            if (x1 <= x0 || y1 <= y0) continue;
            clip[0] = x0, clip[1] = y0, clip[2] = x1 - x0, clip[3] = y1 - y0;
        }
        // This order is the stacking order within a node: ring, then image, then text on top.
        if (o == focus) m.focusRing(n, clip);
        if (auto* img = o->getComponent<Image>(); img && img->enabled()) m.image(n, *img, clip);
        if (auto* t = o->getComponent<Text>(); t && t->enabled()) m.text(n, *t, clip);
    }
    m.syncAtlas();
    if (!m.verts.empty()) {
        gl::upload(GL_ARRAY_BUFFER, m.vbo, m.vboCapacity, m.verts.data(), m.verts.size() * sizeof(Vertex));
        glViewport(0, 0, width, height);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        // Alpha has its own factors so that the target gathers coverage: half-transparent colour
        // over an empty target leaves 0.5, where the colour factors would leave 0.25.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_SCISSOR_TEST);
        glUseProgram(m.program);
        glUniform2f(m.uScreen, float(width), float(height));
        glUniform1i(m.uTex, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindVertexArray(m.vao);
        // Matches neither mode, so the first batch always sets the uniform.
        int lastCoverage = -1;
        for (const Batch& b : m.batches) {
            glScissor(b.sx, b.sy, b.sw, b.sh);
            glBindTexture(GL_TEXTURE_2D, b.texture);
            if (int(b.coverage) != lastCoverage) glUniform1i(m.uCoverage, lastCoverage = int(b.coverage));
            glDrawArrays(GL_TRIANGLES, GLint(b.first), GLsizei(b.count));
            ++stats.uiDrawCalls;
        }
        stats.uiQuads += int(m.verts.size() / 6);
        // A scissor left on would also cut later clears and draws to the last batch's rectangle.
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        glBindVertexArray(0);
    }
    m.sweep();
}

} // namespace ws
