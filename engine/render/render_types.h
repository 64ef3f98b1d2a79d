#pragma once

namespace ws {

// Registers Camera, MeshRenderer, Light and RenderSettings and the mesh, material and texture
// asset kinds. Scenes with them load headless too; only the drawing needs a window.
void registerRenderTypes();

} // namespace ws
