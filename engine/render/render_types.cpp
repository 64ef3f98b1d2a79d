/*
 * Binds text names to the renderer's asset loaders and component members in one function, which
 * fills the asset and type registries. Nothing here loads an asset, creates a component or touches
 * GL.
 */
#include "engine/render/render_types.h"

#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"

namespace ws {

void registerRenderTypes() {
    // Only the loader functions are handed over here, each under its kind name.
    Assets::registerKind("mesh", loadMeshAsset);
    Assets::registerKind("material", loadMaterialAsset);
    Assets::registerKind("texture", loadTextureAsset);

    // Each quoted name is separate from the member pointer beside it, so a C++ member can be
    // renamed without changing the text name.
    types()
        .add<Camera>("Camera")
        .field("depth", &Camera::depth)
        .field("rect", &Camera::rect)
        .field("fieldOfView", &Camera::fieldOfView)
        .field("nearClipPlane", &Camera::nearClipPlane)
        .field("farClipPlane", &Camera::farClipPlane)
        .field("orthographic", &Camera::orthographic)
        .field("orthographicSize", &Camera::orthographicSize)
        .field("clearFlags", &Camera::clearFlags)
        .field("backgroundColor", &Camera::backgroundColor)
        .field("cullingMask", &Camera::cullingMask);
    types()
        .add<MeshRenderer>("MeshRenderer")
        .field("mesh", &MeshRenderer::mesh)
        .field("material", &MeshRenderer::material)
        .field("color", &MeshRenderer::color)
        .field("castShadows", &MeshRenderer::castShadows);
    // "type" and "kind" reach the same member, so setting either one changes what the other reads.
    types()
        .add<Light>("Light")
        .field("type", &Light::type)
        .field("kind", &Light::type) // in scene files, where "type" names the component
        .field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("shadows", &Light::shadows)
        .field("range", &Light::range)
        .field("spotAngle", &Light::spotAngle);
    // RenderSettings::look() uses fogColor and fogDensity only while fog is Custom, and
    // ambientColor only while ambientMode is Custom; ambientIntensity scales the ambient light in
    // both modes. SetSkybox replaces the sky of the component it is called on, unlike the static
    // setSkybox, which goes to the active settings or the pending slot.
    types()
        .add<RenderSettings>("RenderSettings")
        .field("skybox", &RenderSettings::skybox)
        .field("fog", &RenderSettings::fog)
        .field("fogColor", &RenderSettings::fogColor)
        .field("fogDensity", &RenderSettings::fogDensity)
        .field("ambientMode", &RenderSettings::ambientMode)
        .field("ambientColor", &RenderSettings::ambientColor)
        .field("ambientIntensity", &RenderSettings::ambientIntensity)
        .field("shadows", &RenderSettings::shadows)
        .op("SetSkybox", &RenderSettings::setSkyboxOp);
}

} // namespace ws
