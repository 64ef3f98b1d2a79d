#pragma once
// Scene objects, their transforms and their components.
#include "engine/core/handle.h"
#include "engine/core/math.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace ws {

class SceneObject;
class Transform;
class Component;
class Behaviour;
class Scene;
struct TypeInfo;
struct ContactInfo;
struct TriggerInfo;
struct PointerEvent;
struct SceneBuild; // the scene loader's access to construction internals

// Per-frame hooks of Behaviour that a type overrides; the engine's passes walk only behaviours
// whose type has the hook.
enum FrameHook : unsigned {
    FrameHookUpdate = 1u << 0,
    FrameHookLateUpdate = 1u << 1,
    FrameHookFixedUpdate = 1u << 2,
    FrameHookAll = 0x7u,
};
namespace detail {
template <class T>
constexpr unsigned overriddenFrameHooks();
}
// `c` as a T, or null: what dynamic_cast answers, remembered per dynamic type, as component
// lookups by type run many times a frame.
template <class T>
T* componentAs(Component* c);

// Learns which of the transforms it watches moved, without looking at the others: a watched
// transform puts itself on `moved` once when its world pose goes out of date (a write to it or to
// a parent, or a new place in the hierarchy), and is taken off again when it is destroyed. The
// watcher empties the list and reads the poses it needs, which lets the transforms report again.
struct TransformWatch {
    std::vector<Transform*> moved;
    virtual void forget(Transform& t) = 0; // t is being destroyed while watched
protected:
    ~TransformWatch() = default;
};

class Transform {
public:
    explicit Transform(SceneObject& owner) : owner_(owner) {}
    ~Transform() {
        if (watch_) watch_->forget(*this);
    }
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    SceneObject& object() const { return owner_; }
    Transform* parent() const;

    // The local values are written only through their setters, so that a change marks the world
    // poses below it out of date and every read of a pose that did not change is a plain load.
    // Writing the value already there (bit for bit: a sign of zero or a NaN is a change) changes
    // nothing, so the poses below keep their stamps.
    const Vec3& localPosition() const { return localPosition_; }
    void setLocalPosition(const Vec3& p) { assign(localPosition_, p); }
    const Quat& localRotation() const { return localRotation_; }
    void setLocalRotation(const Quat& q) { assign(localRotation_, q); }
    const Vec3& localScale() const { return localScale_; }
    void setLocalScale(const Vec3& s) { assign(localScale_, s); }

    Vec3 position() const;
    void setPosition(const Vec3& world);
    Quat rotation() const;
    void setRotation(const Quat& world);
    Vec3 eulerAngles() const { return eulerFromQuat(rotation()); }
    void setEulerAngles(const Vec3& deg) { setRotation(quatFromEuler(deg)); }
    Vec3 localEulerAngles() const { return eulerFromQuat(localRotation_); }
    void setLocalEulerAngles(const Vec3& deg) { setLocalRotation(quatFromEuler(deg)); }
    Vec3 lossyScale() const;

    Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
    Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
    Vec3 up() const { return rotation() * Vec3(0, 1, 0); }

    struct Pose {
        Vec3 position;
        Quat rotation;
        Vec3 scale;
    };
    const Pose& worldPose() const { return cachedPose(); }
    // Changes whenever the world pose may have changed: a cheap test of "moved since".
    unsigned long long poseStamp() const {
        cachedPose();
        return stamp_;
    }

    Mat4 localMatrix() const;
    Mat4 localToWorld() const;
    Vec3 transformPoint(const Vec3& p) const;
    Vec3 inverseTransformPoint(const Vec3& p) const;
    Vec3 transformDirection(const Vec3& d) const { return rotation() * d; }

    void translate(const Vec3& delta, bool worldSpace = false);
    void rotate(const Vec3& eulerDegrees, bool worldSpace = false);
    void lookAt(const Vec3& target, const Vec3& up = Vec3(0, 1, 0));

    int childCount() const;
    Transform* child(int i) const;

    // Marks this world pose and those of the whole subtree out of date (also after reparenting).
    void invalidate();

    // One watcher at a time, with a number of its own choosing; null stops watching. A transform
    // starts out on the list of its new watcher (its pose is news to it).
    void setWatch(TransformWatch* w, uint32_t tag);
    TransformWatch* watch() const { return watch_; }
    uint32_t watchTag() const { return watchTag_; }
    // Called by the watcher for each transform it takes off its list.
    void clearMoved() const { queued_ = false; }

private:
    // A kept pose is out of date exactly when `dirty_` is set. A clean pose has clean parents all
    // the way up (a pose is made from its parent's), so a dirty one has a dirty subtree and the
    // marking stops at the first pose already marked.
    const Pose& cachedPose() const {
        if (!dirty_) return world_;
        return remake();
    }
    const Pose& remake() const;
    template <class V>
    void assign(V& field, const V& value) {
        if (std::memcmp(&field, &value, sizeof value) == 0) return;
        field = value;
        invalidate();
    }
    SceneObject& owner_;
    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1, 1, 1};
    mutable Pose world_{};
    mutable bool dirty_ = true;
    // On its watcher's list. A watched pose that is out of date is always on the list (or being
    // taken off it): the marking stops at poses already marked, so it reports only clean ones.
    mutable bool queued_ = false;
    uint32_t watchTag_ = 0;
    TransformWatch* watch_ = nullptr;
    mutable unsigned long long stamp_ = 0; // 0: never made
};

class SceneObject : public std::enable_shared_from_this<SceneObject> {
public:
    explicit SceneObject(std::string name);
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    // Creates an object in the active scene (under `parent` when given), active at once.
    static SceneObject& create(const std::string& name, SceneObject* parent = nullptr);
    // Destroys at the end of the frame; handles read as empty from now on.
    static void destroy(SceneObject& obj);
    // Keeps the object (a root) across scene loads.
    static void dontDestroyOnLoad(SceneObject& obj);

    // Lookups see active objects only. `find` also takes a path "/a/b" from a root.
    static SceneObject* find(const std::string& nameOrPath);
    static SceneObject* findWithTag(const std::string& tag);
    static std::vector<SceneObject*> findAllWithTag(const std::string& tag);

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t);
    bool compareTag(const std::string& t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void setLayer(int l) { layer_ = l; }
    const std::string& id() const { return id_; }
    void setId(std::string id) { id_ = std::move(id); }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);
    bool isDestroyed() const { return destroyed_; }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    SceneObject* parent() const { return parent_; }
    void setParent(SceneObject* newParent, bool keepWorldPosition = true);
    const std::vector<std::shared_ptr<SceneObject>>& children() const { return children_; }
    SceneObject* child(int i) const;
    SceneObject* findChild(const std::string& nameOrPath) const; // "a/b" relative, any activity
    std::string path() const;
    Scene* scene() const { return scene_; }

    template <class T, class... A>
    T& addComponent(A&&... args) {
        auto c = std::make_shared<T>(std::forward<A>(args)...);
        T& ref = *c;
        attach(c, std::type_index(typeid(T)), detail::overriddenFrameHooks<T>());
        return ref;
    }
    Component& addComponent(std::shared_ptr<Component> c);

    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (auto* p = componentAs<T>(c.get()); p && !isComponentDestroyed(*c)) return p;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* p = componentAs<T>(c.get()); p && !isComponentDestroyed(*c)) out.push_back(p);
        return out;
    }
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (includeInactive || activeInHierarchy_)
            if (auto* p = getComponent<T>()) return p;
        for (auto& ch : children_)
            if (auto* p = ch->getComponentInChildren<T>(includeInactive)) return p;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collectInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T>
    Handle<T> handleOf(T* component) const {
        for (auto& c : components_)
            if (c.get() == component) return Handle<T>(std::static_pointer_cast<T>(c));
        return {};
    }
    Handle<SceneObject> handle() { return Handle<SceneObject>(shared_from_this()); }
    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

    // Runs the operation `op` (no argument, or the bound value) on every component of this object
    // whose type declares it. Returns how many components ran it.
    int sendMessage(const std::string& op);
    int sendMessage(const std::string& op, const nlohmann::json& arg);

    bool dontDestroy() const { return dontDestroy_; }

private:
    friend class Engine;
    friend class Scene;
    friend class SceneLoader;
    friend struct SceneBuild;
    friend class Component;
    friend class Behaviour;

    template <class T>
    void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (includeInactive || activeInHierarchy_)
            for (auto* p : getComponents<T>()) out.push_back(p);
        for (auto& ch : children_) ch->collectInChildren<T>(out, includeInactive);
    }
    static bool isComponentDestroyed(const Component& c);
    // frameHooks: what the static type overrides, when known at the call (else from the registry).
    void attach(std::shared_ptr<Component> c, std::type_index type, unsigned frameHooks = FrameHookAll);
    void addChild(std::shared_ptr<SceneObject> child);
    std::shared_ptr<SceneObject> detachChild(SceneObject* child);
    void activateTree(); // becomes active in hierarchy: create, enable
    static void activateTrees(const std::vector<SceneObject*>& roots);
    void markActive(std::vector<SceneObject*>& newly);
    void runActivationHooks();
    void deactivateTree(); // leaves the hierarchy's active set: disable, cancel routines
    void destroyTree();    // disable, destroy components, release
    void setSceneRecursive(Scene* s);

    std::string name_;
    std::string tag_ = "Untagged";
    std::string id_;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool created_ = false;
    bool destroyed_ = false;
    bool dontDestroy_ = false;
    Transform transform_{*this};
    SceneObject* parent_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<std::shared_ptr<SceneObject>> children_;
    std::vector<std::shared_ptr<Component>> components_;
};

// Turns a referenced object on or off; an empty or destroyed reference is left alone.
inline void setActive(const Handle<SceneObject>& h, bool on) {
    if (auto* o = h.get()) o->setActive(on);
}

class Component : public std::enable_shared_from_this<Component> {
public:
    virtual ~Component() = default;
    SceneObject& object() const { return *object_; }
    Transform& transform() const { return object_->transform(); }
    const std::string& name() const { return object_->name(); }
    const TypeInfo* type() const { return type_; }
    bool isDestroyed() const { return destroyed_ || !object_ || object_->isDestroyed(); }
    // Plain components have no enabled flag; behaviours override.
    virtual bool isBehaviour() const { return false; }

    // Lifecycle hooks, called by the engine. Plain components get create and destroy only.
    virtual void onCreate() {}
    virtual void onDestroy() {}

    // Events from the physics module and the UI event system.
    virtual void onTriggerEnter(const TriggerInfo&) {}
    virtual void onTriggerExit(const TriggerInfo&) {}
    virtual void onContactBegin(const ContactInfo&) {}
    virtual void onPointerDown(const PointerEvent&) {}
    virtual void onPointerUp(const PointerEvent&) {}
    virtual void onPointerClick(const PointerEvent&) {}
    virtual void onDrag(const PointerEvent&) {}

    template <class T>
    T* getComponent() const {
        return object_->getComponent<T>();
    }

    static void destroy(Component& c);

private:
    friend class SceneObject;
    friend class Engine;
    friend class TypeRegistry;
    friend class Behaviour;
    friend struct SceneBuild;
    template <class T>
    friend T* componentAs(Component* c);
    // A small number per dynamic type (from 1), handed out on first use.
    unsigned dynamicTypeId() const {
        if (!dynamicType_) dynamicType_ = dynamicTypeIdOf(typeid(*this));
        return dynamicType_;
    }
    static unsigned dynamicTypeIdOf(const std::type_info& t);
    SceneObject* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    mutable unsigned dynamicType_ = 0;
    bool destroyed_ = false;
    bool created_ = false;
};

template <class T>
T* componentAs(Component* c) {
    if (!c) return nullptr;
    if constexpr (std::is_base_of_v<Component, T>) {
        // By dynamic type: -1 not asked yet. Scene objects live on the main thread; a thread_local
        // here gave wrong answers in the browser build.
        static std::vector<signed char> isA;
        const unsigned id = c->dynamicTypeId();
        if (id >= isA.size()) isA.resize(id + 1, -1);
        if (isA[id] < 0) isA[id] = dynamic_cast<T*>(c) != nullptr;
        return isA[id] ? static_cast<T*>(c) : nullptr;
    } else {
        return dynamic_cast<T*>(c);
    }
}

class RoutineHandle;
class Routine;

class Behaviour : public Component {
public:
    bool isBehaviour() const override { return true; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isActiveAndEnabled() const { return enabled_ && !isDestroyed() && object().activeInHierarchy(); }
    bool started() const { return started_; }

    virtual void onEnable() {}
    virtual void onStart() {}
    virtual void onUpdate() {}
    virtual void onLateUpdate() {}
    virtual void onFixedUpdate() {}
    virtual void onDisable() {}

    // Starts a timed routine owned by this behaviour; it runs at once until its first wait.
    RoutineHandle startRoutine(Routine routine);
    void stopAllRoutines();

private:
    friend class SceneObject;
    friend class Engine;
    friend class TypeRegistry;
    friend struct SceneBuild;
    void enableHooks();
    void disableHooks();
    bool enabled_ = true;
    unsigned frameHooks_ = FrameHookAll; // FrameHook bits the type overrides
    bool live_ = false;                  // onEnable delivered and not yet matched by onDisable
    bool started_ = false;
    bool startQueued_ = false;
};

namespace detail {
// A hook counts as overridden when &T::hook no longer names Behaviour's own declaration; one that
// cannot be named from here (private) counts as overridden too. Plain components have none.
template <class T>
constexpr unsigned overriddenFrameHooks() {
    if constexpr (!std::is_base_of_v<Behaviour, T>) {
        return 0;
    } else {
        unsigned m = 0;
#define WS_FRAME_HOOK_BIT(fn, bit)                                                                             \
    if constexpr (requires { &T::fn; }) {                                                                      \
        if constexpr (!std::is_same_v<decltype(&T::fn), void (Behaviour::*)()>) m |= bit;                      \
    } else {                                                                                                   \
        m |= bit;                                                                                              \
    }
        WS_FRAME_HOOK_BIT(onUpdate, FrameHookUpdate)
        WS_FRAME_HOOK_BIT(onLateUpdate, FrameHookLateUpdate)
        WS_FRAME_HOOK_BIT(onFixedUpdate, FrameHookFixedUpdate)
#undef WS_FRAME_HOOK_BIT
        return m;
    }
}
} // namespace detail

} // namespace ws
