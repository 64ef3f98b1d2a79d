#pragma once
// The renderer: exists only in window mode (headless never creates it, so no GL is touched).
// Cameras, mesh renderers and lights register with it while enabled; each frame it draws every
// active camera by depth (static batches and instanced parts, the sky, see-through surfaces,
// debug lines), then the UI on top. Renderers that keep still are merged into static batches
// per square of ground; their shadows are kept in a map of their own that is redrawn only when
// the shadowed square moves on. No GL types leak out of this header.
#include "engine/core/engine.h"
#include "engine/render/png_io.h"
#include "engine/render/render_settings.h"

#include <memory>
#include <string>
#include <vector>

namespace ws {

class Camera;
class MeshRenderer;
class Light;

class RenderModule : public EngineModule {
public:
    RenderModule();
    ~RenderModule() override;
    const char* moduleName() const override { return "render"; }
    void render() override;

    // GL lifetime, driven by the window shell around its context.
    bool initGpu(std::string& error);
    void releaseGpu();
    bool gpuReady() const;
    void setTargetSize(int width, int height);
    int targetWidth() const { return width_; }
    int targetHeight() const { return height_; }

    // Registration (from the components' enable and disable hooks).
    void add(Camera& c);
    void remove(Camera& c);
    void add(MeshRenderer& r);
    void remove(MeshRenderer& r);
    void add(Light& l);
    void remove(Light& l);
    size_t rendererCount() const { return renderers_.size(); }
    size_t cameraCount() const { return cameras_.size(); }

    // Reads the frame just drawn (the back buffer, before the swap) as RGBA rows top to bottom.
    bool readFrame(RgbaImage& out);
    // Writes the frame just drawn to a PNG now.
    bool writeFrame(const std::string& path);
    // Screen::capture: the file is written after the current (or next) frame's render.
    bool requestCapture(const std::string& path);

    struct Stats {
        int cameras = 0;
        int drawCalls = 0;
        int instances = 0;
        int triangles = 0;
        int backFaces = 0;           // batches' triangles left out as turned away from a camera
        int batches = 0;             // static batches drawn (merged renderers that keep still)
        int coarseBatches = 0;       // ... of them at a lower detail level (far away)
        int staticShadowRedraws = 0; // 1 when the static casters' shadow map was redrawn
        int shadowCasters = 0;       // moving casters' parts drawn over it this frame
        int batchRebuilds = 0;       // batches whose geometry was baked again this frame
        int lampDraws = 0;           // draws that add lamps (the others take none)
        int lamps = 0;               // lamps those draws add, summed over them
        int uiQuads = 0;
        int uiDrawCalls = 0;
        double submitMs = 0; // time in render() on this thread (GL calls, not the swap)
        // ... of it placing renderers (and baking batches), the shadow map, the cameras, the UI
        double placeMs = 0, shadowMs = 0, camerasMs = 0, uiMs = 0;
        Vec3 eye{0}; // where the camera that the shadow map follows stands
    };
    const Stats& stats() const { return stats_; }

    // Hook for drawing the UI after the cameras (installed by the UI renderer).
    class Overlay {
    public:
        virtual ~Overlay() = default;
        virtual void draw(int width, int height, Stats& stats) = 0;
        virtual void releaseGpu() {}
    };
    void setOverlay(std::unique_ptr<Overlay> overlay);
    Overlay* overlay() const { return overlay_.get(); }

private:
    struct Gpu;
    struct SunState {
        Vec3 dir{0, -1, 0};
        Vec3 color{1};
        bool shadows = true;
        bool ambientOverride = false;
        Vec3 ambient{0};
    };
    struct FrameLight;
    struct ShadowView;
    // The steps of a frame, in order (see render()).
    void clearTarget();
    void resolveLight(FrameLight& out) const;
    void placeRenderers();
    void orderCameras();
    void renderShadows(const FrameLight& light, ShadowView& out);
    void uploadDebugLines();
    void drawCamera(Camera& c, const FrameLight& light, const ShadowView& shadow);
    // ... and of a camera's view.
    void setSceneUniforms(const Mat4& viewProj, const Vec3& camPos, const FrameLight& light,
                          const ShadowView& shadow);
    void drawBatches(const Mat4& viewProj);
    void drawMeshes(size_t begin, size_t end);
    void drawSky(const Mat4& viewProj, const Vec3& camPos, const Material& sky, const Vec3& sunDir);
    template <class T>
    static void addTo(std::vector<T*>& list, T& item);
    template <class T>
    static void removeFrom(std::vector<T*>& list, T& item);
    void flushCaptures();

    std::unique_ptr<Gpu> gpu_;
    std::unique_ptr<FrameLight> frameLight_;
    std::unique_ptr<Overlay> overlay_;
    std::vector<Camera*> cameras_;
    std::vector<MeshRenderer*> renderers_;
    std::vector<Light*> lights_;
    std::vector<std::string> captures_;
    int width_ = 1280, height_ = 720;
    Stats stats_;
};

} // namespace ws
