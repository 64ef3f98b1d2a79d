#pragma once
// A camera draws the scene into its viewport (a rectangle in 0..1 of the screen). Several may be
// active: they draw by depth, lowest first, so a map camera with a higher depth and a corner
// viewport draws over the driving view.
#include "engine/core/object.h"
#include "engine/core/registry.h"

namespace ws {

struct ViewportRect {
    float x = 0, y = 0, w = 1, h = 1; // origin bottom-left, fractions of the screen
};

template <>
struct Converter<ViewportRect> {
    static const char* name() { return "rect"; }
    // [x, y, w, h] or { "x": .., "y": .., "w": .., "h": .. }
    static bool fromJson(const nlohmann::json& j, ViewportRect& v, ResolveContext& ctx);
    static nlohmann::json toJson(const ViewportRect& v) { return {v.x, v.y, v.w, v.h}; }
};

enum class CameraClear { Skybox, SolidColor, DepthOnly, Nothing };

struct ScreenRay {
    Vec3 origin{0};
    Vec3 direction{0, 0, 1};
};

class Camera : public Behaviour {
public:
    float depth = 0;
    ViewportRect rect;
    float fieldOfView = 60; // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    bool orthographic = false;
    float orthographicSize = 5; // half the view's height in world units
    CameraClear clearFlags = CameraClear::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
    int cullingMask = -1; // bit per layer

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    // The camera on the object tagged "MainCamera", else the first enabled camera in scene order.
    static Camera* main();

    // Pixel size of this camera's viewport on the current screen (Screen::width/height).
    float pixelWidth() const;
    float pixelHeight() const;
    float aspect() const;
    Mat4 viewMatrix() const;
    Mat4 projectionMatrix() const { return projectionMatrix(aspect()); }
    // `farLimit` cuts the far plane nearer (the shadow range uses it).
    Mat4 projectionMatrix(float aspect, float farLimit = 1e30f) const;

    // Screen points are pixels with the origin bottom-left; z of the result is the distance in
    // front of the camera (negative behind it).
    Vec3 worldToScreenPoint(const Vec3& world) const;
    ScreenRay screenPointToRay(const Vec2& screen) const;

private:
    friend class RenderModule;
    int slot_ = -1; // place in the renderer's camera list while registered
};

inline std::vector<std::pair<std::string, CameraClear>> enumNames(CameraClear) {
    return {{"Skybox", CameraClear::Skybox},
            {"SolidColor", CameraClear::SolidColor},
            {"DepthOnly", CameraClear::DepthOnly},
            {"Nothing", CameraClear::Nothing}};
}

} // namespace ws
