/*
 * Reads state machine documents into controllers and plays them on animated objects. The reader
 * turns names into indices and refuses a document at its first error, so the running code can
 * index states and parameters without searching. An Animator copies the parameters, then each step
 * advances the state's time, samples its clips, fires events, updates behaviours and takes at most
 * one transition. Callbacks may restart the machine or switch the object off in the middle of a
 * step. So generation_ is shared by the restarting and stepping code, and a step compares it after
 * calling out and stops when it has moved.
 */
#include "engine/anim/animator.h"

#include "engine/anim/anim_module.h"
#include "engine/core/json_file.h"
#include "engine/log/log.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace ws {

// ---- state behaviour types ------------------------------------------------------------------

namespace {
// The map is built on first call, so types can be registered during static initialisation,
// whatever the order of the source files.
std::map<std::string, StateBehaviours::Factory>& behaviourFactories() {
    static std::map<std::string, StateBehaviours::Factory> f;
    return f;
}

const char* typeName(AnimParamType t) {
    switch (t) {
    case AnimParamType::Float: return "float";
    case AnimParamType::Int: return "int";
    case AnimParamType::Bool: return "bool";
    default: return "trigger";
    }
}
} // namespace

// A second registration under the same name replaces the first. Behaviour instances already made
// by ensureInstance stay as they are.
void StateBehaviours::addFactory(const std::string& name, Factory f) {
    behaviourFactories()[name] = std::move(f);
}

std::unique_ptr<StateMachineBehaviour> StateBehaviours::create(const std::string& name) {
    auto it = behaviourFactories().find(name);
    return it == behaviourFactories().end() ? nullptr : it->second();
}

bool StateBehaviours::exists(const std::string& name) { return behaviourFactories().count(name) != 0; }

// ---- controller -----------------------------------------------------------------------------

int AnimatorController::findState(const std::string& name) const {
    // Returns the first match. The reader relies on -1 both to refuse duplicate names and to spot
    // unknown ones.
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return int(i);
    return -1;
}

int AnimatorController::findParam(const std::string& name) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) return int(i);
    return -1;
}

namespace {
// The cast yields null for an asset of another type as well as for a null one, so callers need
// only test the pointer.
std::shared_ptr<AnimationClip> loadClip(const nlohmann::json& j, std::string& error) {
    if (!j.is_string()) return error = "a clip is named by a string", nullptr;
    std::string why;
    auto a = std::dynamic_pointer_cast<AnimationClip>(
        Assets::load(AnimationClip::assetKind(), j.get<std::string>(), why));
    if (!a) error = why;
    return a;
}
} // namespace

namespace {
std::shared_ptr<AnimatorController> readController(const nlohmann::json& doc, const std::string& name,
                                                   std::string& error) {
    // The comma sets the error text first and then returns the null pointer. The refusals below
    // all use this form.
    if (!doc.is_object()) return error = "a controller is a JSON object", nullptr;
    auto c = std::make_shared<AnimatorController>();
    c->assetName = name;

    // Parameters come first because blends and conditions store indices into them. States come
    // before transitions for the same reason.
    const auto params = jsonList(doc, "parameters");
    for (size_t i = 0; i < params.size(); ++i) {
        const auto& pj = params[i];
        std::string where = "parameter " + std::to_string(i);
        if (!pj.is_object() || !pj.contains("name") || !pj["name"].is_string())
            return error = where + ": needs a \"name\"", nullptr;
        AnimParam p;
        p.name = pj["name"].get<std::string>();
        // Lookups stop at the first match, so a second parameter of the same name could never be
        // reached.
        if (c->findParam(p.name) >= 0) return error = where + ": \"" + p.name + "\" appears twice", nullptr;
        std::string type = jsonMember(pj, "type", std::string("float"));
        if (type == "float")
            p.type = AnimParamType::Float;
        else if (type == "int")
            p.type = AnimParamType::Int;
        else if (type == "bool")
            p.type = AnimParamType::Bool;
        else if (type == "trigger")
            p.type = AnimParamType::Trigger;
        else
            return error = where + ": unknown type \"" + type + "\" (float, int, bool, trigger)", nullptr;
        // Defaults are brought to the form the type is stored in: 2.6 becomes 3 for an int, and
        // 0.5 becomes 1 for a bool or trigger. Without a default the value is 0.
        if (pj.contains("default")) {
            const auto& d = pj["default"];
            if (d.is_boolean())
                p.value = d.get<bool>() ? 1.f : 0.f;
            else if (d.is_number())
                p.value = jsonFloat(d, "default");
            else
                return error = where + ": \"default\" must be a number or boolean", nullptr;
            if (p.type == AnimParamType::Int) p.value = std::round(p.value);
            if (p.type == AnimParamType::Bool || p.type == AnimParamType::Trigger)
                p.value = p.value != 0 ? 1.f : 0.f;
        }
        c->parameters.push_back(p);
    }

    const auto states = jsonList(doc, "states");
    // With at least one state, the initial defaultState of 0 is a valid index, which reset() uses
    // unchecked.
    if (!states.is_array() || states.empty()) return error = "needs at least one state", nullptr;
    for (size_t i = 0; i < states.size(); ++i) {
        const auto& sj = states[i];
        std::string where = "state " + std::to_string(i);
        if (!sj.is_object() || !sj.contains("name") || !sj["name"].is_string())
            return error = where + ": needs a \"name\"", nullptr;
        AnimState s;
        s.name = sj["name"].get<std::string>();
        where = "state \"" + s.name + "\"";
        if (s.name == "any") return error = where + ": \"any\" names every state in transitions", nullptr;
        if (c->findState(s.name) >= 0) return error = where + " appears twice", nullptr;
        std::string why;
        // A state may have both a clip and a blend; the blend then decides length and pose, and
        // the clip's events do not fire. With neither, the state has length 0.
        if (sj.contains("clip") && !sj["clip"].is_null()) {
            s.clip = loadClip(sj["clip"], why);
            if (!s.clip) return error = where + ": " + why, nullptr;
        }
        if (sj.contains("blend")) {
            const auto& bj = sj["blend"];
            std::string pname = jsonMember(bj, "parameter", std::string());
            // A missing or misspelt parameter gives -1 and is refused here, so sampleState can
            // index with blendParam directly.
            s.blendParam = c->findParam(pname);
            if (s.blendParam < 0 || c->parameters[size_t(s.blendParam)].type != AnimParamType::Float)
                return error = where + ": blend needs a float parameter, not \"" + pname + "\"", nullptr;
            const auto motions = jsonList(bj, "motions");
            // stateLength and sampleState take front() and back() of a blend, so one that is
            // present must not be empty.
            if (motions.empty()) return error = where + ": blend needs motions", nullptr;
            for (auto& mj : motions) {
                AnimBlendMotion m;
                m.threshold = jsonMember(mj, "threshold", 0.f);
                m.clip = loadClip(mj.is_object() ? mj.value("clip", nlohmann::json()) : nlohmann::json(), why);
                if (!m.clip) return error = where + ": " + why, nullptr;
                s.blend.push_back(m);
            }
            // The search for neighbouring motions needs rising thresholds. The stable sort keeps
            // motions with equal thresholds in file order.
            std::stable_sort(s.blend.begin(), s.blend.end(),
                             [](auto& a, auto& b) { return a.threshold < b.threshold; });
        }
        s.speed = jsonMember(sj, "speed", 1.f);
        if (sj.contains("loop")) {
            if (!sj["loop"].is_boolean()) return error = where + ": \"loop\" must be true or false", nullptr;
            s.loop = sj["loop"].get<bool>() ? 1 : 0;
        }
        // Only the names are kept here; each Animator makes its own instances from them in
        // ensureInstance.
        for (auto& bj : jsonList(sj, "behaviours")) {
            if (!bj.is_string() || !StateBehaviours::exists(bj.get<std::string>()))
                return error = where + ": unknown state behaviour " + bj.dump(), nullptr;
            s.behaviours.push_back(bj.get<std::string>());
        }
        c->states.push_back(std::move(s));
    }
    if (doc.contains("defaultState")) {
        // A value that is not a string becomes -1 and is refused like an unknown name.
        c->defaultState =
            doc["defaultState"].is_string() ? c->findState(doc["defaultState"].get<std::string>()) : -1;
        if (c->defaultState < 0) return error = "unknown default state " + doc["defaultState"].dump(), nullptr;
    }

    const auto transitions = jsonList(doc, "transitions");
    for (size_t i = 0; i < transitions.size(); ++i) {
        const auto& tj = transitions[i];
        std::string where = "transition " + std::to_string(i);
        if (!tj.is_object()) return error = where + ": expected an object", nullptr;
        AnimTransition t;
        std::string from = jsonMember(tj, "from", std::string()), to = jsonMember(tj, "to", std::string());
        // Here -1 can mean "any" or an unknown name, so the check below also looks at the text of
        // "from".
        t.from = from == "any" ? -1 : c->findState(from);
        t.to = c->findState(to);
        if ((from != "any" && t.from < 0) || t.to < 0)
            return error = where + ": unknown state \"" + (t.to < 0 ? to : from) + "\"", nullptr;
        if (tj.contains("exitTime")) {
            if (!tj["exitTime"].is_number()) return error = where + ": \"exitTime\" must be a number", nullptr;
            t.hasExitTime = true;
            t.exitTime = jsonFloat(tj["exitTime"], "exitTime");
        }
        for (auto& cj : jsonList(tj, "conditions")) {
            AnimCondition cond;
            std::string pname = jsonMember(cj, "parameter", std::string());
            cond.param = c->findParam(pname);
            if (cond.param < 0) return error = where + ": unknown parameter \"" + pname + "\"", nullptr;
            AnimParamType pt = c->parameters[size_t(cond.param)].type;
            std::string mode = jsonMember(cj, "mode", std::string("if"));
            // The mode must suit the parameter's type: "if" takes a bool or trigger, "ifNot" a
            // bool only, "greater" and "less" a float or int, and the equality modes an int only.
            bool flag = pt == AnimParamType::Bool || pt == AnimParamType::Trigger;
            bool ok = true;
            if (mode == "if")
                cond.mode = AnimConditionMode::If, ok = flag;
            else if (mode == "ifNot")
                cond.mode = AnimConditionMode::IfNot, ok = pt == AnimParamType::Bool;
            else if (mode == "greater")
                cond.mode = AnimConditionMode::Greater, ok = !flag;
            else if (mode == "less")
                cond.mode = AnimConditionMode::Less, ok = !flag;
            else if (mode == "equals")
                cond.mode = AnimConditionMode::Equals, ok = pt == AnimParamType::Int;
            else if (mode == "notEqual")
                cond.mode = AnimConditionMode::NotEqual, ok = pt == AnimParamType::Int;
            else
                return error = where + ": unknown condition mode \"" + mode + "\"", nullptr;
            if (!ok)
                return error = where + ": mode \"" + mode + "\" does not apply to " + typeName(pt) + " \"" +
                               pname + "\"",
                       nullptr;
            // Without a "value" the comparison is with 0, so a bare "greater" holds for a positive
            // parameter. The flag modes ignore it.
            cond.value = jsonMember(cj, "value", 0.f);
            t.conditions.push_back(cond);
        }
        c->transitions.push_back(std::move(t));
    }
    return c;
}
} // namespace

std::shared_ptr<AnimatorController> AnimatorController::fromJson(const nlohmann::json& doc,
                                                                 const std::string& name, std::string& error) {
    // Members of the wrong type rise as exceptions from the readers' helpers; they are refusals too.
    try {
        return readController(doc, name, error);
    } catch (const std::exception& e) {
        error = e.what();
        return nullptr;
    }
}

// ---- animator -------------------------------------------------------------------------------

void Animator::ensureInstance() {
    // While the controller stays the same, behaviour instances and clip bindings survive a reset,
    // including whatever the behaviours remember.
    if (instanceOf_ == controller.get()) return;
    instanceOf_ = controller.get();
    behaviours_.clear();
    // The keys are plain pointers to clips of the previous controller, which may no longer exist.
    bindings_.clear();
    if (!controller) return;
    for (auto& s : controller->states) {
        // A list is added even for a state without behaviours, so that behaviours_ has the same
        // indices as the controller's states.
        auto& list = behaviours_.emplace_back();
        for (auto& n : s.behaviours)
            if (auto b = StateBehaviours::create(n)) list.push_back(std::move(b));
    }
}

void Animator::reset() {
    // Moving the generation on tells a step() that is still running further up the call stack to
    // stop.
    ++generation_;
    ensureInstance();
    if (!controller) {
        current_ = -1;
        state.clear();
        params_.clear();
        return;
    }
    // The parameters must be copied before sampleState below, which reads the blend parameter from
    // params_.
    params_ = controller->parameters;
    current_ = controller->defaultState;
    state = controller->states[size_t(current_)].name;
    time_ = 0;
    // A negative start lets the first step fire events placed at time 0.
    eventsFrom_ = -1;
    // Enter hooks wait for the next step, so hooks added between enabling and that step still hear
    // of the default state. The pose itself is set at once.
    pendingEnter_ = true;
    sampleState(current_, 0);
}

void Animator::onEnable() {
    reset();
    if (auto* m = AnimModule::get()) m->add(*this);
}

void Animator::onDisable() {
    // Switching off in the middle of a step ends that step, even if the object is enabled again
    // before control returns to it.
    ++generation_;
    if (auto* m = AnimModule::get()) m->remove(*this);
}

void Animator::onDestroy() {
    if (auto* m = AnimModule::get()) m->remove(*this);
}

const AnimParam* Animator::param(const std::string& name) const {
    for (auto& p : params_)
        if (p.name == name) return &p;
    return nullptr;
}

// The setters' lookup needs the exact type, so setFloat on an int parameter logs an error and
// changes nothing. The getters use the other overload, which neither checks types nor logs.
AnimParam* Animator::param(const std::string& name, AnimParamType wanted, const char* what) {
    for (auto& p : params_)
        if (p.name == name) {
            if (p.type != wanted) {
                logError("Animator on {}: parameter \"{}\" is a {}, not a {}", object().path(), name,
                         typeName(p.type), what);
                return nullptr;
            }
            return &p;
        }
    logError("Animator on {}: no parameter \"{}\"", object().path(), name);
    return nullptr;
}

void Animator::setFloat(const std::string& name, float v) {
    if (auto* p = param(name, AnimParamType::Float, "float")) p->value = v;
}
void Animator::setInteger(const std::string& name, int v) {
    if (auto* p = param(name, AnimParamType::Int, "int")) p->value = float(v);
}
void Animator::setBool(const std::string& name, bool v) {
    if (auto* p = param(name, AnimParamType::Bool, "bool")) p->value = v ? 1.f : 0.f;
}
void Animator::setTrigger(const std::string& name) {
    // The trigger stays set over any number of steps until a transition uses it, resetTrigger
    // clears it or the machine restarts.
    if (auto* p = param(name, AnimParamType::Trigger, "trigger")) p->value = 1;
}
void Animator::resetTrigger(const std::string& name) {
    if (auto* p = param(name, AnimParamType::Trigger, "trigger")) p->value = 0;
}
float Animator::getFloat(const std::string& name) const {
    auto* p = param(name);
    return p ? p->value : 0.f;
}
int Animator::getInteger(const std::string& name) const {
    auto* p = param(name);
    return p ? int(p->value) : 0;
}
bool Animator::getBool(const std::string& name) const {
    auto* p = param(name);
    return p && p->value != 0;
}
bool Animator::hasParameter(const std::string& name) const { return param(name) != nullptr; }

// Length of the state in seconds before speed is applied. With motions of lengths 1 and 2 at
// thresholds 0 and 0.5, a parameter of 0.2 gives u = 0.4 and a length of 0.6 + 0.8 = 1.4. Outside
// the thresholds the nearest end motion counts alone.
float Animator::stateLength(const AnimState& s) const {
    if (!s.blend.empty()) {
        // A blend lasts as long as its motions' lengths weighted like their samples.
        float p = s.blendParam >= 0 && size_t(s.blendParam) < params_.size()
                      ? params_[size_t(s.blendParam)].value
                      : 0;
        const auto& b = s.blend;
        if (p <= b.front().threshold || b.size() == 1) return b.front().clip->length;
        if (p >= b.back().threshold) return b.back().clip->length;
        for (size_t i = 1; i < b.size(); ++i)
            if (p <= b[i].threshold) {
                float span = b[i].threshold - b[i - 1].threshold;
                float u = span > 0 ? (p - b[i - 1].threshold) / span : 1;
                return b[i - 1].clip->length * (1 - u) + b[i].clip->length * u;
            }
    }
    return s.clip ? s.clip->length : 0;
}

AnimatorStateInfo Animator::currentStateInfo() const {
    AnimatorStateInfo info;
    if (!controller || current_ < 0) return info;
    const auto& s = controller->states[size_t(current_)];
    info.name = s.name;
    info.length = stateLength(s);
    // The time is not wrapped, so a looping state halfway through its third pass reports 2.5. A
    // state without length reports 1 and so meets an exit time of 1 at once.
    info.normalizedTime = info.length > 0 ? time_ / info.length : 1.f;
    return info;
}

float Animator::currentNormalizedTime() const {
    if (!controller || current_ < 0) return 0;
    const float length = stateLength(controller->states[size_t(current_)]);
    return length > 0 ? time_ / length : 1.f;
}

void Animator::sampleState(int index, float t) {
    const auto& s = controller->states[size_t(index)];
    auto clipTime = [&](const AnimationClip& c, float at) {
        // A forced loop repeats even a clip that plays once: at time 5 a clip of length 2 is read
        // at 1. A ping-pong clip that loops keeps its own wrapping. Without looping, the time is
        // held within the clip, so its last pose stays.
        bool loops = s.loop < 0 ? (c.wrap == WrapMode::Loop || c.wrap == WrapMode::PingPong) : s.loop == 1;
        if (!loops) return std::clamp(at, 0.f, c.length);
        if (c.wrap == WrapMode::PingPong) return c.wrapTime(at);
        return c.length > 0 ? std::fmod(at, c.length) : 0.f;
    };
    if (s.blend.empty()) {
        // The map creates a clip's binding on first use and keeps it for later samples.
        if (s.clip) bindings_[s.clip.get()].apply(*s.clip, object(), clipTime(*s.clip, t));
        return;
    }
    // Motions of a blend run in step: each at the same fraction of its own length.
    float len = stateLength(s);
    // With the lengths 1 and 2 above and a state length of 1.4, a time of 0.7 gives 0.5, so the
    // clips are read at 0.5 and 1.
    float frac = len > 0 ? t / len : 0;
    float p = params_[size_t(s.blendParam)].value;
    const auto& b = s.blend;
    auto add = [&](const AnimBlendMotion& m, float w) {
        // A parameter exactly on a threshold gives the lower neighbour weight 0, and it is left
        // out of the pose altogether.
        if (w <= 0) return;
        bindings_[m.clip.get()].addTo(pose_, *m.clip, object(), clipTime(*m.clip, frac * m.clip->length), w);
    };
    if (p <= b.front().threshold || b.size() == 1)
        add(b.front(), 1);
    else if (p >= b.back().threshold)
        add(b.back(), 1);
    else
        for (size_t i = 1; i < b.size(); ++i)
            if (p <= b[i].threshold) {
                float span = b[i].threshold - b[i - 1].threshold;
                float u = span > 0 ? (p - b[i - 1].threshold) / span : 1;
                add(b[i - 1], 1 - u);
                add(b[i], u);
                break;
            }
    // Both motions are gathered before anything is written; written one by one, the second would
    // overwrite the first.
    pose_.write();
}

// Every condition must hold. An empty list holds too, so a transition without conditions depends
// on its exit time alone, or is open at once if it has none.
bool Animator::conditionsHold(const AnimTransition& t) const {
    for (auto& c : t.conditions) {
        float v = params_[size_t(c.param)].value;
        bool ok = false;
        switch (c.mode) {
        case AnimConditionMode::If: ok = v != 0; break;
        case AnimConditionMode::IfNot: ok = v == 0; break;
        case AnimConditionMode::Greater: ok = v > c.value; break;
        case AnimConditionMode::Less: ok = v < c.value; break;
        // The document's value is a float and is rounded to the nearest whole number, so 2.6 is
        // compared as 3.
        case AnimConditionMode::Equals: ok = int(v) == int(std::lround(c.value)); break;
        case AnimConditionMode::NotEqual: ok = int(v) != int(std::lround(c.value)); break;
        }
        if (!ok) return false;
    }
    return true;
}

int Animator::addHook(const std::string& stateName, StateHook fn, Component* owner, bool exit) {
    // Ownership is stored as its own flag, because an expired weak pointer looks the same as one
    // that was never set.
    Hook h{nextHookId_++, stateName, exit, owner != nullptr, {}, std::move(fn)};
    if (owner) h.owner = owner->weak_from_this();
    // An unknown state is only logged. The hook is kept and matched by name, so it can run once a
    // controller with such a state is set.
    if (controller && controller->findState(stateName) < 0)
        logError("Animator on {}: hook for unknown state \"{}\"", object().path(), stateName);
    hooks_.push_back(std::move(h));
    return hooks_.back().id;
}

int Animator::onStateEnter(const std::string& s, StateHook fn, Component* owner) {
    return addHook(s, std::move(fn), owner, false);
}
int Animator::onStateExit(const std::string& s, StateHook fn, Component* owner) {
    return addHook(s, std::move(fn), owner, true);
}
void Animator::removeStateHook(int id) {
    std::erase_if(hooks_, [id](const Hook& h) { return h.id == id; });
}

// Runs the state's own behaviours first, then the callbacks registered for its name in the order
// they were added.
void Animator::runHooks(int stateIndex, bool exit, const AnimatorStateInfo& info) {
    // Hooks may switch the object off or start the machine over; the caller checks the generation.
    // Hold the behaviours alive even if a hook swaps the controller.
    if (size_t(stateIndex) < behaviours_.size()) {
        // These plain pointers do not keep the behaviours alive: ensureInstance destroys them when
        // the controller changes. The loop therefore compares instanceOf_ before each call.
        std::vector<StateMachineBehaviour*> list;
        for (auto& b : behaviours_[size_t(stateIndex)]) list.push_back(b.get());
        const AnimatorController* inst = instanceOf_;
        for (auto* b : list) {
            if (instanceOf_ != inst) break;
            if (exit)
                b->onStateExit(*this, info);
            else
                b->onStateEnter(*this, info);
        }
    }
    // Hooks of destroyed owners are dropped here, before any are chosen, so their callbacks are
    // not run.
    std::erase_if(
        hooks_, [](const Hook& h) { return h.owned && (h.owner.expired() || h.owner.lock()->isDestroyed()); });
    // Callbacks may add or remove hooks, which would invalidate iterators into hooks_. Going by
    // id, a hook removed meanwhile is skipped and one added meanwhile waits for the next occasion.
    std::vector<int> ids;
    for (auto& h : hooks_)
        if (h.exit == exit && h.state == info.name) ids.push_back(h.id);
    for (int id : ids) {
        auto it = std::find_if(hooks_.begin(), hooks_.end(), [id](const Hook& h) { return h.id == id; });
        if (it == hooks_.end()) continue;
        auto fn = it->fn; // the hook may remove itself
        fn(*this, info);
    }
}

void Animator::step(float dt) {
    // A controller that was swapped or set since the last reset starts in its default state before
    // any time passes.
    if (instanceOf_ != controller.get() || (controller && current_ < 0)) reset();
    if (!controller || current_ < 0 || size_t(current_) >= controller->states.size()) return;
    auto keep = controller; // hooks may swap the controller
    unsigned gen = generation_;
    // The default state's enter hooks run before its first update, and before the time moves.
    if (pendingEnter_) {
        pendingEnter_ = false;
        runHooks(current_, false, currentStateInfo());
        if (gen != generation_ || !isActiveAndEnabled()) return;
    }
    // This reference, like the chosen transition later, points into the controller, which stays
    // valid because keep holds it.
    const AnimState& s = keep->states[size_t(current_)];
    time_ += dt * speed * s.speed;
    sampleState(current_, time_);
    // Sampling can itself switch the object off, for instance through a track on "active", so the
    // check is needed here too.
    if (gen != generation_ || !isActiveAndEnabled()) return;
    if (s.clip && s.blend.empty()) {
        float from = eventsFrom_;
        // Stored before the events are sent: a message may restart the machine, and a later store
        // would overwrite the -1 set by reset(). A step from 0.4 to 0.6 fires an event at 0.5, and
        // the next step starts after 0.6.
        eventsFrom_ = time_;
        fireClipEvents(*s.clip, from, time_, object());
        if (gen != generation_ || !isActiveAndEnabled()) return;
    }
    if (current_ < int(behaviours_.size()) && !behaviours_[size_t(current_)].empty()) {
        auto info = currentStateInfo();
        for (auto& b : behaviours_[size_t(current_)]) {
            b->onStateUpdate(*this, info);
            // Checked after each call, because an update that restarts the machine with another
            // controller destroys the list being walked.
            if (gen != generation_ || !isActiveAndEnabled()) return;
        }
    }

    // Only the normalised time is needed to choose; the whole state info (with its name) is made
    // once a transition is taken. Choosing changes nothing, so both see the same state.
    const float beforeTime = currentNormalizedTime();
    const AnimTransition* chosen = nullptr;
    // The first pass looks at transitions from any state, the second at those from the current
    // one. Within a pass the first match in file order wins.
    for (int pass = 0; pass < 2 && !chosen; ++pass)
        for (auto& t : keep->transitions) {
            if (pass == 0 ? t.from != -1 : t.from != current_) continue;
            if (pass == 0 && t.to == current_) continue; // "any" does not restart the state it is in
            // The small margin absorbs rounding, so a time of 0.9999995 already meets an exit time
            // of 1.
            if (t.hasExitTime && beforeTime + 1e-6f < t.exitTime) continue;
            if (!conditionsHold(t)) continue;
            chosen = &t;
            break;
        }
    if (!chosen) return;
    // Taken before current_ and time_ change, so that exit hooks are told about the state being
    // left.
    const AnimatorStateInfo before = currentStateInfo();
    // Only the chosen transition's triggers are used up; others stay set. Clearing before the
    // hooks run lets a hook set the same trigger again for a later step.
    for (auto& c : chosen->conditions)
        if (params_[size_t(c.param)].type == AnimParamType::Trigger) params_[size_t(c.param)].value = 0;
    int left = current_;
    ++generation_;
    // The new number is taken over, so the check below reacts only to a further restart or
    // switch-off caused by the exit hooks.
    gen = generation_;
    current_ = chosen->to;
    state = keep->states[size_t(current_)].name;
    // Time beyond the point of the transition is not carried over; the new state starts at 0 and
    // first advances in the next step.
    time_ = 0;
    eventsFrom_ = -1;
    // The new pose is in place, and current_ already names the new state, when the exit hooks run.
    sampleState(current_, 0);
    runHooks(left, true, before);
    if (gen != generation_ || !isActiveAndEnabled()) return;
    // Skipped if an exit hook restarted the machine; reset() has then arranged the enter hooks of
    // the default state instead.
    runHooks(current_, false, currentStateInfo());
}

} // namespace ws
