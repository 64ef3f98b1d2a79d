/*
 * Registers mesh renderers and lights with the render module while they are enabled, and does
 * nothing when there is no module.
 */
#include "engine/render/mesh_renderer.h"

#include "engine/core/engine.h"
#include "engine/render/render_module.h"

namespace ws {

namespace {
RenderModule* renderer() { return Engine::exists() ? Engine::get().module<RenderModule>() : nullptr; }
} // namespace

void MeshRenderer::onEnable() {
    if (auto* r = renderer()) r->add(*this);
}
void MeshRenderer::onDisable() {
    if (auto* r = renderer()) r->remove(*this);
}
// May follow an earlier onDisable; remove ignores an item no longer listed.
void MeshRenderer::onDestroy() { onDisable(); }

void Light::onEnable() {
    if (auto* r = renderer()) r->add(*this);
}
void Light::onDisable() {
    if (auto* r = renderer()) r->remove(*this);
}
void Light::onDestroy() { onDisable(); }

} // namespace ws
