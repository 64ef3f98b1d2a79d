/*
 * Keeps the object tree and its components in step. Writing a local value marks the poses below it
 * out of date, and the next read rebuilds them through the parents. Activation marks a whole tree
 * before its hooks run, and flags on the components keep creation single and enabling paired with
 * disabling. The Engine holds the scenes, the destroy and start queues and the routines, so
 * destroy requests and first starts are handed to it. Hooks may change the lists being walked, so
 * the walks that call them run over copies.
 */
#include "engine/core/object.h"

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/log/log.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <typeinfo>
#include <unordered_map>

namespace ws {

// ---- Transform ------------------------------------------------------------------------------

Transform* Transform::parent() const { return owner_.parent() ? &owner_.parent()->transform() : nullptr; }

// A point is scaled first, then rotated, then moved.
Mat4 Transform::localMatrix() const {
    Mat4 m = glm::translate(Mat4(1.0f), localPosition_);
    m *= glm::mat4_cast(localRotation_);
    m = glm::scale(m, localScale_);
    return m;
}

// Multiplies full matrices up to the root on each call and caches nothing. Unlike the kept pose,
// the product can hold shear, when a rotated child sits under an unevenly scaled parent.
Mat4 Transform::localToWorld() const {
    if (auto* p = parent()) return p->localToWorld() * localMatrix();
    return localMatrix();
}

// World poses compose translation, rotation and scale level by level (no shear), which is what
// every gameplay query needs and far cheaper than multiplying matrices up the hierarchy.
const Transform::Pose& Transform::remake() const {
    // One counter serves all transforms and is raised before use, so two rebuilds never share a
    // stamp and 0 stays free for a pose never made.
    static unsigned long long stamps = 0;
    if (const Transform* p = parent()) {
        // Reading the parent's pose may rebuild it in turn, up to the root. All ancestors are
        // therefore clean before this pose is marked clean, which the early stop in invalidate()
        // relies on.
        const Pose& pw = p->cachedPose();
        // With an unrotated parent at (10, 0, 0) of scale 2, a local position of (1, 0, 0) becomes
        // (12, 0, 0). Normalizing keeps rounding errors from building up down a deep chain.
        world_ = {pw.position + pw.rotation * (pw.scale * localPosition_),
                  glm::normalize(pw.rotation * localRotation_), pw.scale * localScale_};
    } else {
        world_ = {localPosition_, localRotation_, localScale_};
    }
    dirty_ = false;
    stamp_ = ++stamps;
    return world_;
}

void Transform::invalidate() {
    if (dirty_) return; // and so is everything below
    dirty_ = true;
    // queued_ stays set until the watcher calls clearMoved(), so a pose that is read and dirtied
    // again in between is not listed twice.
    if (watch_ && !queued_) {
        queued_ = true;
        watch_->moved.push_back(this);
    }
    for (auto& c : owner_.children()) c->transform().invalidate();
}

void Transform::setWatch(TransformWatch* w, uint32_t tag) {
    // The same watcher only gets a new tag; the transform is not listed again.
    if (watch_ == w) {
        watchTag_ = tag;
        return;
    }
    // The old watcher's list holds raw pointers, so this one has to leave it before the watcher
    // changes.
    if (watch_ && queued_) std::erase(watch_->moved, this);
    queued_ = false;
    watch_ = w;
    watchTag_ = tag;
    if (w) {
        queued_ = true;
        w->moved.push_back(this);
    }
}

Vec3 Transform::position() const { return cachedPose().position; }

// The world point is turned into the parent's space, so only the local position is written; a
// root's local position is its world position.
void Transform::setPosition(const Vec3& world) {
    setLocalPosition(parent() ? parent()->inverseTransformPoint(world) : world);
}

Quat Transform::rotation() const { return cachedPose().rotation; }

// Solves parent * local = world for the local rotation, hence the inverse on the left.
void Transform::setRotation(const Quat& world) {
    if (auto* p = parent())
        setLocalRotation(glm::normalize(glm::inverse(p->rotation()) * world));
    else
        setLocalRotation(glm::normalize(world));
}

Vec3 Transform::lossyScale() const { return cachedPose().scale; }

Vec3 Transform::transformPoint(const Vec3& p) const {
    const Pose& w = cachedPose();
    return w.position + w.rotation * (w.scale * p);
}

Vec3 Transform::inverseTransformPoint(const Vec3& p) const {
    const Pose& w = cachedPose();
    Vec3 local = glm::inverse(w.rotation) * (p - w.position);
    // An axis scaled to zero has no inverse; it gives 0 instead of an infinity or NaN that would
    // spread into local positions.
    auto safeDiv = [](float a, float b) { return std::abs(b) > 1e-12f ? a / b : 0.0f; };
    return {safeDiv(local.x, w.scale.x), safeDiv(local.y, w.scale.y), safeDiv(local.z, w.scale.z)};
}

// A local delta is turned by the world rotation but not scaled: (0, 0, 1) moves one world unit
// along forward(), even under a parent of scale 2.
void Transform::translate(const Vec3& delta, bool worldSpace) {
    if (worldSpace)
        setPosition(position() + delta);
    else
        setPosition(position() + rotation() * delta);
}

// Multiplying on the left turns about the world axes, on the right about the object's own axes.
void Transform::rotate(const Vec3& eulerDegrees, bool worldSpace) {
    Quat q = quatFromEuler(eulerDegrees);
    if (worldSpace)
        setRotation(q * rotation());
    else
        setLocalRotation(glm::normalize(localRotation_ * q));
}

void Transform::lookAt(const Vec3& target, const Vec3& up) {
    Vec3 d = target - position();
    // A target at the object's own position gives no direction, so the rotation stays as it is.
    if (glm::length(d) < 1e-6f) return;
    setRotation(lookRotation(d, up));
}

int Transform::childCount() const { return int(owner_.children().size()); }

Transform* Transform::child(int i) const {
    auto* c = owner_.child(i);
    return c ? &c->transform() : nullptr;
}

// Keyed by the address of the type's record, never by its name: classes of the same name in
// different files' unnamed namespaces are different types, and some runtimes compare type
// records by name. Two records of one type only cost a second answer.
unsigned Component::dynamicTypeIdOf(const std::type_info& t) {
    static std::mutex lock;
    static std::unordered_map<const std::type_info*, unsigned> ids;
    std::lock_guard<std::mutex> hold(lock);
    // The argument is computed before the insertion, so the first type gets 1 and the next 2. For
    // a known type the new number is dropped and the stored one returned. 0 is never handed out,
    // as Component uses it for "not asked yet".
    return ids.emplace(&t, unsigned(ids.size() + 1)).first->second;
}

// ---- SceneObject ----------------------------------------------------------------------------

SceneObject::SceneObject(std::string name) : name_(std::move(name)) {}
SceneObject::~SceneObject() = default;

SceneObject& SceneObject::create(const std::string& name, SceneObject* parent) {
    auto obj = std::make_shared<SceneObject>(name);
    SceneObject& ref = *obj;
    // The object is placed in the tree before it is activated, so that hooks find its parent and
    // scene. Under an inactive parent it stays inactive until that parent is activated.
    if (parent) {
        parent->addChild(obj);
        if (parent->activeInHierarchy_) ref.activateTree();
    } else {
        Engine::get().activeScene().addRoot(obj);
        ref.activateTree();
    }
    return ref;
}

void SceneObject::destroy(SceneObject& obj) {
    if (obj.destroyed_) return;
    Engine::get().queueDestroy(obj.shared_from_this());
}

void SceneObject::dontDestroyOnLoad(SceneObject& obj) {
    // Only roots belong to a scene's root list, so asking for a child keeps the whole tree it is
    // in.
    SceneObject* root = &obj;
    while (root->parent_) root = root->parent_;
    if (root->dontDestroy_) return;
    auto& eng = Engine::get();
    if (root->scene_) {
        // Holds ownership while the object is in neither root list.
        auto keep = root->scene_->removeRoot(root);
        if (keep) eng.persistentScene().addRoot(keep);
    }
    root->dontDestroy_ = true;
    eng.markHierarchyDirty();
}

namespace {
// Depth first, a parent before its children. An inactive object ends the search of its branch,
// since nothing below it can be active.
SceneObject* findIn(const std::vector<std::shared_ptr<SceneObject>>& list,
                    const std::function<bool(SceneObject&)>& pred) {
    for (auto& o : list) {
        if (!o->activeInHierarchy() || o->isDestroyed()) continue;
        if (pred(*o)) return o.get();
        if (auto* r = findIn(o->children(), pred)) return r;
    }
    return nullptr;
}
} // namespace

SceneObject* SceneObject::find(const std::string& nameOrPath) {
    auto& eng = Engine::get();
    // A slash anywhere selects the path lookup, so an object whose own name holds a slash is not
    // found by name. If the match in the active scene is inactive, the search goes on to the
    // persistent scene.
    if (nameOrPath.find('/') != std::string::npos) {
        for (Scene* s : {&eng.activeScene(), &eng.persistentScene()}) {
            SceneObject* o = s->findPath(nameOrPath);
            if (o && o->activeInHierarchy() && !o->isDestroyed()) return o;
        }
        return nullptr;
    }
    auto pred = [&](SceneObject& o) { return o.name() == nameOrPath; };
    if (auto* o = findIn(eng.activeScene().roots(), pred)) return o;
    return findIn(eng.persistentScene().roots(), pred);
}

SceneObject* SceneObject::findWithTag(const std::string& tag) {
    for (SceneObject* o : Engine::get().objectsWithTag(tag))
        if (o->activeInHierarchy() && !o->isDestroyed()) return o;
    return nullptr;
}

std::vector<SceneObject*> SceneObject::findAllWithTag(const std::string& tag) {
    std::vector<SceneObject*> out;
    for (SceneObject* o : Engine::get().objectsWithTag(tag))
        if (o->activeInHierarchy() && !o->isDestroyed()) out.push_back(o);
    return out;
}

void SceneObject::setTag(std::string t) {
    if (t == tag_) return;
    tag_ = std::move(t);
    if (Engine::exists()) Engine::get().markTagsDirty();
}

SceneObject* SceneObject::child(int i) const {
    if (i < 0 || i >= int(children_.size())) return nullptr;
    return children_[size_t(i)].get();
}

// Empty parts are skipped, so "a//b" reads as "a/b" and an empty path gives this object. The first
// child with a matching name is taken at each level without going back: if two children are named
// "a" and only the second has a "b", "a/b" gives null.
SceneObject* SceneObject::findChild(const std::string& path) const {
    const SceneObject* cur = this;
    size_t start = 0;
    while (cur && start <= path.size()) {
        size_t end = path.find('/', start);
        std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!part.empty()) {
            const SceneObject* next = nullptr;
            for (auto& c : cur->children_)
                if (c->name_ == part && !c->destroyed_) {
                    next = c.get();
                    break;
                }
            cur = next;
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return const_cast<SceneObject*>(cur);
}

std::string SceneObject::path() const {
    if (parent_) return parent_->path() + "/" + name_;
    return "/" + name_;
}

// Moves the object between parents or root lists, then runs hooks only if its activity in the
// hierarchy changed. With keepWorldPosition the world position and rotation are restored, but the
// local scale is left alone, so lossyScale() may change.
void SceneObject::setParent(SceneObject* newParent, bool keepWorldPosition) {
    if (newParent == parent_) return;
    for (auto* p = newParent; p; p = p->parent_)
        if (p == this) return; // never under its own subtree
    // Read before detaching, because the pose is rebuilt from the new parent afterwards.
    Vec3 wp = transform_.position();
    Quat wr = transform_.rotation();
    // Keeps the object alive between its removal from the old list and its insertion in the new
    // one.
    std::shared_ptr<SceneObject> self;
    if (parent_)
        self = parent_->detachChild(this);
    else if (scene_)
        self = scene_->removeRoot(this);
    else
        self = shared_from_this();
    bool wasActive = activeInHierarchy_;
    if (newParent) {
        newParent->addChild(self);
    } else {
        Scene* s = dontDestroy_ ? &Engine::get().persistentScene() : &Engine::get().activeScene();
        s->addRoot(self);
    }
    if (keepWorldPosition) {
        transform_.setPosition(wp);
        transform_.setRotation(wr);
    }
    bool nowActive = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
    transform_.invalidate(); // new parents up the chain
    // Hooks run last, when the parent, scene and pose are final, so they see the object in its new
    // place.
    if (wasActive && !nowActive) deactivateTree();
    if (!wasActive && nowActive) activateTree();
    Engine::get().markHierarchyDirty();
}

// Only links the child in; activating it is up to the caller.
void SceneObject::addChild(std::shared_ptr<SceneObject> c) {
    c->parent_ = this;
    c->transform_.invalidate();
    c->setSceneRecursive(scene_);
    c->dontDestroy_ = dontDestroy_;
    children_.push_back(std::move(c));
    if (Engine::exists()) Engine::get().markHierarchyDirty();
}

std::shared_ptr<SceneObject> SceneObject::detachChild(SceneObject* c) {
    auto it = std::find_if(children_.begin(), children_.end(), [&](auto& p) { return p.get() == c; });
    if (it == children_.end()) return nullptr;
    // Copied before the erase, which could otherwise release the last owner.
    auto keep = *it;
    children_.erase(it);
    keep->parent_ = nullptr;
    keep->transform_.invalidate();
    if (Engine::exists()) Engine::get().markHierarchyDirty();
    return keep;
}

void SceneObject::setSceneRecursive(Scene* s) {
    scene_ = s;
    for (auto& c : children_) c->setSceneRecursive(s);
}

void SceneObject::setActive(bool active) {
    if (destroyed_ || activeSelf_ == active) return;
    activeSelf_ = active;
    // For a root, being in a scene stands for an active parent. Under an inactive parent only
    // activeSelf_ changes, and a later activation of the parent reads it.
    bool parentActive = parent_ ? parent_->activeInHierarchy_ : scene_ != nullptr;
    if (!parentActive) return;
    if (active)
        activateTree();
    else
        deactivateTree();
}

bool SceneObject::isComponentDestroyed(const Component& c) { return c.destroyed_; }

void SceneObject::activateTree() { activateTrees({this}); }

// Parents are listed before their children, which gives the hook order. A child switched off by
// itself stops the marking for its whole branch.
void SceneObject::markActive(std::vector<SceneObject*>& newly) {
    if (destroyed_ || !activeSelf_ || activeInHierarchy_) return;
    activeInHierarchy_ = true;
    newly.push_back(this);
    for (auto& ch : children_) ch->markActive(newly);
}

void SceneObject::activateTrees(const std::vector<SceneObject*>& roots) {
    // Two passes: first everything that becomes active is marked so, then the hooks run in scene
    // order. A lookup from an early object's onCreate thus sees the whole activated tree, as it
    // does once the scene runs.
    std::vector<SceneObject*> newly;
    for (auto* r : roots) r->markActive(newly);
    // The hooks may drop objects still waiting their turn; these pointers keep them alive until
    // the pass ends.
    std::vector<std::shared_ptr<SceneObject>> keep;
    keep.reserve(newly.size());
    for (auto* o : newly) keep.push_back(o->shared_from_this());
    for (auto& o : keep) o->runActivationHooks();
}

void SceneObject::runActivationHooks() {
    // A hook earlier in this pass may have switched the object off again.
    if (destroyed_ || !activeInHierarchy_) return;
    // Components added by a hook are not in this copy. They get their own hooks from attach(),
    // because the object is already marked active.
    auto comps = components_;
    // On the first activation the components are created before the loop below enables any, so an
    // onEnable can count on its siblings' onCreate unless a hook switched the object off midway.
    if (!created_) {
        created_ = true;
        for (auto& c : comps) {
            if (c->destroyed_ || c->created_) continue;
            c->created_ = true;
            c->onCreate();
            if (!activeInHierarchy_) return;
        }
    }
    for (auto& c : comps) {
        if (c->destroyed_ || !c->isBehaviour()) continue;
        auto& b = static_cast<Behaviour&>(*c);
        // Reached when a behaviour was attached while the object was inactive after its first
        // activation, or when the loop above returned early.
        if (!c->created_) {
            c->created_ = true;
            c->onCreate();
        }
        if (b.enabled_) b.enableHooks();
        if (!activeInHierarchy_) return;
    }
}

void SceneObject::deactivateTree() {
    if (!activeInHierarchy_) return;
    // Cleared before the hooks run, so onDisable sees an inactive object and a nested call returns
    // at once.
    activeInHierarchy_ = false;
    auto comps = components_;
    auto& eng = Engine::get();
    for (auto& c : comps) {
        if (c->destroyed_) continue;
        eng.cancelRoutinesOf(*c);
        if (c->isBehaviour()) {
            auto& b = static_cast<Behaviour&>(*c);
            b.disableHooks();
        }
    }
    // Copied because an onDisable may reparent children. Here parents are disabled before their
    // children, the reverse of destroyTree().
    auto kids = children_;
    for (auto& ch : kids) ch->deactivateTree();
}

// Children go first, so a parent's hooks run after its subtree is gone. The components are all
// disabled before the first onDestroy, which lets an onDisable still use its siblings. The object
// is not taken out of its parent's list here.
void SceneObject::destroyTree() {
    if (destroyed_) return;
    auto kids = children_;
    for (auto& ch : kids) ch->destroyTree();
    bool wasActive = activeInHierarchy_;
    auto comps = components_;
    auto& eng = Engine::get();
    for (auto& c : comps) {
        if (c->destroyed_) continue;
        eng.cancelRoutinesOf(*c);
        if (wasActive && c->isBehaviour()) static_cast<Behaviour&>(*c).disableHooks();
    }
    activeInHierarchy_ = false;
    for (auto& c : comps) {
        if (c->destroyed_) continue;
        // A component that was never created, as on an object that was never active, gets no
        // onDestroy.
        if (c->created_) c->onDestroy();
        c->destroyed_ = true;
    }
    destroyed_ = true;
}

// Binds the component to this object and, if the object is active, creates and enables it at once;
// otherwise the hooks wait for activation.
void SceneObject::attach(std::shared_ptr<Component> c, std::type_index type, unsigned frameHooks) {
    c->object_ = this;
    if (!c->type_) c->type_ = types().find(type);
    if (c->isBehaviour()) {
        // An unregistered type added through its base keeps every hook.
        if (frameHooks == FrameHookAll && c->type_) frameHooks = c->type_->frameHooks;
        static_cast<Behaviour&>(*c).frameHooks_ = frameHooks;
    }
    // Listed before onCreate runs, so lookups made from that hook find the component.
    components_.push_back(c);
    if (Engine::exists()) Engine::get().markHierarchyDirty();
    if (activeInHierarchy_) {
        c->created_ = true;
        c->onCreate();
        // onCreate may have switched the object off or destroyed the component; it must not be
        // enabled then.
        if (c->isBehaviour() && activeInHierarchy_ && !c->destroyed_) {
            auto& b = static_cast<Behaviour&>(*c);
            if (b.enabled_) b.enableHooks();
        }
    }
}

// typeid on the reference gives the dynamic type, so a component passed through its base pointer
// is still looked up as what it is.
Component& SceneObject::addComponent(std::shared_ptr<Component> c) {
    Component& ref = *c;
    attach(c, std::type_index(typeid(ref)));
    return ref;
}

int SceneObject::sendMessage(const std::string& op) {
    // The receivers are picked first (a component's type, and so its operations, never changes),
    // then called, held alive, in the list's order: a call may add or remove components. Most
    // messages have one receiver, so the picks fit beside the call without a copy of the list.
    struct Pick {
        std::shared_ptr<Component> c;
        const OpInfo* o;
    };
    std::array<Pick, 4> few;
    std::vector<Pick> more;
    size_t picked = 0;
    for (auto& c : components_)
        if (const OpInfo* o = TypeRegistry::op(c->type(), op); o && o->arity == 0) {
            // With five receivers the fifth goes to more[0], which the loop below reads back as
            // index 4 - 4.
            if (picked < few.size())
                few[picked] = {c, o};
            else
                more.push_back({c, o});
            ++picked;
        }
    int n = 0;
    for (size_t i = 0; i < picked; ++i) {
        const Pick& p = i < few.size() ? few[i] : more[i - few.size()];
        // An earlier receiver may have destroyed this one; it is then neither called nor counted.
        if (p.c->destroyed_) continue;
        ResolveContext ctx;
        ctx.self = this;
        p.o->invoke(*p.c, nullptr, ctx);
        ++n;
    }
    return n;
}

int SceneObject::sendMessage(const std::string& op, const nlohmann::json& arg) {
    int n = 0;
    // A copy, so components added by a receiver do not get this message.
    auto comps = components_;
    for (auto& c : comps) {
        if (c->destroyed_) continue;
        if (const OpInfo* o = TypeRegistry::op(c->type(), op); o && o->arity == 1) {
            ResolveContext ctx;
            ctx.self = this;
            // Lets an argument name an object by name or path; find() gives active objects only.
            ctx.resolveObject = [](const std::string& p) { return SceneObject::find(p); };
            if (!o->invoke(*c, &arg, ctx)) logError("message {} to {}: {}", op, path(), ctx.error);
            ++n;
        }
    }
    return n;
}

// ---- Component and Behaviour ----------------------------------------------------------------

void Component::destroy(Component& c) {
    if (c.destroyed_) return;
    Engine::get().queueDestroy(c.shared_from_this());
}

// On an inactive object only the flag changes, and runActivationHooks() acts on it later.
void Behaviour::setEnabled(bool on) {
    if (enabled_ == on || isDestroyed()) return;
    enabled_ = on;
    if (!object().activeInHierarchy()) return;
    if (on) {
        // An earlier component's onCreate can enable this one before its own turn; creating it
        // here keeps onCreate ahead of onEnable.
        if (!created_) {
            created_ = true;
            onCreate();
        }
        enableHooks();
    } else {
        disableHooks();
    }
}

// live_ is cleared before the call, so onDisable runs once for each onEnable even if the hook
// disables or deactivates again.
void Behaviour::disableHooks() {
    if (!live_) return;
    live_ = false;
    onDisable();
}

void Behaviour::enableHooks() {
    if (live_) return;
    live_ = true;
    onEnable();
    // The two flags let a behaviour be queued for its start once, however often it is enabled
    // again. onEnable may have destroyed it, hence the last test.
    if (!started_ && !startQueued_ && !isDestroyed()) {
        startQueued_ = true;
        Engine::get().queueStart(*this);
    }
}

RoutineHandle Behaviour::startRoutine(Routine routine) {
    return Engine::get().startRoutine(*this, std::move(routine));
}

// Deactivating or destroying the object cancels routines in the same way; setEnabled(false) does
// not make this call.
void Behaviour::stopAllRoutines() { Engine::get().cancelRoutinesOf(*this); }

} // namespace ws
