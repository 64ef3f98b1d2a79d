#pragma once
// Rigid bodies, colliders, triggers, contacts and ray casts. Game code includes this header; the
// physics backend stays inside engine/physics/*.cpp.
//
// How it fits the frame: every fixed step the module pushes the transforms of kinematic bodies and
// of colliders without a body into the world, steps once, writes dynamic bodies back to their
// transforms, and then delivers trigger enter/exit and contact-begin events (collected during the
// step, never delivered from inside it).
//
// Rules a scene author and a game programmer can rely on:
// - A collider belongs to the nearest enabled RigidBody on its own object or an ancestor; all the
//   solid colliders of one body form one compound shape. Colliders with no body are static.
// - Contacts and triggers are reported for every pair in which at least one side has a body:
//   dynamic, kinematic-static, kinematic-kinematic, and any of those with a trigger. Two colliders
//   without a body never report. Colliders of the same body never report against each other.
// - Events go to the components of the collider's object and, when different, of its body's
//   object, on both sides. Behaviours get them only while active and enabled.
// - A collider that leaves the world (disabled, its object deactivated or destroyed, its body
//   switched) ends its pairs: the other side gets onTriggerExit at the next fixed step, so a
//   trigger never stays "occupied" by something that vanished. Re-activation inside a trigger
//   gives a fresh enter.
// - A contact pair stays touching while any contact point remains within the contact margin, so
//   a body resting on the ground does not begin the contact again on every small bounce.
// - Ray casts see transforms as of the first query after each frame start or physics step;
//   Physics::syncTransforms() forces an update after moving things in the middle of a frame.
//   Changed collider fields (size, centre, trigger flag...) and body settings are taken up at the
//   next physics step or Physics::syncTransforms(), and by a query when their object moved.
//   A ray that starts inside a collider does not hit that collider.
// - Kinematic bodies are moved by their transforms; their velocity field keeps whatever game code
//   set (moving by transform shows no speed there). Dynamic bodies write position, rotation,
//   velocity and angularVelocity back after each step.
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/registry.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace ws {

class Collider;
class RigidBody;

// Collider shape fields and body settings read as plain values; a write that changes one is
// counted, so the physics step looks at those fields only after such a write somewhere (a world
// of a thousand cars would otherwise read every collider and body at every step to find that
// nothing changed). Assign the whole value: `box.size = Vec3(2, 1, 4)`, `body.isKinematic = true`;
// where a template wants the value's own type (glm's vector operators, std::max), read `.get()`.
enum class PhysicsFieldKind { Shape, Setting };
namespace physics_detail {
inline std::atomic<uint64_t> fieldWrites[2] = {};
inline std::atomic<uint64_t> bodyPushes{0}; // bodies that got a force or torque with none pending
inline uint64_t writesOf(PhysicsFieldKind k) { return fieldWrites[int(k)].load(std::memory_order_relaxed); }
} // namespace physics_detail

template <class T, PhysicsFieldKind Kind>
class PhysicsField {
public:
    PhysicsField() = default;
    PhysicsField(const T& v) : v_(v) {}
    PhysicsField(const PhysicsField&) = default;
    PhysicsField& operator=(const PhysicsField& o) { return *this = o.v_; }
    PhysicsField& operator=(const T& v) {
        if (!(v_ == v)) {
            v_ = v;
            physics_detail::fieldWrites[int(Kind)].fetch_add(1, std::memory_order_relaxed);
        }
        return *this;
    }
    operator const T&() const { return v_; }
    const T& get() const { return v_; }
    const T* operator->() const { return &v_; }
    template <class U>
    friend bool operator==(const PhysicsField& a, const U& b) requires(!std::is_same_v<U, PhysicsField>) {
        return a.v_ == b;
    }

private:
    T v_{};
};

// How an added force is applied. Force and Acceleration act over the next physics step (the
// continuous mode); Impulse and VelocityChange change the velocity at once at that step.
// Acceleration and VelocityChange ignore the mass.
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// Freeze flags for RigidBody::constraints, in world axes. Scene data writes a name, a list of
// names, or the integer value.
enum class RigidBodyConstraints : unsigned {
    None = 0,
    FreezePositionX = 1u << 0,
    FreezePositionY = 1u << 1,
    FreezePositionZ = 1u << 2,
    FreezeRotationX = 1u << 3,
    FreezeRotationY = 1u << 4,
    FreezeRotationZ = 1u << 5,
    FreezePosition = 7u,
    FreezeRotation = 7u << 3,
    FreezeAll = 63u,
};
inline RigidBodyConstraints operator|(RigidBodyConstraints a, RigidBodyConstraints b) {
    return RigidBodyConstraints(unsigned(a) | unsigned(b));
}
inline RigidBodyConstraints operator&(RigidBodyConstraints a, RigidBodyConstraints b) {
    return RigidBodyConstraints(unsigned(a) & unsigned(b));
}
inline bool hasFlag(RigidBodyConstraints set, RigidBodyConstraints flag) {
    return (unsigned(set) & unsigned(flag)) == unsigned(flag);
}

// What a trigger event tells each side about the other. The pointers are valid during the call.
struct TriggerInfo {
    Collider* collider = nullptr;    // the other collider
    SceneObject* object = nullptr;   // the other collider's object
    RigidBody* body = nullptr;       // the body the other collider belongs to, or null (static)
    Collider* ownCollider = nullptr; // which of the receiver's colliders took part
    // The other side's body object, else its collider's object.
    SceneObject* bodyObject() const;
};

// A contact that began. `normal` points from the other side towards the receiver (the way the
// receiver would be pushed); `point` lies between the two surfaces.
struct ContactInfo : TriggerInfo {
    Vec3 point{0, 0, 0};
    Vec3 normal{0, 1, 0};
};

struct RaycastHit {
    Vec3 point{0, 0, 0};
    Vec3 normal{0, 0, 0};
    float distance = 0;
    Collider* collider = nullptr;
    // The object carrying the rigid body when the collider belongs to one, else the collider's.
    SceneObject* object = nullptr;
    RigidBody* body = nullptr;
};

class RigidBody : public Behaviour {
public:
    PhysicsField<float, PhysicsFieldKind::Setting> mass = 1.0f;
    float drag = 0.0f;         // linear damping per second: v *= 1 / (1 + drag * dt) each step
    float angularDrag = 0.05f; // the same for the angular velocity
    PhysicsField<bool, PhysicsFieldKind::Setting> useGravity = true;
    PhysicsField<bool, PhysicsFieldKind::Setting> isKinematic = false; // may change at any time
    Vec3 velocity{0, 0, 0};                                            // world units per second
    Vec3 angularVelocity{0, 0, 0};                                     // radians per second, world axes
    PhysicsField<RigidBodyConstraints, PhysicsFieldKind::Setting> constraints = RigidBodyConstraints::None;

    void addForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void addRelativeForce(const Vec3& localForce, ForceMode mode = ForceMode::Force);
    void addTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
    void addRelativeTorque(const Vec3& localTorque, ForceMode mode = ForceMode::Force);
    // A force at a world position: the force plus the torque about the body's origin.
    void addForceAtPosition(const Vec3& force, const Vec3& worldPosition, ForceMode mode = ForceMode::Force);

    // The body's centre of mass is its object's origin.
    Vec3 position() const { return transform().position(); }
    Quat rotation() const { return transform().rotation(); }
    // Forces and impulses added since the last physics step (applied and cleared there).
    Vec3 pendingForce() const { return force_; }
    Vec3 pendingTorque() const { return torque_; }

    void onEnable() override;
    void onDisable() override;

private:
    friend class PhysicsModule;
    bool pending_ = false;                           // anything below not zero (counted when set)
    Vec3 force_{0, 0, 0}, torque_{0, 0, 0};          // continuous, applied over the next step
    Vec3 impulse_{0, 0, 0}, angImpulse_{0, 0, 0};    // applied at once at the next step
    Vec3 angAccel_{0, 0, 0}, angVelChange_{0, 0, 0}; // torque modes that ignore the inertia
    void markPending();
    void clearPending();
};

// Base of all colliders; an enabled flag, a trigger flag and a centre in the object's local space.
// Sizes are scaled by the object's world scale.
class Collider : public Behaviour {
public:
    enum class Shape { Box, Sphere, Capsule, Mesh };
    PhysicsField<bool, PhysicsFieldKind::Shape> isTrigger = false;
    PhysicsField<Vec3, PhysicsFieldKind::Shape> center = Vec3(0, 0, 0);

    virtual Shape shape() const = 0;
    // The nearest enabled body on this object or an ancestor (what the collider belongs to).
    RigidBody* attachedRigidBody() const;

    void onEnable() override;
    void onDisable() override;
};

class BoxCollider : public Collider {
public:
    PhysicsField<Vec3, PhysicsFieldKind::Shape> size = Vec3(1, 1, 1);
    Shape shape() const override { return Shape::Box; }
};

class SphereCollider : public Collider {
public:
    PhysicsField<float, PhysicsFieldKind::Shape> radius = 0.5f;
    Shape shape() const override { return Shape::Sphere; }
};

// A capsule along one local axis (0 = x, 1 = y, 2 = z); `height` includes both end caps.
class CapsuleCollider : public Collider {
public:
    PhysicsField<float, PhysicsFieldKind::Shape> radius = 0.5f;
    PhysicsField<float, PhysicsFieldKind::Shape> height = 2.0f;
    PhysicsField<int, PhysicsFieldKind::Shape> direction = 1;
    Shape shape() const override { return Shape::Capsule; }
};

// A triangle mesh from scene data (vertices in local space, three indices per triangle). With no
// vertices it is a flat ground plane of `size` (x by z) through the local origin. Meant for
// static ground and water; on a body it reports contacts and triggers but does not push the body.
// Its lists are plain vectors: the step compares their lengths on every mesh collider.
class MeshCollider : public Collider {
public:
    std::vector<Vec3> vertices;
    std::vector<int> triangles;
    PhysicsField<Vec2, PhysicsFieldKind::Shape> size = Vec2(10, 10);
    Shape shape() const override { return Shape::Mesh; }
};

// Queries and world settings. Everything here works headless; with no physics module installed
// the queries find nothing.
class Physics {
public:
    static constexpr unsigned AllLayers = ~0u;
    // Every layer but 2, "Ignore Raycast".
    static constexpr unsigned DefaultRaycastLayers = ~(1u << 2);

    // The nearest hit along the ray within maxDistance, on a layer in layerMask. Triggers only
    // when hitTriggers. `direction` need not be normalised.
    static bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit,
                        unsigned layerMask = DefaultRaycastLayers, bool hitTriggers = false);
    static bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                        unsigned layerMask = DefaultRaycastLayers, bool hitTriggers = false);
    static Vec3 gravity();
    static void setGravity(const Vec3& g);
    static void syncTransforms();
};

class PhysicsModule : public EngineModule {
public:
    PhysicsModule();
    ~PhysicsModule() override;
    const char* moduleName() const override { return "physics"; }
    void fixedStep(float dt) override;

    // Components register while active and enabled.
    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void addBody(RigidBody& b);
    void removeBody(RigidBody& b);

    bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit,
                 unsigned layerMask, bool hitTriggers);
    Vec3 gravity() const;
    void setGravity(const Vec3& g);
    void syncTransforms();

    // Counts for tests and diagnostics.
    size_t colliderCount() const;
    size_t bodyCount() const;
    size_t worldObjectCount() const; // collision objects in the backend's world
    uint64_t stepCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A diagnostic behaviour for test scenes: logs the physics events its object receives
// ("<label> trigger enter <other>", "<label> trigger exit <other>", "<label> contact <other>"),
// and casts rays on request.
class PhysicsProbe : public Behaviour {
public:
    std::string label = "probe";
    void onTriggerEnter(const TriggerInfo& t) override;
    void onTriggerExit(const TriggerInfo& t) override;
    void onContactBegin(const ContactInfo& c) override;
    // Logs "<label> ray hit <object> <distance>" or "<label> ray miss" for a ray along the
    // object's forward axis.
    void CastForward(float distance);
};

void registerPhysicsTypes();

// Scene data: "FreezeRotation", ["FreezeRotationX", "FreezeRotationZ"] or an integer.
// A physics field reads and writes in scene data as its value does.
template <class T, PhysicsFieldKind K>
struct Converter<PhysicsField<T, K>> {
    static const char* name() { return Converter<T>::name(); }
    static bool fromJson(const nlohmann::json& j, PhysicsField<T, K>& v, ResolveContext& ctx) {
        T value = v.get();
        if (!Converter<T>::fromJson(j, value, ctx)) return false;
        v = value;
        return true;
    }
    static nlohmann::json toJson(const PhysicsField<T, K>& v) { return Converter<T>::toJson(v.get()); }
};

template <>
struct Converter<RigidBodyConstraints> {
    static const char* name() { return "constraints"; }
    static bool fromJson(const nlohmann::json& j, RigidBodyConstraints& v, ResolveContext& ctx);
    static nlohmann::json toJson(RigidBodyConstraints v);
};

} // namespace ws
