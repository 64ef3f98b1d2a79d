#pragma once
// Materials (assets/materials/<name>.json). Surfaces:
//   { "shader": "lit" | "unlit", "color": "#rrggbb[aa]", "texture": "name" (assets/textures/name.png),
//     "textureScale": [u, v], "glow": "#rrggbb" }   colour alpha below 1 draws the surface
//   see-through; `glow` is light of its own that shows when the sky turns the lamps on (lit
//   windows at night), scaled by the sky's `lamps`.
// Skies, which the scene's RenderSettings picks:
//   { "shader": "sky", "top": c, "horizon": c, "bottom": c, "sun": c, "sunSize": degrees,
//     "sunLight": c (tints the sun's light), "ambientSky": c, "ambientGround": c,
//     "fogColor": c (default: horizon), "fogDensity": per unit, "stars": 0..1,
//     "sunAngles": [elevation, heading] degrees (optional: a low evening sun; else the Light's),
//     "lamps": 0..1 (how strongly point and spot lights and glowing surfaces show: 0 by day) }
#include "engine/core/math.h"
#include "engine/core/registry.h"
#include "engine/render/png_io.h"

#include <memory>
#include <string>

namespace ws {

class Texture : public Asset {
public:
    static const char* assetKind() { return "texture"; }
    RgbaImage image;
    unsigned revision = 1; // bump after changing the pixels so the GPU copy is refreshed
};

enum class ShaderKind { Lit, Unlit, Sky };

class Material : public Asset {
public:
    static const char* assetKind() { return "material"; }
    ShaderKind shader = ShaderKind::Lit;
    Color color{1, 1, 1, 1};
    std::shared_ptr<Texture> texture;
    Vec2 textureScale{1, 1};
    Color glow{0, 0, 0, 1};

    struct Sky {
        Color top{0.30f, 0.56f, 0.92f, 1};
        Color horizon{0.78f, 0.89f, 0.98f, 1};
        Color bottom{0.55f, 0.60f, 0.62f, 1};
        Color sun{1.0f, 0.97f, 0.86f, 1};
        float sunSize = 2.5f; // degrees of the disc's radius
        Color sunLight{1, 1, 1, 1};
        Color ambientSky{0.62f, 0.70f, 0.82f, 1};
        Color ambientGround{0.42f, 0.40f, 0.36f, 1};
        Color fogColor{0.78f, 0.89f, 0.98f, 1};
        float fogDensity = 0.006f;
        float stars = 0;
        bool hasSunAngles = false;
        Vec2 sunAngles{50, 30};
        float lamps = 0;
    } sky;

    bool transparent() const { return shader != ShaderKind::Sky && color.a < 0.999f; }
};

std::shared_ptr<Asset> loadMaterialAsset(const std::string& name, std::string& error);
std::shared_ptr<Asset> loadTextureAsset(const std::string& name, std::string& error);

// The sky used when a scene sets none: a clear day.
const std::shared_ptr<Material>& defaultSky();

} // namespace ws
