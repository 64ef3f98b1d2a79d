#pragma once
// Draws the UI on top of the cameras: the UI system's draw list, back to front. Images are
// quads (tinted by a button's, toggle's or slider's pressed and disabled colours), texts are
// glyph quads from the FreeType atlas at the pixel size they show at, and clipped subtrees
// (scroll areas, masks) draw inside their clip rectangle. Everything goes into one vertex
// buffer; a batch ends only where the texture or the clip changes.
#include "engine/render/render_module.h"

#include <memory>

namespace ws {

class FontAtlas;

class UiRenderer : public RenderModule::Overlay {
public:
    UiRenderer();
    ~UiRenderer() override;
    void draw(int width, int height, RenderModule::Stats& stats) override;
    void releaseGpu() override;

    // Text sizes for layout (Text::setMeasurer) from the same fonts the renderer draws with.
    FontAtlas& atlas();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace ws
