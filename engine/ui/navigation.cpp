#include "engine/ui/navigation.h"

#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace ws {

namespace {

constexpr unsigned kTapHooks = HookPointerDown | HookPointerClick;
constexpr float kStickOn = 0.5f;         // a stick pushed this far is a step
constexpr double kRepeatDelay = 0.4;     // a held direction steps again after this...
constexpr double kRepeatInterval = 0.12; // ...and then this often
constexpr size_t kHistory = 8;

Selectable* widgetOf(SceneObject& o) {
    for (auto* s : o.getComponents<Selectable>())
        if (s->isActiveAndEnabled()) return s;
    return nullptr;
}

NavKeys* navKeysOf(SceneObject& o) {
    auto* k = o.getComponent<NavKeys>();
    return k && k->enabled() ? k : nullptr;
}

bool skipped(SceneObject& o) {
    for (SceneObject* p = &o; p; p = p->parent())
        if (auto* k = navKeysOf(*p); k && k->skip) return true;
    return false;
}

// Back widgets a scene did not mark: the usual names of a way out.
bool looksLikeBack(const SceneObject& o) {
    std::string n = o.name();
    for (auto& c : n) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (n.size() > 6 && n.ends_with("button")) n.resize(n.size() - 6);
    return n == "back" || n == "close" || n == "cancel" || n == "no";
}

// Most frames no key is touched at all: one look answers every name.
bool anyKeyDown(std::initializer_list<const char*> names) {
    if (Input::keysIdle()) return false;
    bool hit = false;
    for (const char* n : names) hit = Input::getKeyDown(n) || hit;
    return hit;
}

bool anyKeyUp(std::initializer_list<const char*> names) {
    if (Input::keysIdle()) return false;
    bool hit = false;
    for (const char* n : names) hit = Input::getKeyUp(n) || hit;
    return hit;
}

bool anyKeyHeld(std::initializer_list<const char*> names) {
    if (Input::keysIdle()) return false;
    for (const char* n : names)
        if (Input::getKey(n)) return true;
    return false;
}

constexpr std::initializer_list<const char*> kPressKeys = {"return", "keypad enter", "space", "controller a"};

// Every widget that would take a tap now: interactable, on screen, and not covered.
template <class F>
void forEachReachable(EventSystem& es, F&& f) {
    const UiRect screen{0, 0, float(Input::screenWidth()), float(Input::screenHeight())};
    // The draw list may change under a raycast's layout: copy what is needed first.
    std::vector<std::pair<Handle<SceneObject>, UiRect>> found;
    for (const UiNode& n : es.drawList()) {
        SceneObject* o = n.object;
        if (!o || o->isDestroyed() || !o->activeInHierarchy()) continue;
        Selectable* w = widgetOf(*o);
        if (!w || !w->isInteractable()) continue;
        UiRect r = n.clipped ? n.rect.intersect(n.clip) : n.rect;
        if (r.width <= 0 || r.height <= 0 || !screen.contains(r.center())) continue;
        found.push_back({o->handle(), r});
    }
    for (auto& [h, r] : found) {
        if (!h) continue;
        SceneObject* hit = es.raycast(r.center());
        if (EventSystem::handlerFor(hit, kTapHooks) != h.get()) continue;
        f(*h, r);
    }
}

} // namespace

int navigationPick(const UiRect& from, Vec2 dir, const std::vector<UiRect>& candidates) {
    const Vec2 d = glm::normalize(dir);
    const Vec2 side(-d.y, d.x);
    const Vec2 c0 = from.center();
    int best = -1;
    float bestScore = 0;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const UiRect& r = candidates[i];
        const Vec2 v = r.center() - c0;
        const float along = glm::dot(v, d);
        if (along <= 1.0f) continue;
        // How far off the line of travel: 0 when the two rectangles overlap across it.
        const bool horizontal = std::abs(d.x) > std::abs(d.y);
        const float lo0 = horizontal ? from.y : from.x, hi0 = lo0 + (horizontal ? from.height : from.width);
        const float lo1 = horizontal ? r.y : r.x, hi1 = lo1 + (horizontal ? r.height : r.width);
        const float gap = std::max(0.0f, std::max(lo1 - hi0, lo0 - hi1));
        const float off = std::abs(glm::dot(v, side));
        if (gap > 0 && off > along * 2.5f) continue; // behind a steep angle: not "that way"
        const float score = along + (gap > 0 ? off * 2.0f + gap * 2.0f : off * 0.25f);
        if (best < 0 || score < bestScore) {
            best = int(i);
            bestScore = score;
        }
    }
    return best;
}

UiNavigator* UiNavigator::current() { return Engine::exists() ? Engine::get().module<UiNavigator>() : nullptr; }

void UiNavigator::sceneUnloading(Scene&) {
    releaseHeld();
    focus_.reset();
    history_.clear();
}

std::vector<UiNavigator::Target> UiNavigator::targets() {
    std::vector<Target> out;
    auto* es = EventSystem::current();
    if (!es) return out;
    forEachReachable(*es, [&](SceneObject& o, const UiRect& r) {
        if (!skipped(o)) out.push_back({&o, r});
    });
    return out;
}

SceneObject* UiNavigator::defaultTarget(const std::vector<Target>& all) {
    if (all.empty()) return nullptr;
    for (size_t i = history_.size(); i-- > 0;)
        for (auto& t : all)
            if (history_[i] && t.object == history_[i].get()) return t.object;
    for (auto& t : all)
        if (auto* k = navKeysOf(*t.object); k && k->preferred) return t.object;
    return all.front().object;
}

void UiNavigator::remember(SceneObject* obj) {
    std::erase_if(history_, [&](const Handle<SceneObject>& h) { return !h || h.get() == obj; });
    history_.push_back(obj->handle());
    if (history_.size() > kHistory) history_.erase(history_.begin());
}

void UiNavigator::focus(SceneObject* obj) {
    if (obj == focus_.get()) return;
    releaseHeld();
    if (focus_) remember(focus_.get());
    focus_ = obj ? obj->handle() : Handle<SceneObject>{};
}

SceneObject* UiNavigator::focused() {
    if (!focus_) return nullptr;
    for (auto& t : targets())
        if (t.object == focus_.get()) return t.object;
    return nullptr;
}

bool UiNavigator::focusRect(UiRect& out) {
    if (!focus_) return false;
    for (auto& t : targets())
        if (t.object == focus_.get()) {
            out = t.rect;
            return true;
        }
    return false;
}

bool UiNavigator::move(Vec2 dir) {
    auto all = targets();
    if (all.empty()) return false;
    const Target* cur = nullptr;
    for (auto& t : all)
        if (t.object == focus_.get()) cur = &t;
    if (!cur) {
        // The first step only shows where the focus is.
        focus(defaultTarget(all));
        return true;
    }
    // A focused slider takes the steps along its own axis.
    if (auto* s = cur->object->getComponent<Slider>(); s && s->isActiveAndEnabled()) {
        const bool vertical =
            s->direction == SliderDirection::BottomToTop || s->direction == SliderDirection::TopToBottom;
        float step = (vertical ? dir.y : dir.x);
        if (s->direction == SliderDirection::RightToLeft || s->direction == SliderDirection::TopToBottom)
            step = -step;
        if (step != 0) {
            const float range = s->maxValue - s->minValue;
            const float by = s->wholeNumbers ? 1.0f : range * 0.1f;
            s->setValue(s->value() + (step > 0 ? by : -by));
            return true;
        }
    }
    std::vector<UiRect> rects;
    std::vector<SceneObject*> objs;
    for (auto& t : all)
        if (t.object != cur->object) {
            rects.push_back(t.rect);
            objs.push_back(t.object);
        }
    int i = navigationPick(cur->rect, dir, rects);
    if (i < 0) return false;
    focus(objs[size_t(i)]);
    return true;
}

bool UiNavigator::press() {
    auto all = targets();
    SceneObject* target = nullptr;
    for (auto& t : all)
        if (t.object == focus_.get()) target = t.object;
    if (!target) {
        target = defaultTarget(all);
        if (!target) return false;
        focus(target);
        // Without a highlight on screen the player cannot know what Enter would press: the
        // first press shows it, unless the screen names its answer to Enter.
        auto* k = navKeysOf(*target);
        if (!shown_ && !(k && k->preferred)) return true;
    }
    Selectable* w = widgetOf(*target);
    if (!w) return false;
    releaseHeld();
    w->holdPressed(true);
    held_ = target->handle();
    if (auto* b = dynamic_cast<Button*>(w))
        b->click();
    else if (auto* t = dynamic_cast<Toggle*>(w))
        t->setIsOn(!t->isOn());
    return true;
}

bool UiNavigator::back(bool start) {
    auto* es = EventSystem::current();
    if (!es) return false;
    // Marked widgets first, then the usual names; the topmost of them.
    SceneObject *marked = nullptr, *named = nullptr;
    forEachReachable(*es, [&](SceneObject& o, const UiRect&) {
        auto* k = navKeysOf(o);
        if (k && (start ? k->start : k->back))
            marked = &o;
        else if (!start && looksLikeBack(o))
            named = &o;
    });
    SceneObject* target = marked ? marked : named;
    if (!target) return false;
    if (auto* b = target->getComponent<Button>()) {
        b->click();
        return true;
    }
    return false;
}

void UiNavigator::releaseHeld() {
    if (held_)
        if (Selectable* w = widgetOf(*held_)) w->holdPressed(false);
    held_.reset();
}

void UiNavigator::afterLateUpdate() {
    // A mouse or a finger takes over from the keys: the highlight goes, the focus stays.
    if (Input::mouseDelta() != Vec2(0, 0) || Input::getMouseButtonDown(0) || Input::touchCount() > 0)
        shown_ = false;
    if (held_ && !anyKeyHeld(kPressKeys)) releaseHeld();
    if (anyKeyUp(kPressKeys)) releaseHeld();

    // A focus that went out of reach (its dialog closed, another one opened over it, a new
    // screen) moves to the screen's default, so the highlight is always somewhere to press.
    if (shown_ || focus_)
        if (!focused()) {
            SceneObject* to = defaultTarget(targets());
            if (to || !focus_)
                focus(to);
            else
                focus_.reset();
        }

    Vec2 dir(0, 0);
    if (anyKeyDown({"up", "controller dpup"}))
        dir = {0, 1};
    else if (anyKeyDown({"down", "controller dpdown"}))
        dir = {0, -1};
    else if (anyKeyDown({"left", "controller dpleft"}))
        dir = {-1, 0};
    else if (anyKeyDown({"right", "controller dpright"}))
        dir = {1, 0};
    // The stick steps when it is pushed past half way, then repeats while held, as held keys do.
    const float sx = Input::getAxis("leftx"), sy = -Input::getAxis("lefty");
    Vec2 held(0, 0);
    if (anyKeyHeld({"up", "controller dpup"}) || sy > kStickOn)
        held = {0, 1};
    else if (anyKeyHeld({"down", "controller dpdown"}) || sy < -kStickOn)
        held = {0, -1};
    else if (anyKeyHeld({"left", "controller dpleft"}) || sx < -kStickOn)
        held = {-1, 0};
    else if (anyKeyHeld({"right", "controller dpright"}) || sx > kStickOn)
        held = {1, 0};
    if (dir == Vec2(0, 0)) {
        if (sy > kStickOn && stickY_ <= kStickOn)
            dir = {0, 1};
        else if (sy < -kStickOn && stickY_ >= -kStickOn)
            dir = {0, -1};
        else if (sx < -kStickOn && stickX_ >= -kStickOn)
            dir = {-1, 0};
        else if (sx > kStickOn && stickX_ <= kStickOn)
            dir = {1, 0};
    }
    stickX_ = sx, stickY_ = sy;
    const double now = Time::unscaledTime;
    if (dir != Vec2(0, 0)) {
        repeatDir_ = dir;
        repeatAt_ = now + kRepeatDelay;
    } else if (held != Vec2(0, 0) && held == repeatDir_ && repeatAt_ >= 0 && now >= repeatAt_) {
        dir = held;
        repeatAt_ = now + kRepeatInterval;
    } else if (held != repeatDir_) {
        repeatAt_ = -1;
        repeatDir_ = Vec2(0, 0);
    }

    if (dir != Vec2(0, 0)) {
        // After the mouse, the first step shows where the focus is rather than moving it.
        if (!shown_ && focused())
            shown_ = true;
        else if (move(dir))
            shown_ = true;
    } else if (anyKeyDown(kPressKeys)) {
        if (press()) shown_ = true;
    } else if (anyKeyDown({"escape", "controller b"})) {
        back(false);
    } else if (Input::getKeyDown("controller start")) {
        back(true);
    }
}

} // namespace ws
