/*
 * Turns injected events into a snapshot that stays fixed while the game reads it during a frame.
 * The inject calls for touch, mouse and keys append to a queue inside one static State;
 * advanceFrame clears the previous frame's edges and applies events from the front until one
 * conflicts with a change already made. Whatever remains keeps its order for later frames. Axis
 * values skip the queue and take effect as soon as they are set. Nothing here locks, so injection
 * and reading belong on one thread.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <deque>
#include <map>
#include <set>

namespace ws {

namespace {

constexpr int kButtons = 3;
// Controller sticks rest a little off centre; below this they read as released.
constexpr float kStickDeadZone = 0.1f;

// One record serves every kind: id is a finger or a button index, pos is a position or, for the
// wheel, a delta, and name is filled for keys only, already normalised.
struct Event {
    enum Kind { TouchEv, Move, Button, Wheel, Key, Release } kind = Move;
    int id = 0;
    TouchPhase phase = TouchPhase::Began;
    bool down = false;
    Vec2 pos{0, 0};
    std::string name;
};

struct State {
    std::deque<Event> queue;

    std::vector<Touch> touches;
    // The finger that drives the pointer and simulated button 0, or -1 for none.
    int primaryFinger = -1;
    // Kept apart from the real button arrays so that the raw mouse queries do not see fingers.
    bool simHeld = false, simDown = false, simUp = false;

    // Moved by mouse events only, whereas pointer also follows the primary finger.
    Vec2 rawMouse{0, 0};
    Vec2 pointer{0, 0};
    Vec2 pointerAtFrameStart{0, 0};
    bool held[kButtons] = {}, down[kButtons] = {}, up[kButtons] = {};
    Vec2 wheel{0, 0};

    // The transparent comparator lets these sets be searched with a const char* without building a
    // string.
    std::set<std::string, std::less<>> keysHeld, keysDown, keysUp;
    // axis name -> source -> value
    std::map<std::string, std::map<std::string, float, std::less<>>, std::less<>> axes;

    int width = 800, height = 480;

    // What changed in the frame being assembled, to hold back a second change for the next one.
    std::set<int> touchEdged, touchMoved;
    std::set<std::string, std::less<>> keyChanged;
    bool buttonChanged[kButtons] = {};
    // Set by every applied event, even one that turned out to change nothing; a queued Release
    // waits on it.
    bool anyChange = false;
};

State& st() {
    static State s;
    return s;
}

// Skips touches that have ended but stay listed until the next frame. The pointer refers into the
// vector, so it must not be kept across a push_back.
Touch* findTouch(int finger) {
    for (auto& t : st().touches)
        if (t.fingerId == finger && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) return &t;
    return nullptr;
}

bool otherFingerDown(int finger) {
    for (auto& t : st().touches)
        if (t.fingerId != finger && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled)
            return true;
    return false;
}

bool anyButtonChanged() {
    auto& s = st();
    for (bool b : s.buttonChanged)
        if (b) return true;
    return false;
}

// Whether the event must wait for the next frame to keep one change per pointer or key.
bool conflicts(const Event& e) {
    auto& s = st();
    switch (e.kind) {
    case Event::TouchEv:
        // A finger that began or ended this frame takes no further events, not even moves, so its
        // Began or Ended phase stays readable for the whole frame.
        if (s.touchEdged.count(e.id)) return true;
        if (e.phase == TouchPhase::Began) return s.touchMoved.count(e.id) > 0;
        return false;
    // Holds the pointer where the click happened. With a move to (10,10), a press there and a move
    // to (50,50) queued, the press frame reports (10,10) and the last move waits.
    case Event::Move: return anyButtonChanged();
    // Different buttons may change in the same frame; only a second change of the same one waits.
    case Event::Button: return e.id >= 0 && e.id < kButtons && s.buttonChanged[e.id];
    case Event::Wheel: return false;
    case Event::Key: return s.keyChanged.count(e.name) > 0;
    // A release goes first in its frame, so it cannot cut short a press the game has not yet seen.
    case Event::Release: return s.anyChange;
    }
    return false;
}

// Several moves in one frame merge: going from x 10 to 14 and then 20 adds 4 and 6, leaving a
// delta of 10 and the position at 20.
void moveTouch(Touch& t, Vec2 pos) {
    t.deltaPosition += pos - t.position;
    t.position = pos;
    if (t.phase == TouchPhase::Stationary) t.phase = TouchPhase::Moved;
    if (t.fingerId == st().primaryFinger) st().pointer = pos;
}

// The touch keeps its final phase in the list until the next advanceFrame removes it. If it was
// the primary finger, the simulated button goes up and the role is not handed to another finger
// that is still down.
void endTouch(Touch& t, TouchPhase phase) {
    auto& s = st();
    t.phase = phase;
    s.touchEdged.insert(t.fingerId);
    if (t.fingerId == s.primaryFinger) {
        s.primaryFinger = -1;
        s.simHeld = false;
        s.simUp = true;
    }
}

void apply(const Event& e) {
    auto& s = st();
    s.anyChange = true;
    switch (e.kind) {
    case Event::TouchEv: {
        // Moves and ends for a finger that is not down find no touch and are dropped.
        Touch* t = findTouch(e.id);
        if (e.phase == TouchPhase::Began && !t) {
            Touch n;
            n.fingerId = e.id;
            n.position = n.pressPosition = e.pos;
            n.phase = TouchPhase::Began;
            // A new finger becomes primary only when no other is down. If finger 0 lifts while
            // finger 1 stays, finger 2 landing next does not take over the pointer; all must lift
            // first.
            if (s.primaryFinger < 0 && !otherFingerDown(e.id)) {
                s.primaryFinger = e.id;
                s.simHeld = s.simDown = true;
                s.pointer = e.pos;
            }
            s.touches.push_back(n);
            s.touchEdged.insert(e.id);
        } else if (t) {
            // A repeated "began" for a finger already down is taken as a move.
            moveTouch(*t, e.pos);
            s.touchMoved.insert(e.id);
            // The end event's own position has been applied by now, so the last stretch of
            // movement is part of the final delta.
            if (e.phase == TouchPhase::Ended || e.phase == TouchPhase::Canceled) endTouch(*t, e.phase);
        }
        break;
    }
    case Event::Move:
        s.rawMouse = e.pos;
        s.pointer = e.pos;
        break;
    case Event::Button:
        s.rawMouse = e.pos;
        s.pointer = e.pos;
        // The position above counts even when the button state does not change or the index is out
        // of range; only the edge is skipped.
        if (e.id < 0 || e.id >= kButtons || s.held[e.id] == e.down) break;
        s.held[e.id] = e.down;
        (e.down ? s.down : s.up)[e.id] = true;
        s.buttonChanged[e.id] = true;
        break;
    case Event::Wheel: s.wheel += e.pos; break;
    case Event::Key:
        // Drops repeats, so a key that auto-repeats while held gives one down edge, and an up
        // without a matching down gives none.
        if (e.down == (s.keysHeld.count(e.name) > 0)) break;
        if (e.down) {
            s.keysHeld.insert(e.name);
            s.keysDown.insert(e.name);
        } else {
            s.keysHeld.erase(e.name);
            s.keysUp.insert(e.name);
        }
        s.keyChanged.insert(e.name);
        break;
    case Event::Release:
        // The up edges are copied from the held set, so this has to come before the clear.
        for (auto& k : s.keysHeld) s.keysUp.insert(k);
        s.keysHeld.clear();
        for (int b = 0; b < kButtons; ++b)
            if (s.held[b]) {
                s.held[b] = false;
                s.up[b] = true;
            }
        for (auto& t : s.touches)
            if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled)
                endTouch(t, TouchPhase::Canceled);
        // Controller sticks and pads re-report on return; keyboard axes follow the keys.
        for (auto& [axis, sources] : s.axes)
            std::erase_if(sources, [](auto& kv) { return kv.first.rfind("controller", 0) == 0; });
        break;
    }
}

// Opposite directions cancel: "left" and "right" together give 1 - 1 = 0. Two keys for the same
// direction, such as "up" and "w", still count as 1.
float keyboardAxis(std::string_view name) {
    auto& k = st().keysHeld;
    auto held = [&](const char* a, const char* b) { return k.count(a) > 0 || k.count(b) > 0; };
    if (name == "Horizontal") return float(held("right", "d")) - float(held("left", "a"));
    if (name == "Vertical") return float(held("up", "w")) - float(held("down", "s"));
    return 0;
}

void push(Event e) { st().queue.push_back(std::move(e)); }

} // namespace

// The input state is static and outlives any engine, so a new module starts by clearing what an
// earlier one left.
InputModule::InputModule() { Input::reset(); }

std::string Input::normalizeKeyName(std::string_view name) {
    std::string out(name);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a'); // key names are ASCII
    return out;
}

int Input::touchCount() { return int(st().touches.size()); }
Touch Input::getTouch(int index) {
    auto& t = st().touches;
    if (index < 0 || index >= int(t.size())) return {};
    return t[size_t(index)];
}
const std::vector<Touch>& Input::touches() { return st().touches; }

Vec2 Input::mousePosition() { return st().pointer; }
// Measured from where the pointer stood before this frame's events, so a first finger landing away
// from the old position shows up as movement too.
Vec2 Input::mouseDelta() { return st().pointer - st().pointerAtFrameStart; }
Vec2 Input::mouseScrollDelta() { return st().wheel; }

bool Input::getMouseButtonDown(int b) {
    if (b < 0 || b >= kButtons) return false;
    return st().down[b] || (b == 0 && simulateMouseWithTouches && st().simDown);
}
bool Input::getMouseButton(int b) {
    if (b < 0 || b >= kButtons) return false;
    return st().held[b] || st().down[b] ||
           (b == 0 && simulateMouseWithTouches && (st().simHeld || st().simDown));
}
bool Input::getMouseButtonUp(int b) {
    if (b < 0 || b >= kButtons) return false;
    return st().up[b] || (b == 0 && simulateMouseWithTouches && st().simUp);
}

Vec2 Input::rawMousePosition() { return st().rawMouse; }
bool Input::rawMouseButton(int b) { return b >= 0 && b < kButtons && (st().held[b] || st().down[b]); }
bool Input::rawMouseButtonDown(int b) { return b >= 0 && b < kButtons && st().down[b]; }
bool Input::rawMouseButtonUp(int b) { return b >= 0 && b < kButtons && st().up[b]; }

// Behaviours ask for their keys every frame and most frames no key is pressed: the empty sets
// answer without building the normalised name.
bool Input::getKey(std::string_view name) {
    auto& s = st();
    if (s.keysHeld.empty() && s.keysDown.empty()) return false;
    auto n = normalizeKeyName(name);
    return s.keysHeld.count(n) > 0 || s.keysDown.count(n) > 0;
}
bool Input::getKeyDown(std::string_view name) {
    auto& d = st().keysDown;
    return !d.empty() && d.count(normalizeKeyName(name)) > 0;
}
bool Input::getKeyUp(std::string_view name) {
    auto& u = st().keysUp;
    return !u.empty() && u.count(normalizeKeyName(name)) > 0;
}
// Only the down edge is removed. The key is still held, so getKey keeps answering true, and its
// later release is reported as usual.
void Input::useKeyDown(std::string_view name) {
    auto& d = st().keysDown;
    if (d.empty()) return;
    if (auto it = d.find(normalizeKeyName(name)); it != d.end()) d.erase(it);
}
bool Input::anyKey() { return !st().keysHeld.empty() || !st().keysDown.empty(); }
bool Input::anyKeyDown() { return !st().keysDown.empty(); }
bool Input::keysIdle() { return st().keysHeld.empty() && st().keysDown.empty() && st().keysUp.empty(); }

// Comparison is by magnitude and strict, so the keyboard wins a tie: with "right" held, a stick at
// -1 still gives 1. Among the other sources, the first in name order wins.
float Input::getAxis(std::string_view name) {
    float best = keyboardAxis(name);
    auto it = st().axes.find(name);
    if (it != st().axes.end())
        for (auto& [src, v] : it->second)
            if (std::abs(v) > std::abs(best)) best = v;
    return std::clamp(best, -1.0f, 1.0f);
}

Vec2 Input::screenSize() { return Vec2(float(st().width), float(st().height)); }
int Input::screenWidth() { return st().width; }
int Input::screenHeight() { return st().height; }
void Input::setScreenSize(int width, int height) {
    // Neither side drops below 1, so callers can divide by the size.
    st().width = std::max(1, width);
    st().height = std::max(1, height);
}

void Input::injectTouch(int fingerId, TouchPhase phase, Vec2 position) {
    // Stationary is not an event: advanceFrame gives it to each surviving touch that has not
    // moved.
    if (phase == TouchPhase::Stationary) return;
    Event e;
    e.kind = Event::TouchEv;
    e.id = fingerId;
    e.phase = phase;
    e.pos = position;
    push(e);
}
void Input::injectMouseMove(Vec2 position) {
    Event e;
    e.kind = Event::Move;
    e.pos = position;
    push(e);
}
void Input::injectMouseButton(int button, bool down, Vec2 position) {
    Event e;
    e.kind = Event::Button;
    e.id = button;
    e.down = down;
    e.pos = position;
    push(e);
}
void Input::injectMouseWheel(Vec2 delta) {
    Event e;
    e.kind = Event::Wheel;
    e.pos = delta;
    push(e);
}
void Input::injectKey(std::string_view name, bool down) {
    Event e;
    e.kind = Event::Key;
    // Names are normalised on the way in, so the held and edge sets contain one spelling and the
    // readers need only normalise their query.
    e.name = normalizeKeyName(name);
    e.down = down;
    push(e);
}
void Input::releaseAll() {
    Event e;
    e.kind = Event::Release;
    push(e);
}

// A zero removes the source instead of storing it, which changes no result because a zero can
// never have the largest magnitude.
void Input::setAxis(std::string_view name, float value, std::string_view source) {
    auto& sources = st().axes[std::string(name)];
    if (value == 0)
        sources.erase(std::string(source));
    else
        sources[std::string(source)] = std::clamp(value, -1.0f, 1.0f);
}

void Input::clearAxisSource(std::string_view source) {
    for (auto& [axis, sources] : st().axes) sources.erase(std::string(source));
}

// The axis is stored unfiltered under its own name, and only the copy fed to the main axes passes
// the dead zone. A "leftx" of 0.05 reads 0.05 by that name but adds nothing to "Horizontal";
// values outside the zone pass through without rescaling.
void Input::injectControllerAxis(std::string_view rawName, float value) {
    std::string name = normalizeKeyName(rawName);
    setAxis(name, value, "controller");
    float v = std::abs(value) < kStickDeadZone ? 0.0f : value;
    // SDL's stick y grows downwards; the game's "Vertical" grows upwards.
    if (name == "leftx")
        setAxis("Horizontal", v, "controller");
    else if (name == "lefty")
        setAxis("Vertical", -v, "controller");
}

// The key event is queued while the d-pad axis changes at once. The d-pad has source names
// separate from the stick's, so a centred stick does not wipe its value, and their shared
// "controller" prefix lets a Release drop them all.
void Input::injectControllerButton(std::string_view rawName, bool down) {
    std::string name = normalizeKeyName(rawName);
    injectKey("controller " + name, down);
    float on = down ? 1.0f : 0.0f;
    if (name == "dpleft")
        setAxis("Horizontal", -on, "controller dpad-x");
    else if (name == "dpright")
        setAxis("Horizontal", on, "controller dpad-x");
    else if (name == "dpup")
        setAxis("Vertical", on, "controller dpad-y");
    else if (name == "dpdown")
        setAxis("Vertical", -on, "controller dpad-y");
}

void Input::advanceFrame() {
    auto& s = st();
    s.keysDown.clear();
    s.keysUp.clear();
    for (int b = 0; b < kButtons; ++b) s.down[b] = s.up[b] = s.buttonChanged[b] = false;
    s.simDown = s.simUp = false;
    s.wheel = Vec2(0, 0);
    // Taken before any event is applied, since mouseDelta is the distance from this point.
    s.pointerAtFrameStart = s.pointer;
    // Ended touches must go before the loop below, which would otherwise turn them back into
    // Stationary ones.
    std::erase_if(s.touches, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (auto& t : s.touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = Vec2(0, 0);
    }
    s.touchEdged.clear();
    s.touchMoved.clear();
    s.keyChanged.clear();
    s.anyChange = false;
    // Stops at the first conflict instead of skipping past it, so events keep their order even
    // across different fingers and keys. The change records were just cleared, so the front event
    // never conflicts and each call with a non-empty queue makes progress.
    while (!s.queue.empty() && !conflicts(s.queue.front())) {
        Event e = std::move(s.queue.front());
        s.queue.pop_front();
        apply(e);
    }
}

// The screen size describes the window rather than any input, so it is carried over; queued
// events, held keys and axis values all go.
void Input::reset() {
    State& s = st();
    int w = s.width, h = s.height;
    s = State{};
    s.width = w;
    s.height = h;
}

} // namespace ws
