#pragma once
// The root of a UI tree. It covers the screen and scales the 800 x 480 reference layout to it;
// several canvases stack by sortingOrder (higher on top), ties by scene order (later on top).
// A canvas inside another canvas is part of the outer one.
#include "engine/core/object.h"
#include "engine/ui/rect_transform.h"

namespace ws {

enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };

class Canvas : public Behaviour {
public:
    int sortingOrder = 0;
    CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    Vec2 referenceResolution{800, 480};
    // 0 follows the width, 1 the height; in between, the geometric blend of both ratios.
    float matchWidthOrHeight = 0.5f;
    float scaleFactor = 1; // pixels per unit in ConstantPixelSize mode

    // Screen pixels per canvas unit for the current screen size (times the UI scale when the
    // canvas scales with the screen).
    float scale() const;
    // The player's text size: every canvas that scales with the screen is drawn this much larger,
    // so its layout has that much less room (anchored parts stay at their edges). 0.5 to 2.
    static void setUiScale(float s);
    static float uiScale();
    // The canvas size in canvas units.
    Vec2 size() const;
    // Whether this canvas starts a UI tree (no active canvas above it).
    bool isRoot() const;

    void onEnable() override;
    void onDisable() override;
};

// Fades and switches off a subtree: alpha multiplies down the tree; interactable false makes its
// widgets ignore the player; blocksRaycasts false lets pointers pass through to what is below.
class CanvasGroup : public Behaviour {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
};

// Clips the drawing and hit testing of its children to its rectangle.
class RectMask : public Behaviour {};

} // namespace ws
