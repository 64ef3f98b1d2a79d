#pragma once
// The free-driving hover vehicle: a rigid body held off the ground by a spring-like force at each
// hover point, pushed along its forward axis and turned about its up axis by the two main input
// axes ("Vertical", "Horizontal": the on-screen stick, the arrow keys and WASD, a controller's left
// stick), with a jump on the space key and one for a button.
#include "engine/core/object.h"

#include <cstdint>
#include <vector>

namespace ws {

class RigidBody;

class HoverCarControl : public Behaviour {
public:
    Handle<RigidBody> m_body; // this object's body, found when the scene starts
    float m_deadZone = 0.1f;
    float m_hoverForce = 9;
    float m_StabilizedHoverHeight = 2; // the ground probe's length
    std::vector<Handle<SceneObject>> HoverPoints;
    float m_forwardAcl = 100;
    float m_backwardAcl = 25;
    float m_currThrust = 0;
    float m_turnStrength = 10;
    float CurrentTurnAngle = 0;
    int32_t m_layerMask = 0; // every layer but "Characters", worked out when the scene starts
    Handle<SceneObject> LeftBreak;
    Handle<SceneObject> RightBreak;

    void onStart() override;
    void onUpdate() override;
    void onFixedUpdate() override;
    void onLateUpdate() override;

    // The ground mask for the index of the "Characters" layer (-1 when there is none: layer 31
    // is then the one left out, as the index is taken modulo 32).
    static int32_t layerMaskWithout(int charactersLayer);
    // Thrust for a "Vertical" value.
    static float thrustFor(float vertical, float deadZone, float forwardAcl, float backwardAcl);
    // Turn for a "Horizontal" value: 0 inside the dead zone.
    static float turnFor(float horizontal, float deadZone);
    // The lift of a point whose probe hit the ground `distance` below it.
    static Vec3 groundForce(float distance, float hoverForce, float hoverHeight);
    // With no ground under it: along the point's up axis when the vehicle's centre is above the
    // point, against it otherwise.
    static Vec3 noGroundForce(const Vec3& pointUp, float pointY, float centreY, float hoverForce);

private:
    // What each probe found at the last physics step, for the debug lines.
    struct Probe {
        Vec3 from{0, 0, 0};
        Vec3 hitPoint{0, 0, 0};
        bool hit = false;
        bool valid = false; // false for a point that is gone
    };
    std::vector<Probe> probes_;
};

// Jump on the keyboard's space key.
class HoverAdvancedControls : public Behaviour {
public:
    int JumpForce = 0;
    int speed = 0; // read by nothing

    void onUpdate() override;
};

// Jump for an on-screen button, applied to the object tagged "car".
class HoverAdvanced_CS : public Behaviour {
public:
    int jumpforce = 0;
    bool jump_bool = false; // read by nothing
    int speed = 0;          // read by nothing

    void onUpdate() override;
    void Jump();
};

void registerHoverTypes();

} // namespace ws
