/*
 * Runs the world one frame at a time: it advances the clocks, calls behaviours in hierarchy order,
 * resumes routines, and applies destroys and scene loads at the end. An engine holds two scenes,
 * the active one that a load replaces and a persistent one that outlives loads. Walk order and tag
 * lists are cached and rebuilt when flagged dirty. Removal requested during a frame is held back
 * to its end, so the raw pointers used by a running pass stay valid. Modules are called at fixed
 * points between these steps.
 */
#include "engine/core/engine.h"

#include "engine/core/registry.h"
#include "engine/log/log.h"

#include <algorithm>

namespace ws {

namespace {
Engine* g_engine = nullptr;
}

const char* platformName(Platform p) {
    switch (p) {
    case Platform::Android: return "android";
    case Platform::IOS: return "ios";
    default: return "desktop";
    }
}

// ---- Scene ----------------------------------------------------------------------------------

void Scene::addRoot(std::shared_ptr<SceneObject> obj) {
    obj->parent_ = nullptr;
    obj->setSceneRecursive(this);
    roots_.push_back(std::move(obj));
    // Scenes can exist without an engine, and the engine's own two are created before it registers
    // itself, hence the check.
    if (Engine::exists()) Engine::get().markHierarchyDirty();
}

std::shared_ptr<SceneObject> Scene::removeRoot(SceneObject* obj) {
    auto it = std::find_if(roots_.begin(), roots_.end(), [&](auto& p) { return p.get() == obj; });
    if (it == roots_.end()) return nullptr;
    // Copied before the erase, which could otherwise drop the last reference; the caller receives
    // the object alive.
    auto keep = *it;
    roots_.erase(it);
    if (Engine::exists()) Engine::get().markHierarchyDirty();
    return keep;
}

// Splits off the first name as the root: "/A/B/C" looks for root "A" and then for "B/C" below it.
// Roots may share a name, so when one lacks the child the search goes on to the next.
SceneObject* Scene::findPath(const std::string& path) const {
    std::string p = path;
    if (!p.empty() && p[0] == '/') p.erase(0, 1);
    size_t slash = p.find('/');
    std::string rootName = p.substr(0, slash);
    for (auto& r : roots_) {
        if (r->name() != rootName || r->isDestroyed()) continue;
        if (slash == std::string::npos) return r.get();
        if (auto* o = r->findChild(p.substr(slash + 1))) return o;
    }
    return nullptr;
}

// ---- routines -------------------------------------------------------------------------------

void Routine::promise_type::unhandled_exception() {
    try {
        // Rethrown only to learn its type. The error ends this routine here and does not reach the
        // frame loop.
        throw;
    } catch (const std::exception& e) {
        logError("routine stopped by an error: {}", e.what());
    } catch (...) {
        logError("routine stopped by an unknown error");
    }
    finished = true;
}

void Routine::promise_type::waitNextFrame() {
    wait = Wait::NextFrame;
    // runRoutines wants a frame count greater than this one, so a wait begun in frame 10 ends in
    // frame 11 at the earliest.
    frameAfter = Time::frameCount;
}

std::coroutine_handle<> Routine::await_suspend(std::coroutine_handle<promise_type> parent) {
    parent.promise().wait = Wait::Child;
    // The links run both ways: runRoutines follows `child` down to the routine that is really
    // waiting, and `continuation` leads back to the parent. Returning the child's handle starts it
    // at once.
    parent.promise().child = h_;
    h_.promise().continuation = parent;
    return h_;
}

// The finished child hands straight back to its parent (final_suspend), whose next wait replaces
// Wait::Child; the child's frame dies with the awaited temporary.
void Routine::await_resume() {}

void WaitSeconds::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    auto& p = h.promise();
    p.wait = realtime ? Routine::Wait::SecondsRealtime : Routine::Wait::Seconds;
    // Stored as a point on the clock that matches the wait kind: 0.5 seconds asked for at time 2.0
    // wakes at 2.5.
    p.wakeAt = (realtime ? Time::unscaledTime : Time::time) + seconds;
}

RoutineRecord::~RoutineRecord() { releaseFrame(); }

void RoutineRecord::releaseFrame() {
    if (root) root.destroy();
    // Cleared so that a second call does nothing; a cancelled record is released by the routine
    // pass and again by its destructor.
    root = {};
}

bool RoutineHandle::running() const { return rec_ && !rec_->done && !rec_->cancelled; }
void RoutineHandle::stop() {
    if (rec_) rec_->cancelled = true;
}
const std::any& RoutineHandle::lastYielded() const {
    static const std::any empty;
    if (!rec_ || !rec_->root) return empty;
    // The reference points into the coroutine's frame, so it holds only until that frame is
    // released.
    return rec_->root.promise().yielded;
}
WaitUntil RoutineHandle::finished() const {
    auto r = rec_;
    // Captures the record and not the handle, so the wait still works after the handle is gone. An
    // empty handle counts as finished.
    return waitUntil([r] { return !r || r->done || r->cancelled; });
}

// ---- Engine ---------------------------------------------------------------------------------

Engine::Engine()
    : active_(std::make_unique<Scene>("")), persistent_(std::make_unique<Scene>("DontDestroyOnLoad")) {
    static unsigned long long serials = 0;
    // Grows with each engine built, so two engines can be told apart even if they occupy the same
    // address.
    serial_ = ++serials;
    g_engine = this;
    Time::reset();
}

Engine::~Engine() {
    // Modules hear of the unload first, in reverse order of adding. The objects are then destroyed
    // while modules and the global pointer still exist, so destroy hooks can reach both.
    for (auto it = modules_.rbegin(); it != modules_.rend(); ++it) (*it)->sceneUnloading(*active_);
    destroyScene(*active_);
    destroyScene(*persistent_);
    routines_.clear();
    modules_.clear();
    ++modulesVersion_;
    if (g_engine == this) g_engine = nullptr;
}

// Needs a living engine; where there may be none, ask exists() first.
Engine& Engine::get() { return *g_engine; }
bool Engine::exists() { return g_engine != nullptr; }

EngineModule& Engine::addModule(std::unique_ptr<EngineModule> m) {
    modules_.push_back(std::move(m));
    ++modulesVersion_;
    return *modules_.back();
}

// Only noted here; a later request in the same frame replaces an earlier one.
void Engine::loadScene(const std::string& name) { pendingLoad_ = name; }
void loadScene(const std::string& name) { Engine::get().loadScene(name); }

bool Engine::loadSceneNow(const std::string& name) {
    pendingLoad_ = name;
    applySceneLoad();
    return active_->name() == name;
}

const Engine::BehaviourOrder& Engine::order() {
    if (orderDirty_ || !order_) {
        // Built as a new list, not edited in place, because a running runHook may still be walking
        // the old one. An object's components come before its children, and the active scene
        // before the persistent one.
        auto next = std::make_shared<BehaviourOrder>();
        if (order_) next->all.reserve(order_->all.size());
        std::function<void(SceneObject&)> walk = [&](SceneObject& o) {
            for (auto& c : o.components_) {
                if (!c->isBehaviour() || c->destroyed_) continue;
                auto* b = static_cast<Behaviour*>(c.get());
                // Inactive behaviours are listed too; whether one is called is decided at the
                // moment of the call.
                next->all.push_back(b);
                if (b->frameHooks_ & FrameHookUpdate) next->update.push_back(b);
                if (b->frameHooks_ & FrameHookLateUpdate) next->lateUpdate.push_back(b);
                if (b->frameHooks_ & FrameHookFixedUpdate) next->fixedUpdate.push_back(b);
            }
            for (auto& ch : o.children_) walk(*ch);
        };
        for (auto& r : active_->roots_) walk(*r);
        for (auto& r : persistent_->roots_) walk(*r);
        order_ = std::move(next);
        orderDirty_ = false;
    }
    return *order_;
}

const std::vector<SceneObject*>& Engine::objectsWithTag(const std::string& tag) {
    if (tagsDirty_) {
        tags_.clear();
        std::function<void(SceneObject&)> walk = [&](SceneObject& o) {
            // A destroyed object hides its whole subtree, while inactive objects are kept. The
            // returned list is valid only until the next rebuild.
            if (o.destroyed_) return;
            tags_[o.tag_].push_back(&o);
            for (auto& ch : o.children_) walk(*ch);
        };
        for (auto& r : active_->roots_) walk(*r);
        for (auto& r : persistent_->roots_) walk(*r);
        tagsDirty_ = false;
    }
    static const std::vector<SceneObject*> none;
    auto it = tags_.find(tag);
    return it == tags_.end() ? none : it->second;
}

void Engine::runHook(std::vector<Behaviour*> BehaviourOrder::*list, void (Behaviour::*hook)()) {
    order();
    // Holds on to the list for the whole pass, as a hook may change the hierarchy and cause a
    // rebuild. Behaviours added meanwhile wait for the next pass, and those switched off meanwhile
    // are skipped by the check below.
    std::shared_ptr<const BehaviourOrder> pass = order_;
    for (Behaviour* b : (*pass).*list)
        if (b->started_ && b->isActiveAndEnabled()) (b->*hook)();
}

void Engine::forEachObject(const std::function<void(SceneObject&)>& fn) {
    std::function<void(SceneObject&)> walk = [&](SceneObject& o) {
        fn(o);
        for (auto& ch : o.children_) walk(*ch);
    };
    // The root lists are copied so that `fn` may add or remove roots. Child lists are walked
    // directly, so `fn` must not change the children of the object it is given.
    auto roots = active_->roots_;
    for (auto& r : roots) walk(*r);
    auto keep = persistent_->roots_;
    for (auto& r : keep) walk(*r);
}

// Held weakly, so a behaviour that dies before its start is simply passed over.
void Engine::queueStart(Behaviour& b) { startQueue_.push_back(b.weak_from_this()); }

void Engine::queueDestroy(std::shared_ptr<SceneObject> obj) {
    // Switch it off now so that it gets no further calls this frame; memory goes at frame end.
    if (!inFrame_) {
        if (obj->parent_)
            obj->parent_->detachChild(obj.get());
        else if (obj->scene_)
            obj->scene_->removeRoot(obj.get());
        obj->destroyTree();
        markHierarchyDirty();
        return;
    }
    // The object stays in its parent's list until applyDestroys, because a walk may be standing on
    // that list.
    obj->destroyTree();
    destroyObjects_.push_back(std::move(obj));
    markHierarchyDirty();
}

void Engine::queueDestroy(std::shared_ptr<Component> c) {
    cancelRoutinesOf(*c);
    if (c->isBehaviour()) {
        auto& b = static_cast<Behaviour&>(*c);
        b.disableHooks();
    }
    // onDestroy runs only for a component that was created, and before the destroyed mark is set,
    // so the hook still sees itself as alive.
    if (c->created_) c->onDestroy();
    c->destroyed_ = true;
    destroyComponents_.push_back(std::move(c));
    markHierarchyDirty();
    if (!inFrame_) applyDestroys();
}

RoutineHandle Engine::startRoutine(Behaviour& owner, Routine r) {
    auto rec = std::make_shared<RoutineRecord>();
    rec->root = r.release();
    rec->owner = owner.weak_from_this();
    if (!rec->root) return {};
    if (!owner.object().activeInHierarchy() || owner.isDestroyed()) {
        // Starting a routine on an inactive object does nothing.
        logError("routine not started: {} is inactive", owner.object().path());
        return {};
    }
    // Listed before its first step, so that cancelRoutinesOf finds it if that step destroys the
    // owner. The step runs right here, up to the first wait.
    routines_.push_back(rec);
    rec->root.resume();
    if (rec->root.done() || rec->root.promise().finished) rec->done = true;
    return RoutineHandle(rec);
}

void Engine::cancelRoutinesOf(const Component& owner) {
    for (auto& r : routines_) {
        auto o = r->owner.lock();
        if (o.get() == &owner) r->cancelled = true;
    }
}

void Engine::runStarts() {
    // Starting may activate more behaviours; they start in the same pass.
    for (size_t i = 0; i < startQueue_.size(); ++i) {
        auto c = startQueue_[i].lock();
        if (!c) continue;
        auto& b = static_cast<Behaviour&>(*c);
        // Cleared before the checks, so a behaviour that is inactive now can be queued again
        // later.
        b.startQueued_ = false;
        if (b.started_ || !b.isActiveAndEnabled()) continue;
        // Set before the call, so that the behaviour already counts as started inside onStart and
        // cannot be started twice.
        b.started_ = true;
        b.onStart();
    }
    startQueue_.clear();
}

void Engine::runRoutines() {
    // Works on a copy: routines started during the pass are added to the real list and first
    // looked at in the next pass.
    auto list = routines_;
    for (auto& rec : list) {
        if (rec->done || rec->cancelled) continue;
        auto owner = rec->owner.lock();
        if (!owner || owner->isDestroyed() || !owner->object().activeInHierarchy()) {
            // An inactive owner ends the routine for good; switching the object on again does not
            // resume it.
            rec->cancelled = true;
            continue;
        }
        auto leaf = rec->root;
        while (leaf.promise().wait == Routine::Wait::Child && leaf.promise().child) leaf = leaf.promise().child;
        auto& p = leaf.promise();
        bool ready = false;
        switch (p.wait) {
        case Routine::Wait::None: ready = true; break;
        // The small margin absorbs rounding in the summed frame times, which could otherwise delay
        // a wake-up by a frame.
        case Routine::Wait::Seconds: ready = Time::time + 1e-9 >= p.wakeAt; break;
        case Routine::Wait::SecondsRealtime: ready = Time::unscaledTime + 1e-9 >= p.wakeAt; break;
        case Routine::Wait::NextFrame: ready = Time::frameCount > p.frameAfter; break;
        case Routine::Wait::Until: ready = !p.until || p.until(); break;
        case Routine::Wait::Child: ready = false; break;
        }
        if (!ready) continue;
        // Reset before resuming, because the routine sets its next wait while it runs and a later
        // reset would wipe that out.
        p.wait = Routine::Wait::None;
        p.until = nullptr;
        leaf.resume();
        if (rec->root.done() || rec->root.promise().finished) rec->done = true;
    }
    std::erase_if(routines_, [](auto& r) {
        if (!r->done && !r->cancelled) return false;
        // A cancelled routine's frame goes now, so what it holds (a download, say) is released
        // even while someone still keeps its handle.
        if (r->cancelled) r->releaseFrame();
        // A routine that ran to its end keeps its frame while a handle holds the record, so
        // lastYielded can still be read.
        return true;
    });
}

void Engine::applyDestroys() {
    // Taken out of the member first, so requests arriving meanwhile collect in a fresh list.
    auto objs = std::move(destroyObjects_);
    destroyObjects_.clear();
    for (auto& o : objs) {
        if (o->parent_)
            o->parent_->detachChild(o.get());
        else if (o->scene_)
            o->scene_->removeRoot(o.get());
    }
    auto comps = std::move(destroyComponents_);
    destroyComponents_.clear();
    for (auto& c : comps) {
        auto& list = c->object_->components_;
        std::erase_if(list, [&](auto& p) { return p.get() == c.get(); });
    }
    if (!objs.empty() || !comps.empty()) markHierarchyDirty();
}

void Engine::destroyScene(Scene& s) {
    auto roots = s.roots_;
    for (auto& r : roots) r->destroyTree();
    s.roots_.clear();
    markHierarchyDirty();
}

void Engine::applySceneLoad() {
    if (pendingLoad_.empty()) return;
    std::string name = std::move(pendingLoad_);
    // Cleared before the attempt, so a failed load is not repeated every frame and a request made
    // while loading is kept for later.
    pendingLoad_.clear();
    if (!builder_) {
        logError("cannot load scene \"{}\": no scene loader installed", name);
        return;
    }
    std::string error;
    // The new scene is built before the old one is touched, so a failure leaves the current scene
    // running.
    auto next = builder_(name, error);
    if (!next) {
        logError("scene \"{}\" not loaded: {}", name, error);
        return;
    }
    for (auto& m : modules_) m->sceneUnloading(*active_);
    destroyScene(*active_);
    // Routines of the old scene die with it; survivors' routines go on.
    std::erase_if(routines_, [](auto& r) {
        auto o = r->owner.lock();
        if (o && !o->isDestroyed()) return false;
        r->cancelled = true;
        r->releaseFrame();
        return true;
    });
    active_ = std::move(next);
    auto roots = active_->roots_;
    for (auto& r : roots) r->setSceneRecursive(active_.get());
    markHierarchyDirty();
    std::vector<SceneObject*> rootPtrs;
    for (auto& r : roots) rootPtrs.push_back(r.get());
    // All roots are activated together, after the scene has become the active one, so their hooks
    // can already find the whole scene through the engine.
    SceneObject::activateTrees(rootPtrs);
    for (auto& m : modules_) m->sceneLoaded(*active_);
}

void Engine::frame(float unscaledDt) {
    inFrame_ = true;
    // Taken before any module can hold the time, so the real clock runs on while the others stand
    // still.
    Time::realDeltaTime = unscaledDt;
    Time::realTime += unscaledDt;
    for (auto& m : modules_)
        if (m->holdsFrameTime()) unscaledDt = 0;
    Time::unscaledDeltaTime = unscaledDt;
    // Capped first, then scaled: with a cap of 0.1, a 0.5 second hitch at scale 2 advances time by
    // 0.2, while unscaledTime moves the full 0.5.
    Time::deltaTime = std::min(unscaledDt, Time::maxDeltaTime) * Time::timeScale;
    Time::unscaledTime += unscaledDt;
    Time::time += Time::deltaTime;
    ++Time::frameCount;

    // 1. input and queued callbacks
    for (auto& m : modules_) m->beginFrame();
    // Moved out so that a callback posted by another callback runs in the next frame instead of
    // growing the list being walked.
    auto posted = std::move(posted_);
    posted_.clear();
    for (auto& fn : posted) fn();

    // 2. starts of the freshly loaded or activated
    runStarts();

    // 3. fixed steps
    if (Time::timeScale > 0) {
        fixedOwed_ += Time::deltaTime;
        // What is left over carries into the next frame: 0.05 owed with a step of 0.02 runs two
        // steps and keeps 0.01. The margin lets a step through that rounding left just short.
        while (fixedOwed_ + 1e-7 >= Time::fixedDeltaTime) {
            fixedOwed_ -= Time::fixedDeltaTime;
            Time::inFixedStep = true;
            runHook(&BehaviourOrder::fixedUpdate, &Behaviour::onFixedUpdate);
            for (auto& m : modules_) m->fixedStep(Time::fixedDeltaTime);
            Time::inFixedStep = false;
        }
    }

    // 4. updates
    runStarts();
    runHook(&BehaviourOrder::update, &Behaviour::onUpdate);
    for (auto& m : modules_) m->afterUpdate();

    // 5. routines
    runRoutines();

    // 6. late updates
    runHook(&BehaviourOrder::lateUpdate, &Behaviour::onLateUpdate);
    for (auto& m : modules_) m->afterLateUpdate();

    // 7. render
    for (auto& m : modules_) m->render();

    // 8. scene load and destroys
    inFrame_ = false;
    // The flag is already down, so destroys requested from here on happen at once. Queued ones are
    // applied before the load, while the scene they belong to still exists.
    applyDestroys();
    applySceneLoad();
}

} // namespace ws
