#pragma once
// The scene's look: its sky material, ambient light and fog. One per scene; the game changes the
// sky with RenderSettings::setSkybox(material). Fog and ambient follow the sky unless the scene
// sets its own, so one sky switch changes the whole mood (a night sky darkens the world too).
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/render/material.h"

namespace ws {

enum class FogMode { Sky, Custom, Off };
enum class AmbientMode { Sky, Custom };

inline std::vector<std::pair<std::string, FogMode>> enumNames(FogMode) {
    return {{"Sky", FogMode::Sky}, {"Custom", FogMode::Custom}, {"Off", FogMode::Off}};
}
inline std::vector<std::pair<std::string, AmbientMode>> enumNames(AmbientMode) {
    return {{"Sky", AmbientMode::Sky}, {"Custom", AmbientMode::Custom}};
}

class RenderSettings : public Component {
public:
    std::shared_ptr<Material> skybox;
    FogMode fog = FogMode::Sky;
    Color fogColor{0.78f, 0.89f, 0.98f, 1};
    float fogDensity = 0.006f;
    AmbientMode ambientMode = AmbientMode::Sky;
    Color ambientColor{0.55f, 0.60f, 0.68f, 1};
    float ambientIntensity = 1;
    bool shadows = true;

    void onCreate() override;
    void onDestroy() override;
    void setSkyboxOp(std::shared_ptr<Material> m) { skybox = std::move(m); }

    // Sets the sky of the current scene. Called while the scene's objects are being created it
    // still wins over the sky written in the scene file, whichever object is created first.
    static void setSkybox(std::shared_ptr<Material> material);
    // The sky in force: the scene's, else the one set without a RenderSettings, else a clear day.
    static std::shared_ptr<Material> skyboxInUse();
    static RenderSettings* active();

    // What the renderer needs, resolved from the settings and their sky.
    struct Look {
        const Material* sky = nullptr;
        Vec3 fogColor{0};
        float fogDensity = 0;
        Vec3 ambientSky{0}, ambientGround{0};
        Vec3 sunTint{1};
        bool shadows = true;
    };
    static Look look();

    // A sky set while no RenderSettings existed belongs to the scene that was loading; it is
    // forgotten when that scene goes (see SceneLookModule).
    static void forgetPendingSky() { pendingSky_.reset(); }

private:
    static inline Handle<RenderSettings> active_;
    static inline std::shared_ptr<Material> pendingSky_;
};

// Installed in every mode, headless too, so a scene's sky never leaks into the next scene.
class SceneLookModule : public EngineModule {
public:
    const char* moduleName() const override { return "scene look"; }
    void sceneUnloading(Scene&) override { RenderSettings::forgetPendingSky(); }
};

} // namespace ws
