#pragma once
// The UI system: lays out every canvas, and routes pointers (the mouse's left button and each
// finger) to the widget under them.
//
// Routing. A pointer hits the topmost raycast target under it: images and texts with
// raycastTarget on, and buttons, toggles, sliders, scroll areas and joysticks over their own
// rectangle. Later siblings are on top of earlier ones, children on top of their parent, and
// canvases stack by sortingOrder. Each event then goes to the nearest object, from the hit upwards,
// with a component that handles it (a text inside a button gives the click to the button):
//   down   when the pointer goes down;
//   up     to the object that got the press, when it goes up;
//   click  to that object too, when it goes up over the same object;
//   drag   once the pointer has moved dragThreshold pixels from the press, at every movement,
//          with the movement since the previous drag event (the first since the press).
// A drag taken by another object than the pressed one (a scroll area under a button) cancels the
// click. Pointer events run at the start of the frame (step 1).
//
// Layout runs when something needs it: at the start of a frame with pointer input, before routing;
// for a hit test; and for the renderer's draw list after the late updates (drawList(), back to
// front). Size fitters fit at the start of each frame and after the late updates either way.
#include "engine/core/engine.h"
#include "engine/ui/rect_transform.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ws {

class Canvas;
class RectTransform;

struct PointerEvent {
    int pointerId = -1;  // -1 the mouse, else the finger id
    int button = 0;      // mouse button (0 for fingers)
    int fingerId = -1;   // -1 for the mouse
    Vec2 position{0, 0}; // screen pixels, origin bottom-left
    Vec2 delta{0, 0};    // drag: movement since the previous drag event
    Vec2 pressPosition{0, 0};
    bool dragging = false;
};

// One laid-out object of the draw list.
struct UiNode {
    SceneObject* object = nullptr;
    Canvas* canvas = nullptr; // its root canvas
    UiRect rect;              // screen pixels, origin bottom-left
    Vec2 pixelsPerUnit{1, 1}; // for font sizes and borders given in canvas units
    float alpha = 1;          // product of the CanvasGroup alphas above
    bool clipped = false;     // draw and hit only inside `clip`
    UiRect clip;
    bool blocksRaycasts = true;
    bool raycastTarget = false;
    int depth = 0; // 0 for the canvas object
};

class EventSystem : public EngineModule {
public:
    EventSystem();
    ~EventSystem() override;
    const char* moduleName() const override { return "ui"; }
    void beginFrame() override;
    void afterLateUpdate() override;
    void sceneUnloading(Scene&) override;

    // The running engine's UI system, or nullptr.
    static EventSystem* current();
    // Whether a raycast target of the UI lies under a screen position (origin bottom-left).
    static bool isPointerOverUI(Vec2 position);

    float dragThreshold = 5; // pixels

    // Lays out all canvases and rebuilds nodes().
    void layout();
    // The draw list of the latest layout. Its object pointers are valid until the hierarchy
    // changes: read it right after layout (the renderer draws straight after the late updates).
    const std::vector<UiNode>& nodes() const { return nodes_; }
    // The draw list of this moment, laid out first when the UI may have changed since.
    const std::vector<UiNode>& drawList();
    // Topmost raycast target at a screen position; nullptr when none.
    SceneObject* raycast(Vec2 position);
    // The nearest object from `hit` upwards with a component handling `hook`.
    static SceneObject* handlerFor(SceneObject* hit, unsigned hook);
    // Whether any pointer is pressing or dragging the object.
    bool isPressed(const SceneObject& obj) const;

    // Presses and releases a widget at its centre as a player's tap would, at once. Fails (with
    // the reason) when the widget is inactive, off screen, covered by another widget, or has
    // nothing that takes a click.
    bool tap(SceneObject& obj, std::string& why);

    void addCanvas(Canvas& c);
    void removeCanvas(Canvas& c);

private:
    struct PointerState {
        bool down = false;
        Handle<SceneObject> pressTarget;
        Handle<SceneObject> dragTarget;
        Vec2 pressPosition{0, 0};
        Vec2 lastDragPosition{0, 0};
        bool dragging = false;
        bool eligibleForClick = false;
        int button = 0;
        int fingerId = -1;
    };
    void pointerDown(int id, int button, int finger, Vec2 pos);
    void pointerMove(int id, Vec2 pos);
    void pointerUp(int id, Vec2 pos, bool cancelled);
    PointerEvent makeEvent(const PointerState& s, int id, Vec2 pos) const;
    void routeInput();
    void scrollWheel(Vec2 pos, Vec2 delta);
    void walk(SceneObject& obj, const UiFrame& parentFrame, Canvas* canvas, float alpha, bool blocks,
              bool clipped, const UiRect& clip, int depth);
    std::vector<Canvas*> rootCanvases();
    bool pointerInputPending() const;
    void fitSizes();
    void refreshFitters();

    std::vector<Handle<Canvas>> canvases_;
    std::vector<UiNode> nodes_;
    std::vector<std::weak_ptr<SceneObject>> nodeRefs_; // nodes_[i].object, checked before use
    std::map<int, PointerState> pointers_;
    bool stale_ = true; // nodes_ may be behind the UI
    // Size fitters under canvases in tree order, kept until the hierarchy changes.
    struct FitterAt {
        Handle<SceneObject> object;
        Canvas* root = nullptr;
    };
    std::vector<FitterAt> fitters_;
    unsigned long long fittersVersion_ = ~0ull;
};

void registerUiTypes();
void registerUiScenarioCommands();

} // namespace ws
