/*
 * Works out how many pixels a canvas unit covers, from which size() derives the room for layout,
 * and enters or withdraws canvases in the EventSystem's list as they are enabled and disabled.
 */
#include "engine/ui/canvas.h"

#include "engine/input/input.h"
#include "engine/ui/event_system.h"

#include <algorithm>
#include <cmath>

namespace ws {

namespace {
float g_uiScale = 1.0f;
}

// A non-finite value falls back to 1, because clamp would let NaN through into scale().
void Canvas::setUiScale(float s) { g_uiScale = std::isfinite(s) ? std::clamp(s, 0.5f, 2.0f) : 1.0f; }

float Canvas::uiScale() { return g_uiScale; }

float Canvas::scale() const {
    if (scaleMode == CanvasScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1.0f;
    Vec2 screen = Input::screenSize();
    float rw = referenceResolution.x > 0 ? screen.x / referenceResolution.x : 1.0f;
    float rh = referenceResolution.y > 0 ? screen.y / referenceResolution.y : 1.0f;
    // Blending in log space keeps the layout's aspect reasoning symmetric: halving the width and
    // doubling the height cancel out at 0.5.
    float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // A 1600 x 480 screen on the 800 x 480 reference at 0.5 gives exp2(0.5), about 1.41, before
    // the UI scale.
    return std::exp2(std::log2(rw) * (1 - m) + std::log2(rh) * m) * g_uiScale;
}

Vec2 Canvas::size() const { return Input::screenSize() / scale(); }

bool Canvas::isRoot() const {
    for (const SceneObject* o = object().parent(); o; o = o->parent())
        if (auto* c = o->getComponent<Canvas>(); c && c->enabled()) return false;
    return true;
}

void Canvas::onEnable() {
    if (auto* es = EventSystem::current()) es->addCanvas(*this);
}

void Canvas::onDisable() {
    if (auto* es = EventSystem::current()) es->removeCanvas(*this);
}

} // namespace ws
