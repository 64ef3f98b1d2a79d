// The hover vehicle: stick to thrust and turn, the lift of each hover point, the ground mask, the
// jumps, and the vehicle settling and righting itself on real physics.
#include "game/movement/hover_car.h"

#include "engine/core/layers.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/debug_draw.h"
#include "game/game_types.h"
#include "tests/unit/support/engine_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ws::test {
namespace {

class HoverTest : public EngineFixture {
public:
    void SetUp() override {
        EngineFixture::SetUp();
        registerGameTypes();
    }
    void TearDown() override {
        Input::reset();
        Layers::setName(8, "");
        EngineFixture::TearDown();
    }
    // Frames of exactly one physics step each.
    void steps(int n) { frames(n, Time::fixedDeltaTime); }

    // A flat static slab whose top is at `top`.
    SceneObject& ground(float top = 0, int layer = 0, Vec3 at = Vec3(0)) {
        SceneObject& g = SceneObject::create("Ground");
        g.setLayer(layer);
        g.transform().setPosition(at + Vec3(0, top - 0.5f, 0));
        g.addComponent<BoxCollider>().size = Vec3(40, 1, 40);
        return g;
    }
    enum Kind { Floating, Held, Falling }; // no gravity; kinematic (forces pile up, nothing moves); gravity
    // A vehicle with hover points at the given local offsets and, unless told otherwise, a box.
    SceneObject& vehicle(Vec3 at, std::vector<Vec3> points, Quat rot = Quat(1, 0, 0, 0), Kind kind = Floating,
                         bool box = true) {
        SceneObject& v = SceneObject::create("Hover");
        v.transform().setPosition(at);
        v.transform().setLocalRotation(rot);
        auto& rb = v.addComponent<RigidBody>();
        rb.useGravity = kind == Falling;
        rb.isKinematic = kind == Held;
        if (box) v.addComponent<BoxCollider>().size = Vec3(2, 0.5f, 3);
        auto& hc = v.addComponent<HoverCarControl>();
        for (size_t i = 0; i < points.size(); ++i) {
            SceneObject& p = SceneObject::create("Point" + std::to_string(i), &v);
            p.transform().setLocalPosition(points[i]);
            hc.HoverPoints.push_back(p.handle());
        }
        return v;
    }
    static HoverCarControl& hover(SceneObject& v) { return *v.getComponent<HoverCarControl>(); }
    static RigidBody& body(SceneObject& v) { return *v.getComponent<RigidBody>(); }
    // The force one physics step of the vehicle adds, before the world takes it.
    static Vec3 forceOfOneStep(SceneObject& v) {
        hover(v).onFixedUpdate();
        return body(v).pendingForce();
    }
};

void expectNear(Vec3 got, Vec3 want, const std::string& what, float tol = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
    EXPECT_NEAR(got.z, want.z, tol) << what;
}

TEST_F(HoverTest, StickGivesThrustAndTurnOutsideTheDeadZone) {
    SceneObject& v = vehicle(Vec3(0, 5, 0), {});
    frames(1);
    struct Case {
        float vertical, horizontal;
        float thrust, turn;
    };
    const Case cases[] = {
        {0.05f, 0.05f, 0, 0}, {0.5f, 0.5f, 50, 0.5f}, {-0.5f, -0.5f, -12.5f, -0.5f}, {0.1f, 0.1f, 0, 0},
        {-0.1f, -0.1f, 0, 0}, {1, -1, 100, -1},       {-1, 0.11f, -25, 0.11f},       {0.11f, 0, 11, 0},
    };
    for (auto& c : cases) {
        Input::setAxis("Vertical", c.vertical, "test");
        Input::setAxis("Horizontal", c.horizontal, "test");
        frames(1);
        EXPECT_FLOAT_EQ(hover(v).m_currThrust, c.thrust) << "vertical " << c.vertical;
        EXPECT_FLOAT_EQ(hover(v).CurrentTurnAngle, c.turn) << "horizontal " << c.horizontal;
    }
}

TEST_F(HoverTest, ThrustPushesAlongTheVehiclesForwardAndTurnsAboutItsOwnUp) {
    // Tilted and turned, with no hover points: thrust and torque but no lift.
    const Quat rot = quatFromEuler(Vec3(20, 90, 0));
    SceneObject& v = vehicle(Vec3(0, 5, 0), {}, rot);
    frames(1);
    Input::setAxis("Vertical", 0.5f, "test");
    Input::setAxis("Horizontal", -1, "test");
    frames(1);
    expectNear(forceOfOneStep(v), rot * Vec3(0, 0, 1) * 50.0f, "thrust at the centre of mass");
    expectNear(body(v).pendingTorque(), rot * Vec3(0, 1, 0) * -10.0f, "torque about the vehicle's up");
}

TEST_F(HoverTest, ReleasingTheStickStopsThrustAtTheNextFrame) {
    SceneObject& v = vehicle(Vec3(0, 5, 0), {});
    steps(1);
    Input::setAxis("Vertical", 1, "test");
    steps(10);
    const float moving = body(v).velocity.z;
    EXPECT_GT(moving, 0.5f) << "full stick accelerates the vehicle";
    Input::setAxis("Vertical", 0, "test");
    steps(1);
    EXPECT_EQ(hover(v).m_currThrust, 0);
    const float coasting = body(v).velocity.z;
    steps(20);
    // No drag and no more thrust: it coasts at the speed the last thrust step left.
    EXPECT_NEAR(body(v).velocity.z, coasting, 1e-4);
}

TEST_F(HoverTest, LiftOfAPointFallsFromFullOnTheGroundToNoneAtTheHoverHeight) {
    ground(0);
    struct Case {
        float height; // of the point above the ground
        float lift;
    };
    const Case cases[] = {{2, 0}, {0, 9}, {1, 4.5f}, {0.5f, 6.75f}, {1.999f, 0.0045f}};
    // Tilted, so that a probe that missed (a push along the point's tilted up axis) shows.
    const Quat tilt = quatFromEuler(Vec3(0, 0, 25));
    std::vector<SceneObject*> vs;
    for (size_t i = 0; i < std::size(cases); ++i)
        vs.push_back(&vehicle(Vec3(-16 + 8 * float(i), 3, 0), {Vec3(0, 0, 0)}, tilt, Held));
    frames(1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SceneObject& v = *vs[i];
        Vec3 p = v.transform().position();
        v.children()[0]->transform().setPosition(Vec3(p.x, cases[i].height, p.z));
    }
    Physics::syncTransforms();
    for (size_t i = 0; i < std::size(cases); ++i)
        expectNear(forceOfOneStep(*vs[i]), Vec3(0, cases[i].lift, 0),
                   "point " + std::to_string(cases[i].height) + " above the ground", 1e-3f);
}

TEST_F(HoverTest, WithNoGroundPointsArePushedTowardsLevel) {
    // No ground anywhere. The vehicle is rolled, so "along the point's up" differs from world up.
    const Quat roll = quatFromEuler(Vec3(0, 0, 30));
    const Vec3 up = roll * Vec3(0, 1, 0);
    struct Case {
        const char* what;
        Vec3 point; // local offset
        Vec3 force;
    };
    const Case cases[] = {
        {"a point above the centre is pushed against its up axis", {0, 0.5f, 0}, up * -9.0f},
        {"a point below the centre is pushed along it", {0, -0.5f, 0}, up * 9.0f},
        {"a point level with the centre counts as not below it", {0, 0, 0}, up * -9.0f},
    };
    for (auto& c : cases) {
        // No box either: a point above the centre would find the vehicle's own top under it.
        SceneObject& v = vehicle(Vec3(0, 50, 0), {c.point}, roll, Held, false);
        frames(1);
        expectNear(forceOfOneStep(v), c.force, c.what);
        SceneObject::destroy(v);
        frames(1);
    }
}

TEST_F(HoverTest, TheProbeSeesEveryLayerButCharacters) {
    EXPECT_EQ(HoverCarControl::layerMaskWithout(-1), int32_t(0x7fffffff)) << "no such layer: 31 is left out";
    EXPECT_EQ(HoverCarControl::layerMaskWithout(8), int32_t(~0x100u));
    EXPECT_EQ(HoverCarControl::layerMaskWithout(0), int32_t(~1u));
    struct Case {
        const char* what;
        bool charactersOn8;
        int groundLayer;
        bool lifted;
    };
    const Case cases[] = {
        {"no Characters layer: ground on 31 is ignored", false, 31, false},
        {"no Characters layer: ground on 0 holds", false, 0, true},
        {"no Characters layer: ground on 8 holds", false, 8, true},
        {"Characters on 8: ground on 8 is ignored", true, 8, false},
        {"Characters on 8: ground on 31 holds", true, 31, true},
    };
    for (auto& c : cases) {
        Layers::setName(8, c.charactersOn8 ? "Characters" : "");
        SceneObject& g = ground(0, c.groundLayer);
        SceneObject& v = vehicle(Vec3(0, 1, 0), {Vec3(0, 0, 0)}, Quat(1, 0, 0, 0), Held);
        frames(1);
        EXPECT_EQ(hover(v).m_layerMask, HoverCarControl::layerMaskWithout(c.charactersOn8 ? 8 : -1)) << c.what;
        // Ground 1 below: 4.5 up. Ignored ground: the point is level with the centre, so -9.
        expectNear(forceOfOneStep(v), Vec3(0, c.lifted ? 4.5f : -9.0f, 0), c.what);
        SceneObject::destroy(v);
        SceneObject::destroy(g);
        frames(1);
    }
}

TEST_F(HoverTest, SpaceAndTheButtonJumpOnce) {
    SceneObject& v = vehicle(Vec3(0, 5, 0), {});
    v.addComponent<HoverAdvancedControls>().JumpForce = 4;
    v.setTag("car");
    SceneObject& button = SceneObject::create("JumpButton");
    button.addComponent<HoverAdvanced_CS>().jumpforce = 6;
    frames(1);
    body(v).velocity = Vec3(0);
    Input::injectKey("space", true);
    frames(1);
    // Added once, in the continuous mode: 4 x 50 = 200 over one 0.02 s step on a mass of 1.
    expectNear(body(v).pendingForce(), Vec3(0, 200, 0), "space adds the jump force");
    steps(1);
    EXPECT_NEAR(body(v).velocity.y, 4, 1e-3);
    steps(5); // the key is still held: no second jump
    EXPECT_NEAR(body(v).velocity.y, 4, 1e-3);
    Input::injectKey("space", false);
    steps(1);

    button.getComponent<HoverAdvanced_CS>()->Jump();
    expectNear(body(v).pendingForce(), Vec3(0, 300, 0), "the button jumps the object tagged car");
    steps(1);
    EXPECT_NEAR(body(v).velocity.y, 10, 1e-3);
}

TEST_F(HoverTest, TheButtonSaysDoNothingEveryFrameAndNamesAMissingCar) {
    SceneObject& button = SceneObject::create("JumpButton");
    auto& cs = button.addComponent<HoverAdvanced_CS>();
    log.clear();
    frames(5);
    EXPECT_EQ(std::count(log.begin(), log.end(), "Do Nothing"), 5);
    EXPECT_FALSE(cs.jump_bool);
    cs.Jump();
    EXPECT_TRUE(logged("HoverAdvanced_CS: no object tagged car with a rigid body to jump"));
}

TEST_F(HoverTest, ProbesShowUnderTheDebugLinesOnly) {
    ground(0);
    // One point 1.5 over the grass, one beyond the ground's edge with nothing under it.
    SceneObject& v =
        vehicle(Vec3(19.5f, 1.5f, 0), {Vec3(0, 0, 0), Vec3(1, 0, 0)}, Quat(1, 0, 0, 0), Held, false);
    Debug::setCollecting(true);
    steps(1);
    EXPECT_TRUE(Debug::lines().empty()) << "nothing while the debug lines are off";
    Debug::setLinesEnabled(true);
    Debug::clearLines();
    steps(1);
    auto isColor = [](const Color& c, float r, float g) { return c.r == r && c.g == g && c.b == 0; };
    int green = 0, red = 0;
    bool probeToGround = false, fullProbe = false;
    for (const Debug::Line& l : Debug::lines()) {
        if (isColor(l.color, 0, 1)) {
            ++green;
            probeToGround = probeToGround || (glm::length(l.a - Vec3(19.5f, 1.5f, 0)) < 1e-4f &&
                                              glm::length(l.b - Vec3(19.5f, 0, 0)) < 1e-4f);
            // The ball's rings stay on a sphere of 0.5 round the hit.
            if (glm::length(l.a - Vec3(19.5f, 1.5f, 0)) > 1e-4f) {
                EXPECT_NEAR(glm::length(l.a - Vec3(19.5f, 0, 0)), 0.5f, 1e-4f);
            }
        } else if (isColor(l.color, 1, 0)) {
            ++red;
            fullProbe = glm::length(l.a - Vec3(20.5f, 1.5f, 0)) < 1e-4f &&
                        glm::length(l.b - Vec3(20.5f, -0.5f, 0)) < 1e-4f;
        }
    }
    EXPECT_TRUE(probeToGround) << "green line from the point to where its probe hit";
    EXPECT_GT(green, 3) << "and a ball there";
    EXPECT_EQ(red, 1);
    EXPECT_TRUE(fullProbe) << "red line the probe's whole length where nothing is below";
    Debug::setLinesEnabled(false);
    Debug::setCollecting(false);
    SceneObject::destroy(v);
}

// The vehicle of the park in small: mass 10, damped by drag, four points inside its box (a ray
// starting inside a collider does not hit it) level with its centre, so that in the air a level
// vehicle is pushed down and a tilted one back to level, instead of all four lifting it away.
class HoverFlight : public HoverTest {
public:
    SceneObject& car(Quat rot = Quat(1, 0, 0, 0), Vec3 at = Vec3(0, 3, 0)) {
        SceneObject& v =
            vehicle(at, {{-0.9f, 0, 1.4f}, {0.9f, 0, 1.4f}, {-0.9f, 0, -1.4f}, {0.9f, 0, -1.4f}}, rot, Falling);
        auto& rb = body(v);
        rb.mass = 10;
        rb.drag = 1.2f;
        rb.angularDrag = 2;
        auto& hc = hover(v);
        hc.m_hoverForce = 40;
        hc.m_StabilizedHoverHeight = 2;
        return v;
    }
    // Height of the corner points over the flat ground at y = 0 where the lift carries the weight.
    static float restHeight() { return 2 * (1 - 10 * 9.81f / (4 * 40)); }
};

TEST_F(HoverFlight, SettlesAtASteadyHeightOverFlatGround) {
    ground(0);
    SceneObject& v = car();
    steps(600); // 12 s: from 3 above the ground, beyond the probes' reach, down and settled
    const float pointsAt = v.transform().position().y;
    EXPECT_NEAR(pointsAt, restHeight(), 0.02f);
    EXPECT_LT(glm::length(body(v).velocity), 0.02f);
    // Steady: another second changes nothing worth seeing.
    const float y = v.transform().position().y;
    steps(50);
    EXPECT_NEAR(v.transform().position().y, y, 0.005f);
    EXPECT_LT(angleBetween(v.transform().rotation(), Quat(1, 0, 0, 0)), 0.5f);
}

TEST_F(HoverFlight, RightsItselfFromATilt) {
    ground(0);
    struct Case {
        const char* what;
        Vec3 tilt;
    };
    const Case cases[] = {{"rolled 25 degrees", {0, 0, 25}},
                          {"pitched 20 degrees", {20, 0, 0}},
                          {"rolled and turned", {0, 45, -30}}};
    for (auto& c : cases) {
        SceneObject& v = car(quatFromEuler(c.tilt), Vec3(0, 1.5f, 0));
        steps(1);
        const float start = glm::degrees(std::acos(std::clamp(v.transform().up().y, -1.0f, 1.0f)));
        EXPECT_GT(start, 15) << c.what;
        steps(500); // 10 s
        const float after = glm::degrees(std::acos(std::clamp(v.transform().up().y, -1.0f, 1.0f)));
        EXPECT_LT(after, 1) << c.what << ": up axis this far from vertical";
        EXPECT_NEAR(v.transform().position().y, restHeight(), 0.05f) << c.what;
        SceneObject::destroy(v);
        steps(1);
    }
}

} // namespace
} // namespace ws::test
