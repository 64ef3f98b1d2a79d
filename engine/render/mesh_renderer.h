#pragma once
// Draws a mesh (a primitive or a model) with a material at its object's transform. Disabling the
// renderer hides the object without touching anything else on it.
#include "engine/core/object.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace ws {

class MeshRenderer : public Behaviour {
public:
    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Material> material; // none: plain white, lit
    Color color{1, 1, 1, 1};            // tint, multiplied with the material's colour
    bool castShadows = true;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    friend class RenderModule;
    int slot_ = -1;
    // The renderer's bookkeeping: where the object stood and how it looked last frame, how many
    // frames it has kept still, and the static batch it was merged into (-1: drawn on its own).
    Mat4 placed_{0.0f};
    uint64_t look_ = 0;
    int still_ = 0;
    int settle_ = 1;
    int batch_ = -1;
    bool mergeable_ = false;
};

enum class LightType { Directional, Ambient, Point, Spot };

inline std::vector<std::pair<std::string, LightType>> enumNames(LightType) {
    return {{"Directional", LightType::Directional},
            {"Ambient", LightType::Ambient},
            {"Point", LightType::Point},
            {"Spot", LightType::Spot}};
}

// The sun (directional: it shines along its object's forward axis), an ambient fill that
// replaces the sky's ambient colours (the first enabled light of each of these kinds counts), or
// a lamp: a point light, or a spot shining along its object's forward axis in a cone of
// `spotAngle` degrees, fading out to nothing at `range`. Lamps show when the sky asks for them
// (its `lamps`, e.g. at night); the nearest few the camera can see light the scene.
class Light : public Behaviour {
public:
    LightType type = LightType::Directional;
    Color color{1.0f, 0.96f, 0.88f, 1};
    float intensity = 1;
    bool shadows = true;
    float range = 10;
    float spotAngle = 60;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    friend class RenderModule;
    int slot_ = -1;
};

} // namespace ws
