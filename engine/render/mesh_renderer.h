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
};

enum class LightType { Directional, Ambient };

inline std::vector<std::pair<std::string, LightType>> enumNames(LightType) {
    return {{"Directional", LightType::Directional}, {"Ambient", LightType::Ambient}};
}

// The sun (directional: it shines along its object's forward axis) or an ambient fill that
// replaces the sky's ambient colours. The first enabled light of each kind counts.
class Light : public Behaviour {
public:
    LightType type = LightType::Directional;
    Color color{1.0f, 0.96f, 0.88f, 1};
    float intensity = 1;
    bool shadows = true;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    friend class RenderModule;
    int slot_ = -1;
};

} // namespace ws
