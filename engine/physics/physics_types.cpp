// Scene-visible types of the physics module.
#include "engine/physics/physics.h"

#include <array>
#include <utility>

namespace ws {

namespace {
using C = RigidBodyConstraints;
// Order matters here. toJson returns the first name whose value matches exactly, and it also
// counts on the six single-axis flags sitting at indices 1 to 6, right after None.
constexpr std::array<std::pair<const char*, C>, 10> kConstraintNames{{
    {"None", C::None},
    {"FreezePositionX", C::FreezePositionX},
    {"FreezePositionY", C::FreezePositionY},
    {"FreezePositionZ", C::FreezePositionZ},
    {"FreezeRotationX", C::FreezeRotationX},
    {"FreezeRotationY", C::FreezeRotationY},
    {"FreezeRotationZ", C::FreezeRotationZ},
    {"FreezePosition", C::FreezePosition},
    {"FreezeRotation", C::FreezeRotation},
    {"FreezeAll", C::FreezeAll},
}};

// Writes out only on a match, so a failed lookup leaves the caller's value as it was.
bool constraintByName(const nlohmann::json& j, C& out, ResolveContext& ctx) {
    if (!j.is_string()) return ctx.fail("expected a constraint name");
    for (auto& [n, v] : kConstraintNames)
        if (j.get<std::string>() == n) return out = v, true;
    return ctx.fail("unknown constraint \"" + j.get<std::string>() + "\"");
}
} // namespace

// Takes an integer, one name or a list of names. v is assigned only once the whole input has
// proved valid.
bool Converter<RigidBodyConstraints>::fromJson(const nlohmann::json& j, RigidBodyConstraints& v,
                                               ResolveContext& ctx) {
    if (j.is_number_integer()) {
        long long n = j.get<long long>();
        // The range is tested while the number is still signed; cast first, -1 would wrap to a
        // huge unsigned value.
        if (n < 0 || n > static_cast<long long>(C::FreezeAll)) return ctx.fail("constraints: expected 0 to 63");
        v = C(unsigned(n));
        return true;
    }
    if (j.is_string()) return constraintByName(j, v, ctx);
    if (j.is_array()) {
        // Flags gather in a local, so a bad name halfway through the list leaves v untouched. An
        // empty list yields None.
        C all = C::None;
        for (auto& e : j) {
            C one;
            if (!constraintByName(e, one, ctx)) return false;
            all = all | one;
        }
        v = all;
        return true;
    }
    return ctx.fail("expected a constraint name, a list of names or an integer");
}

// A value with a name of its own becomes a plain string; any other becomes a list. Position X
// combined with rotation Y gives ["FreezePositionX", "FreezeRotationY"], which fromJson ORs back
// together.
nlohmann::json Converter<RigidBodyConstraints>::toJson(RigidBodyConstraints v) {
    for (auto& [n, c] : kConstraintNames)
        if (c == v) return n;
    auto list = nlohmann::json::array();
    // Starts at 1 to skip None and stops before the combined names, which would only repeat axes
    // already listed.
    for (size_t i = 1; i <= 6; ++i)
        if (hasFlag(v, kConstraintNames[i].second)) list.push_back(kConstraintNames[i].first);
    return list;
}

void registerPhysicsTypes() {
    types()
        .add<RigidBody>("RigidBody")
        .field("mass", &RigidBody::mass)
        .field("drag", &RigidBody::drag)
        .field("angularDrag", &RigidBody::angularDrag)
        .field("useGravity", &RigidBody::useGravity)
        .field("isKinematic", &RigidBody::isKinematic)
        .field("velocity", &RigidBody::velocity)
        .field("angularVelocity", &RigidBody::angularVelocity)
        .field("constraints", &RigidBody::constraints);
    types()
        .add<Collider>("Collider")
        .field("isTrigger", &Collider::isTrigger)
        .field("center", &Collider::center);
    // Each shape names Collider as its base and lists only its own fields; isTrigger and center
    // are registered once, on Collider.
    types().add<BoxCollider, Collider>("BoxCollider").field("size", &BoxCollider::size);
    types().add<SphereCollider, Collider>("SphereCollider").field("radius", &SphereCollider::radius);
    types()
        .add<CapsuleCollider, Collider>("CapsuleCollider")
        .field("radius", &CapsuleCollider::radius)
        .field("height", &CapsuleCollider::height)
        .field("direction", &CapsuleCollider::direction);
    types()
        .add<MeshCollider, Collider>("MeshCollider")
        .field("vertices", &MeshCollider::vertices)
        .field("triangles", &MeshCollider::triangles)
        .field("size", &MeshCollider::size);
    types()
        .add<PhysicsProbe>("PhysicsProbe")
        .field("label", &PhysicsProbe::label)
        .op("CastForward", &PhysicsProbe::CastForward);
}

} // namespace ws
