/*
 * Flattens the canvases into a back-to-front node list and drives pointer gestures against it. At
 * the start of a frame, beginFrame brings the list up to date if input is pending, and routeInput
 * turns touches or the mouse into pointerDown, pointerMove and pointerUp. These find the object
 * with raycast, climb to a handler with handlerFor and call its components through dispatch,
 * keeping the gesture in pointers_ under the pointer's id from press to release. The stale_ flag
 * makes raycast and drawList lay out first when the list may be out of date. Scripted taps take
 * the same press and release path.
 */
#include "engine/ui/event_system.h"

#include "engine/core/registry.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

#include <algorithm>

namespace ws {

namespace {

// Hooks that make a component a hit target in walk() even when its object has no image or text.
constexpr unsigned kPointerHooks = HookPointerDown | HookPointerUp | HookPointerClick | HookDrag;
constexpr int kTapPointer = -1000; // the scenario runner's taps never meet a real pointer

// A component that is not a Behaviour has no enabled state to ask for, so it counts as live until
// destroyed.
bool live(const Component& c) {
    if (c.isDestroyed()) return false;
    return !c.isBehaviour() || static_cast<const Behaviour&>(c).isActiveAndEnabled();
}

// A null, destroyed or inactive object gets nothing, so callers can pass what a handle returns
// without checking it.
template <class F>
void dispatch(SceneObject* obj, EventHook hook, F&& call) {
    if (!obj || obj->isDestroyed() || !obj->activeInHierarchy()) return;
    auto comps = obj->components(); // handlers may add or remove components
    // Checked again just before each call, so a component that an earlier handler disabled or
    // destroyed is skipped.
    for (auto& c : comps)
        if (live(*c) && handlesEvent(*c, hook)) call(*c);
}

// Scene order of an object, for stacking canvases of equal sortingOrder.
std::vector<int> orderKey(const SceneObject& o, Engine& eng) {
    // Built from the object upwards, then reversed to scene, root index, child indices. The second
    // child of the third root in the active scene gets {0, 2, 1}, which sorts after its parent's
    // {0, 2}.
    std::vector<int> key;
    const SceneObject* cur = &o;
    while (cur->parent()) {
        auto& sib = cur->parent()->children();
        int idx = 0;
        for (size_t i = 0; i < sib.size(); ++i)
            if (sib[i].get() == cur) idx = int(i);
        key.push_back(idx);
        cur = cur->parent();
    }
    int rootIdx = 0, sceneIdx = 0;
    // Persistent roots get scene index 1, so on equal sortingOrder their canvases lie above those
    // of the active scene.
    for (Scene* s : {&eng.activeScene(), &eng.persistentScene()}) {
        auto& roots = s->roots();
        for (size_t i = 0; i < roots.size(); ++i)
            if (roots[i].get() == cur) {
                rootIdx = int(i);
                sceneIdx = s == &eng.activeScene() ? 0 : 1;
            }
    }
    key.push_back(rootIdx);
    key.push_back(sceneIdx);
    std::reverse(key.begin(), key.end());
    return key;
}

// Component kinds by their registered type: a pointer walk up the base chain, much cheaper than
// dynamic_cast on the layout path. Unregistered types fall back to dynamic_cast.
struct Kinds {
    const TypeInfo *rect, *image, *text, *group, *fitter, *mask, *scroll;
};
// Refilled by layout() before it walks, and read for every component in walk().
Kinds g_kinds{};

template <class T>
T* as(Component* p, const TypeInfo* ti) {
    // When both types are known, isA alone decides and makes the static_cast valid; dynamic_cast
    // is only for a missing registration on either side.
    if (p->type() && ti) return p->type()->isA(ti) ? static_cast<T*>(p) : nullptr;
    return dynamic_cast<T*>(p);
}

} // namespace

EventSystem::EventSystem() = default;
EventSystem::~EventSystem() = default;

EventSystem* EventSystem::current() { return Engine::exists() ? Engine::get().module<EventSystem>() : nullptr; }

bool EventSystem::isPointerOverUI(Vec2 position) {
    auto* es = current();
    return es && es->raycast(position) != nullptr;
}

void EventSystem::addCanvas(Canvas& c) {
    // A canvas already listed is not added again, since a second entry would put its whole tree
    // into the node list twice.
    for (auto& h : canvases_)
        if (h.get() == &c) return;
    canvases_.push_back(c.object().handleOf(&c));
}

void EventSystem::removeCanvas(Canvas& c) {
    std::erase_if(canvases_, [&](const Handle<Canvas>& h) { return !h || h.get() == &c; });
}

// Gestures in progress are dropped without an up event; later moves and releases of those ids find
// no entry and are ignored.
void EventSystem::sceneUnloading(Scene&) { pointers_.clear(); }

// Returns the canvases back to front, the order in which layout() must append them.
std::vector<Canvas*> EventSystem::rootCanvases() {
    std::erase_if(canvases_, [](const Handle<Canvas>& h) { return !h; });
    std::vector<Canvas*> roots;
    for (auto& h : canvases_)
        if (h->isActiveAndEnabled() && h->isRoot()) roots.push_back(h.get());
    // The keys are only needed to break ties between canvases, so a single root skips building
    // them.
    if (roots.size() > 1) {
        Engine& eng = Engine::get();
        std::vector<std::pair<std::vector<int>, Canvas*>> keyed;
        for (Canvas* c : roots) keyed.push_back({orderKey(c->object(), eng), c});
        std::stable_sort(keyed.begin(), keyed.end(), [](auto& a, auto& b) {
            if (a.second->sortingOrder != b.second->sortingOrder)
                return a.second->sortingOrder < b.second->sortingOrder;
            return a.first < b.first;
        });
        for (size_t i = 0; i < keyed.size(); ++i) roots[i] = keyed[i].second;
    }
    return roots;
}

// Appends the object, then its active children in order, so whatever is drawn on top comes later
// in nodes_. Alpha and blocks are passed by value: a CanvasGroup changes its own object and
// subtree but not its siblings. Groups of 0.5 inside 0.8 give 0.4.
void EventSystem::walk(SceneObject& obj, const UiFrame& parentFrame, Canvas* canvas, float alpha, bool blocks,
                       bool clipped, const UiRect& clip, int depth) {
    // One pass over the components finds everything layout and hit testing need.
    bool target = false;
    bool mask = false;
    RectTransform* rt = nullptr;
    ContentSizeFitter* fitter = nullptr;
    ScrollRect* scroll = nullptr;
    for (auto& c : obj.components()) {
        Component* p = c.get();
        if (p->isDestroyed()) continue;
        const Kinds& k = g_kinds;
        if (auto* r = as<RectTransform>(p, k.rect)) {
            rt = r;
            continue;
        }
        // Disabled behaviours count for nothing here: no hit target, fade, fit or clip.
        if (!p->isBehaviour() || !static_cast<Behaviour*>(p)->enabled()) continue;
        if (auto* img = as<Image>(p, k.image)) {
            target = target || img->raycastTarget;
        } else if (auto* txt = as<Text>(p, k.text)) {
            target = target || txt->raycastTarget;
        } else if (auto* g = as<CanvasGroup>(p, k.group)) {
            alpha *= g->alpha;
            blocks = blocks && g->blocksRaycasts;
        } else if (auto* f = as<ContentSizeFitter>(p, k.fitter)) {
            fitter = f;
        } else if (as<RectMask>(p, k.mask)) {
            mask = true;
        } else {
            if (auto* s = as<ScrollRect>(p, k.scroll)) scroll = s;
            // A widget that takes pointer events is hit over its rectangle, image or not.
            if (p->type() && (p->type()->eventHooks & kPointerHooks)) target = true;
        }
    }
    // Fitting comes before layoutChild so that the frame is worked out from the fitted size. The
    // canvas object at depth 0 is left out, as it takes the screen frame as it is.
    if (fitter && depth > 0) fitter->fit();
    UiFrame frame = depth == 0 ? parentFrame : layoutChild(obj, rt, parentFrame);
    UiNode n;
    n.object = &obj;
    n.canvas = canvas;
    n.rect = frame.screen();
    n.pixelsPerUnit = frame.scale;
    n.alpha = alpha;
    n.clipped = clipped;
    n.clip = clip;
    n.blocksRaycasts = blocks;
    // Without a RectTransform an object has no rectangle of its own to hit; the canvas object is
    // the exception, with the screen frame as its rectangle.
    n.raycastTarget = target && (rt || depth == 0);
    n.depth = depth;
    nodes_.push_back(n);
    // Pushed together with the node: raycast relies on both vectors having the same index for the
    // same object.
    nodeRefs_.push_back(obj.weak_from_this());

    // The node above has stored the clip it inherited; a mask or scroll area on this object
    // narrows the clip for its children only.
    UiRect childClip = clip;
    bool childClipped = clipped;
    auto clipTo = [&](const UiRect& r) {
        // Nested clips intersect, so an inner mask can never show more than the outer one allows.
        childClip = childClipped ? childClip.intersect(r) : r;
        childClipped = true;
    };
    if (mask) clipTo(n.rect);
    if (scroll) clipTo(scroll->viewportScreenRect());

    // Layout runs no game code, so the hierarchy cannot change under this loop.
    for (auto& ch : obj.children()) {
        // Checking activeSelf is enough, because the walk starts at an active canvas and never
        // enters an inactive parent.
        if (ch->isDestroyed() || !ch->activeSelf()) continue;
        walk(*ch, frame, canvas, alpha, blocks, childClipped, childClip, depth + 1);
    }
}

// Without an engine both lists end up empty and stale_ keeps its value, so the next request tries
// again.
void EventSystem::layout() {
    nodes_.clear();
    nodeRefs_.clear();
    if (!Engine::exists()) return;
    auto& t = types();
    // Looked up once per layout instead of once per component.
    g_kinds = {t.find(typeid(RectTransform)),
               t.find(typeid(Image)),
               t.find(typeid(Text)),
               t.find(typeid(CanvasGroup)),
               t.find(typeid(ContentSizeFitter)),
               t.find(typeid(RectMask)),
               t.find(typeid(ScrollRect))};
    for (Canvas* c : rootCanvases()) walk(c->object(), screenFrame(c), c, 1.0f, true, false, UiRect{}, 0);
    stale_ = false;
}

const std::vector<UiNode>& EventSystem::drawList() {
    if (stale_) layout();
    return nodes_;
}

bool EventSystem::pointerInputPending() const {
    // A pointer still held counts even if nothing moved, so its hit tests work on a fresh layout
    // each frame.
    return !pointers_.empty() || !Input::touches().empty() || Input::rawMouseButton(0) ||
           Input::rawMouseButtonDown(0) || Input::rawMouseButtonUp(0) ||
           Input::mouseScrollDelta() != Vec2(0, 0);
}

// Gathers fitters in tree order, inactive objects included; fitSizes checks activity at the time
// of use. Nested canvases are skipped as starting points because the walk from their root already
// passes through them.
void EventSystem::refreshFitters() {
    fitters_.clear();
    std::function<void(SceneObject&, Canvas*, int)> walk = [&](SceneObject& o, Canvas* root, int depth) {
        if (depth > 0 && o.getComponent<ContentSizeFitter>()) fitters_.push_back({o.handle(), root});
        for (auto& ch : o.children()) walk(*ch, root, depth + 1);
    };
    std::erase_if(canvases_, [](const Handle<Canvas>& h) { return !h; });
    for (auto& h : canvases_)
        if (h->isRoot()) walk(h->object(), h.get(), 0);
    // Remembered so that fitSizes repeats this walk only after the hierarchy version changes.
    fittersVersion_ = Engine::get().hierarchyVersion();
}

// What a layout would do to the fitted sizes, without the rest of the layout: the fitters it
// would reach, in the order it would reach them.
void EventSystem::fitSizes() {
    if (!Engine::exists()) return;
    if (fittersVersion_ != Engine::get().hierarchyVersion()) refreshFitters();
    // Mostly there are none on screen (the log console's, while it is closed).
    bool any = false;
    for (auto& f : fitters_)
        if (SceneObject* o = f.object.get(); o && o->activeInHierarchy()) any = true;
    // Leaves before rootCanvases(), which may have to build keys and sort.
    if (!any) return;
    // fitters_ follows the order in which canvases were added, so the outer loop restores the
    // stacking order. The root pointer kept with a fitter is only compared, never dereferenced.
    for (Canvas* root : rootCanvases())
        for (auto& f : fitters_) {
            SceneObject* o = f.object.get();
            if (f.root != root || !o || !o->activeInHierarchy()) continue;
            for (auto* fitter : o->getComponents<ContentSizeFitter>()) fitter->fit();
        }
}

void EventSystem::afterLateUpdate() {
    // Only the sizes are brought up to date here; the full layout waits until drawList or raycast
    // asks for it.
    stale_ = true;
    fitSizes();
}

SceneObject* EventSystem::raycast(Vec2 position) {
    if (stale_) layout();
    // Runs from the topmost node down. The decrement inside the test keeps the unsigned index in
    // range: three nodes give 2, 1, 0, and an empty list gives no pass.
    for (size_t i = nodes_.size(); i-- > 0;) {
        const UiNode& n = nodes_[i];
        // A target in a group that does not block is passed over, so the search goes on to what
        // lies below it.
        if (!n.raycastTarget || !n.blocksRaycasts) continue;
        if (!n.rect.contains(position)) continue;
        if (n.clipped && !n.clip.contains(position)) continue;
        // The object may have gone since the layout (destroyed by a handler, or outside a frame).
        auto obj = nodeRefs_[i].lock();
        if (!obj || obj->isDestroyed() || !obj->activeInHierarchy()) continue;
        return obj.get();
    }
    return nullptr;
}

// The hit object itself is tried first; a null hit gives nullptr, so a raycast result can be
// passed straight in.
SceneObject* EventSystem::handlerFor(SceneObject* hit, unsigned hook) {
    for (SceneObject* o = hit; o; o = o->parent()) {
        if (o->isDestroyed() || !o->activeInHierarchy()) continue;
        for (auto& c : o->components())
            if (live(*c) && handlesEvent(*c, EventHook(hook))) return o;
    }
    return nullptr;
}

// True for the press target and the drag target alike, which may be two objects until a drag
// starts.
bool EventSystem::isPressed(const SceneObject& obj) const {
    for (auto& [id, s] : pointers_)
        if (s.down && (s.pressTarget.get() == &obj || s.dragTarget.get() == &obj)) return true;
    return false;
}

PointerEvent EventSystem::makeEvent(const PointerState& s, int id, Vec2 pos) const {
    PointerEvent e;
    e.pointerId = id;
    e.button = s.button;
    e.fingerId = s.fingerId;
    e.position = pos;
    e.pressPosition = s.pressPosition;
    e.dragging = s.dragging;
    return e;
}

void EventSystem::pointerDown(int id, int button, int finger, Vec2 pos) {
    PointerState& s = pointers_[id];
    // Clears whatever an earlier gesture with the same id may have left.
    s = PointerState{};
    s.down = true;
    s.button = button;
    s.fingerId = finger;
    s.pressPosition = s.lastDragPosition = pos;
    s.eligibleForClick = true;
    SceneObject* hit = raycast(pos);
    SceneObject* downH = handlerFor(hit, HookPointerDown);
    // The nearest down handler takes the press; only when there is none does the nearest click
    // handler, so that a click-only widget can still be pressed.
    SceneObject* pressed = downH ? downH : handlerFor(hit, HookPointerClick);
    if (pressed) s.pressTarget = pressed->handle();
    if (SceneObject* dragH = handlerFor(hit, HookDrag)) s.dragTarget = dragH->handle();
    PointerEvent e = makeEvent(s, id, pos);
    // Sent last, when the targets are stored, so a handler that asks isPressed already gets true.
    dispatch(downH, HookPointerDown, [&](Component& c) { c.onPointerDown(e); });
}

void EventSystem::pointerMove(int id, Vec2 pos) {
    auto it = pointers_.find(id);
    if (it == pointers_.end() || !it->second.down) return;
    PointerState& s = it->second;
    // Distance is measured from the press, not the last position. With a threshold of 5, a press
    // at (100, 100) starts to drag at (103, 104), and that first event carries the delta (3, 4)
    // because lastDragPosition still holds the press.
    if (!s.dragging && s.dragTarget && glm::length(pos - s.pressPosition) >= dragThreshold) {
        s.dragging = true;
        // When one object takes both press and drag, it keeps the press and may still be clicked
        // on release.
        if (s.pressTarget && s.pressTarget.get() != s.dragTarget.get()) {
            // Whatever takes the drag takes the gesture: the pressed widget lets go unclicked.
            PointerEvent up = makeEvent(s, id, pos);
            dispatch(s.pressTarget.get(), HookPointerUp, [&](Component& c) { c.onPointerUp(up); });
            s.pressTarget.reset();
            s.eligibleForClick = false;
        }
    }
    if (s.dragging && pos != s.lastDragPosition) {
        PointerEvent e = makeEvent(s, id, pos);
        e.delta = pos - s.lastDragPosition;
        s.lastDragPosition = pos;
        dispatch(s.dragTarget.get(), HookDrag, [&](Component& c) { c.onDrag(e); });
    }
}

void EventSystem::pointerUp(int id, Vec2 pos, bool cancelled) {
    auto it = pointers_.find(id);
    if (it == pointers_.end() || !it->second.down) return;
    // Copied and erased before any handler runs, so isPressed no longer counts this pointer during
    // the up and click events.
    PointerState s = it->second;
    pointers_.erase(it);
    PointerEvent e = makeEvent(s, id, pos);
    SceneObject* pressed = s.pressTarget.get();
    dispatch(pressed, HookPointerUp, [&](Component& c) { c.onPointerUp(e); });
    // A cancelled touch still gets its up event, so a held widget lets go, but it never clicks.
    if (cancelled || !s.eligibleForClick || !pressed) return;
    // The up handlers may have changed the scene: look again.
    if (!s.pressTarget) return;
    // The click handler under the release must be the very object that took the press. The raycast
    // may reuse the current rectangles, yet it checks activity anew, so a widget hidden by its up
    // handler is no longer hit.
    if (handlerFor(raycast(pos), HookPointerClick) != pressed) return;
    dispatch(pressed, HookPointerClick, [&](Component& c) { c.onPointerClick(e); });
}

void EventSystem::scrollWheel(Vec2 pos, Vec2 delta) {
    // The nearest active scroll area above the hit takes the wheel, and outer ones get nothing.
    for (SceneObject* o = raycast(pos); o; o = o->parent()) {
        auto* s = o->getComponent<ScrollRect>();
        if (!s || !s->isActiveAndEnabled()) continue;
        Vec2 ppu(1, 1);
        // Turns the sensitivity from canvas units into pixels: a wheel step of 1 with sensitivity
        // 10 at 2 pixels per unit passes -20 vertically. Without content the factor stays 1.
        if (auto* c = s->content.get()) ppu = c->pixelsPerUnit();
        // Wheel up shows what is above: the content moves down.
        s->scrollBy(Vec2(delta.x, -delta.y) * s->scrollSensitivity * ppu);
        return;
    }
}

void EventSystem::routeInput() {
    bool fingers = false;
    for (const Touch& t : Input::touches()) {
        fingers = true;
        switch (t.phase) {
        case TouchPhase::Began: pointerDown(t.fingerId, 0, t.fingerId, t.position); break;
        case TouchPhase::Moved: pointerMove(t.fingerId, t.position); break;
        case TouchPhase::Stationary: break;
        case TouchPhase::Ended:
        case TouchPhase::Canceled:
            // The last stretch of movement is delivered before the release; it may itself start a
            // drag and so rule out the click.
            pointerMove(t.fingerId, t.position);
            pointerUp(t.fingerId, t.position, t.phase == TouchPhase::Canceled);
            break;
        }
    }
    // While fingers are down the mouse is left alone: a phone profile may report both.
    if (!fingers) {
        Vec2 m = Input::rawMousePosition();
        if (Input::rawMouseButtonDown(0)) {
            pointerDown(-1, 0, -1, m);
        } else if (Input::rawMouseButton(0)) {
            pointerMove(-1, m);
        } else if (Input::rawMouseButtonUp(0)) {
            pointerMove(-1, m);
            pointerUp(-1, m, false);
        }
    }
    if (Vec2 wheel = Input::mouseScrollDelta(); wheel != Vec2(0, 0))
        scrollWheel(Input::rawMousePosition(), wheel);
}

// The full layout fits sizes as it walks, so only the other branch calls fitSizes. After a layout,
// hit tests share that list until afterLateUpdate marks it stale.
void EventSystem::beginFrame() {
    if (pointerInputPending()) {
        layout();
    } else {
        stale_ = true;
        fitSizes();
    }
    routeInput();
}

// Every check comes before the press, so a failed tap sends no events and only fills in `why`.
bool EventSystem::tap(SceneObject& obj, std::string& why) {
    if (obj.isDestroyed() || !obj.activeInHierarchy()) {
        why = obj.path() + " is inactive";
        return false;
    }
    SceneObject* target = handlerFor(&obj, HookPointerClick);
    if (!target) {
        why = "nothing on " + obj.path() + " takes a click";
        return false;
    }
    // Laid out regardless of stale_, since a script may have changed the UI since the last layout.
    layout();
    const UiNode* node = nullptr;
    for (auto& n : nodes_)
        if (n.object == &obj) node = &n;
    if (!node) {
        why = obj.path() + " is not on an active canvas";
        return false;
    }
    // Aims at the middle of the visible part: a widget spanning x 0 to 100 but clipped at 40 is
    // tapped at x = 20.
    UiRect r = node->clipped ? node->rect.intersect(node->clip) : node->rect;
    Vec2 at = r.center();
    if (r.width <= 0 || r.height <= 0 || !screenFrame(nullptr).screen().contains(at)) {
        why = obj.path() + " is off screen";
        return false;
    }
    SceneObject* hit = raycast(at);
    // Compares the click handlers, not the objects hit, so a label on top of its own button does
    // not count as covering it.
    if (handlerFor(hit, HookPointerClick) != target) {
        why = hit ? obj.path() + " is covered by " + hit->path()
                  : "nothing at the centre of " + obj.path() + " takes the tap";
        return false;
    }
    // Press and release share one position, so no drag can start between them and cancel the
    // click.
    pointerDown(kTapPointer, 0, -1, at);
    pointerUp(kTapPointer, at, false);
    return true;
}

} // namespace ws
