#include "engine/core/layers.h"
#include "engine/physics/physics.h"
#include "tests/unit/support/engine_fixture.h"

#include <gmock/gmock.h>

namespace ws::test {
namespace {

using ::testing::ElementsAre;

// Records every physics event its object receives, with what the event said about the other side.
class EventRecorder : public Behaviour {
public:
    struct Seen {
        std::string what;
        std::string other;
        RigidBody* otherBody = nullptr;
        Collider* otherCollider = nullptr;
        Collider* own = nullptr;
        Vec3 point{0}, normal{0};
        float ownX = 0; // the receiver's x when the event arrived
    };
    std::vector<Seen> seen;
    std::vector<std::string>* journal = nullptr;
    std::function<void(const TriggerInfo&)> onEnter;

    void note(const char* what, const TriggerInfo& t, Vec3 point = Vec3(0), Vec3 normal = Vec3(0)) {
        seen.push_back({what, t.object->name(), t.body, t.collider, t.ownCollider, point, normal,
                        transform().position().x});
        if (journal) journal->push_back(object().name() + " " + what + " " + t.object->name());
    }
    void onTriggerEnter(const TriggerInfo& t) override {
        note("enter", t);
        if (onEnter) onEnter(t);
    }
    void onTriggerExit(const TriggerInfo& t) override { note("exit", t); }
    void onContactBegin(const ContactInfo& c) override { note("contact", c, c.point, c.normal); }

    int count(const std::string& what) const {
        int n = 0;
        for (auto& s : seen) n += s.what == what;
        return n;
    }
};

enum class Kind { Static, StaticTrigger, Kinematic, KinematicTrigger, Dynamic, DynamicTrigger };

const char* kindName(Kind k) {
    switch (k) {
    case Kind::Static: return "static";
    case Kind::StaticTrigger: return "static trigger";
    case Kind::Kinematic: return "kinematic";
    case Kind::KinematicTrigger: return "kinematic trigger";
    case Kind::Dynamic: return "dynamic";
    case Kind::DynamicTrigger: return "dynamic trigger";
    }
    return "?";
}

class PhysicsTest : public EngineFixture {
public:
    // A box of the given kind; dynamic bodies float (no gravity) unless told otherwise.
    SceneObject& make(const std::string& name, Kind kind, Vec3 pos, Vec3 size = Vec3(1),
                      SceneObject* parent = nullptr) {
        SceneObject& o = SceneObject::create(name, parent);
        o.transform().setPosition(pos);
        auto& box = o.addComponent<BoxCollider>();
        box.size = size;
        box.isTrigger =
            kind == Kind::StaticTrigger || kind == Kind::KinematicTrigger || kind == Kind::DynamicTrigger;
        if (kind != Kind::Static && kind != Kind::StaticTrigger) {
            auto& rb = o.addComponent<RigidBody>();
            rb.isKinematic = kind == Kind::Kinematic || kind == Kind::KinematicTrigger;
            rb.useGravity = false;
        }
        o.addComponent<EventRecorder>().journal = &journal;
        return o;
    }
    static EventRecorder& rec(SceneObject& o) { return *o.getComponent<EventRecorder>(); }
    PhysicsModule& physics() { return *engine->module<PhysicsModule>(); }
    // Frames of exactly one fixed step each.
    void steps(int n) { frames(n, Time::fixedDeltaTime); }

    std::vector<std::string> journal;
};

// ---- which pairs report ------------------------------------------------------------------------

TEST_F(PhysicsTest, WhichBodyPairsReportContactsAndTriggers) {
    enum class Report { None, Contact, Trigger };
    struct Case {
        Kind a, b;
        Report expected;
    };
    const Case cases[] = {
        {Kind::Static, Kind::Static, Report::None},
        {Kind::Static, Kind::StaticTrigger, Report::None},
        {Kind::StaticTrigger, Kind::StaticTrigger, Report::None},
        {Kind::Kinematic, Kind::Static, Report::Contact},
        {Kind::Kinematic, Kind::Kinematic, Report::Contact},
        {Kind::Kinematic, Kind::StaticTrigger, Report::Trigger},
        {Kind::KinematicTrigger, Kind::Static, Report::Trigger},
        {Kind::KinematicTrigger, Kind::Kinematic, Report::Trigger},
        {Kind::KinematicTrigger, Kind::KinematicTrigger, Report::Trigger},
        {Kind::Dynamic, Kind::Static, Report::Contact},
        {Kind::Dynamic, Kind::Kinematic, Report::Contact},
        {Kind::Dynamic, Kind::Dynamic, Report::Contact},
        {Kind::Dynamic, Kind::StaticTrigger, Report::Trigger},
        {Kind::DynamicTrigger, Kind::Static, Report::Trigger},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(kindName(c.a)) + " + " + kindName(c.b));
        // Overlapping by a quarter unit; far from every other case.
        SceneObject& a = make("A", c.a, Vec3(0, 0, 0));
        SceneObject& b = make("B", c.b, Vec3(0.75f, 0, 0));
        steps(3);
        for (auto [self, other] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
            auto& r = rec(*self);
            EXPECT_EQ(r.count("contact"), c.expected == Report::Contact ? 1 : 0) << self->name();
            EXPECT_EQ(r.count("enter"), c.expected == Report::Trigger ? 1 : 0) << self->name();
            EXPECT_EQ(r.count("exit"), 0) << self->name();
            if (r.seen.empty()) continue;
            // Each side hears about the other side's collider, object and body.
            EXPECT_EQ(r.seen[0].other, other->name());
            EXPECT_EQ(r.seen[0].otherCollider, other->getComponent<Collider>());
            EXPECT_EQ(r.seen[0].otherBody, other->getComponent<RigidBody>());
            EXPECT_EQ(r.seen[0].own, self->getComponent<Collider>());
        }
        SceneObject::destroy(a);
        SceneObject::destroy(b);
        steps(1);
        journal.clear();
    }
}

TEST_F(PhysicsTest, ContactNormalPointsTowardsTheReceiver) {
    SceneObject& train = make("Train", Kind::Kinematic, Vec3(0, 0, 0));
    SceneObject& wall = make("Wall", Kind::Static, Vec3(0.9f, 0, 0));
    steps(2);
    ASSERT_EQ(rec(train).count("contact"), 1);
    ASSERT_EQ(rec(wall).count("contact"), 1);
    EXPECT_NEAR(rec(train).seen[0].normal.x, -1.0f, 1e-3f); // the wall pushes the train towards -x
    EXPECT_NEAR(rec(wall).seen[0].normal.x, 1.0f, 1e-3f);
    EXPECT_NEAR(rec(train).seen[0].point.x, 0.45f, 0.06f); // inside the 0.1 overlap
}

// ---- triggers over time ------------------------------------------------------------------------

TEST_F(PhysicsTest, KinematicMovingThroughATriggerEntersOnceThenExitsAtTheFirstStepOutside) {
    make("Gate", Kind::StaticTrigger, Vec3(0, 0, 0), Vec3(2, 2, 2));
    SceneObject& train = make("Train", Kind::Kinematic, Vec3(-4, 0, 0));
    // Touching while |x| <= 1.5 (half sizes 1 + 0.5).
    for (int i = 0; i < 40; ++i) {
        train.transform().setPosition(Vec3(-4 + 0.2f * float(i), 0, 0));
        steps(1);
    }
    EXPECT_THAT(journal,
                ElementsAre("Gate enter Train", "Train enter Gate", "Gate exit Train", "Train exit Gate"));
    auto& seen = rec(train).seen;
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NEAR(seen[0].ownX, -1.4f, 1e-4f); // the first position inside
    EXPECT_NEAR(seen[1].ownX, 1.6f, 1e-4f);  // the first position outside: no step late
}

TEST_F(PhysicsTest, LeavingTheWorldEndsTriggerPairsAndComingBackEntersAgain) {
    make("Gate", Kind::StaticTrigger, Vec3(0, 0, 0), Vec3(4, 4, 4));
    SceneObject& car = make("Car", Kind::Kinematic, Vec3(0, 0, 0));
    SceneObject& bus = make("Bus", Kind::Kinematic, Vec3(1, 0, 0));
    steps(2);
    journal.clear();

    car.setActive(false);
    steps(1);
    bus.getComponent<BoxCollider>()->setEnabled(false);
    steps(1);
    car.setActive(true);
    steps(1);
    SceneObject::destroy(bus);
    steps(2);
    // The gate hears every exit; the car was inactive at its own exit and hears nothing then;
    // the bus's collider was disabled, its behaviour still hears; destroyed objects hear nothing.
    EXPECT_THAT(journal, ElementsAre("Gate exit Car", "Gate exit Bus", "Bus exit Gate", "Gate enter Car",
                                     "Car enter Gate"));
    EXPECT_EQ(physics().colliderCount(), 2u);
}

TEST_F(PhysicsTest, DestroyedObjectsGiveAnExitThatStillNamesThem) {
    SceneObject& gate = make("Gate", Kind::StaticTrigger, Vec3(0, 0, 0), Vec3(4, 4, 4));
    SceneObject& car = make("Car", Kind::Kinematic, Vec3(0, 0, 0));
    steps(2);
    // Destroyed inside a frame with no physics step: the frame's end frees the object before the
    // exit is delivered.
    engine->post([&] { SceneObject::destroy(car); });
    frames(1, 0.001f);
    EXPECT_EQ(rec(gate).count("exit"), 0);
    steps(1);
    ASSERT_EQ(rec(gate).count("exit"), 1);
    EXPECT_EQ(rec(gate).seen.back().other, "Car");
    EXPECT_EQ(physics().colliderCount(), 1u);
    EXPECT_EQ(physics().worldObjectCount(), 1u);
}

TEST_F(PhysicsTest, AHandlerMayDeactivateTheObjectsOfItsEventAndTheOtherSideHearsTheExitNextStep) {
    // A station marker switches itself off when the train enters.
    SceneObject& marker = make("Marker", Kind::StaticTrigger, Vec3(0, 0, 0), Vec3(2, 2, 2));
    SceneObject& train = make("Train", Kind::Kinematic, Vec3(0.5f, 0, 0));
    rec(marker).onEnter = [&](const TriggerInfo& t) {
        EXPECT_EQ(t.bodyObject(), &train);
        marker.setActive(false);
    };
    steps(1);
    EXPECT_THAT(journal, ElementsAre("Marker enter Train", "Train enter Marker"));
    steps(1);
    EXPECT_THAT(journal, ElementsAre("Marker enter Train", "Train enter Marker", "Train exit Marker"));
}

TEST_F(PhysicsTest, SwitchingTheKinematicFlagKeepsAnOngoingTriggerPair) {
    make("Gate", Kind::StaticTrigger, Vec3(0, 0, 0), Vec3(4, 4, 4));
    SceneObject& bus = make("Bus", Kind::Kinematic, Vec3(0, 0, 0));
    steps(2);
    bus.getComponent<RigidBody>()->isKinematic = false;
    steps(2);
    bus.getComponent<RigidBody>()->isKinematic = true;
    steps(2);
    EXPECT_THAT(journal, ElementsAre("Gate enter Bus", "Bus enter Gate"));
}

TEST_F(PhysicsTest, AContactBeginsOnceWhileABodyKeepsSlidingOnTheWater) {
    SceneObject& water = SceneObject::create("waterPlane");
    water.addComponent<MeshCollider>().size = Vec2(100, 100);
    water.addComponent<EventRecorder>().journal = &journal;
    SceneObject& bus = make("Buss", Kind::Kinematic, Vec3(0, 0.3f, 0));
    for (int i = 0; i < 30; ++i) {
        bus.transform().setPosition(Vec3(0.5f * float(i), 0.3f, 0));
        steps(1);
    }
    EXPECT_THAT(journal, ElementsAre("waterPlane contact Buss", "Buss contact waterPlane"));
}

TEST_F(PhysicsTest, ChildCollidersActForTheirBodyAndBothObjectsHearTheEvent) {
    SceneObject& train = SceneObject::create("Train");
    auto& body = train.addComponent<RigidBody>();
    body.isKinematic = true;
    train.addComponent<EventRecorder>().journal = &journal;
    SceneObject& front = make("Front", Kind::Static, Vec3(2, 0, 0), Vec3(1), &train);
    SceneObject& back = make("Back", Kind::Static, Vec3(-2, 0, 0), Vec3(1), &train);
    SceneObject& post = make("Post", Kind::Static, Vec3(2.8f, 0, 0));
    steps(2);
    EXPECT_THAT(journal, ElementsAre("Front contact Post", "Train contact Post", "Post contact Front"));
    auto& postSeen = rec(post).seen;
    ASSERT_EQ(postSeen.size(), 1u);
    EXPECT_EQ(postSeen[0].otherBody, &body);
    EXPECT_EQ(postSeen[0].otherCollider, front.getComponent<Collider>());
    EXPECT_EQ(rec(train).seen[0].own, front.getComponent<Collider>());
    EXPECT_EQ(physics().worldObjectCount(), 2u); // one compound for the train, one for the post
    (void)back;
}

// ---- ray casts ---------------------------------------------------------------------------------

TEST_F(PhysicsTest, RayCastsFindTheNearestHitWithinReachOnTheMaskedLayers) {
    const int ground = 8, characters = 9;
    struct Obstacle {
        const char* name;
        float nearFace; // distance along +z from the origin
        int layer;
        bool trigger;
    };
    struct Case {
        const char* what;
        std::vector<Obstacle> obstacles;
        unsigned mask;
        bool hitTriggers;
        const char* expected; // nullptr: no hit
        float distance;
    };
    const unsigned all = Physics::DefaultRaycastLayers;
    const Case cases[] = {
        {"within reach", {{"Enemy", 9.9f, 0, false}}, all, false, "Enemy", 9.9f},
        {"a face exactly at the reach", {{"Enemy", 10.0f, 0, false}}, all, false, "Enemy", 10.0f},
        {"out of reach", {{"Enemy", 10.1f, 0, false}}, all, false, nullptr, 0},
        {"a wall in front wins", {{"Enemy", 8, 0, false}, {"Wall", 5, 0, false}}, all, false, "Wall", 5},
        {"the hit's layer masked out", {{"Enemy", 6, ground, false}}, ~(1u << ground), false, nullptr, 0},
        {"a masked wall lets the ray through",
         {{"Enemy", 8, 0, false}, {"Wall", 5, characters, false}},
         ~(1u << characters),
         false,
         "Enemy",
         8},
        {"Ignore Raycast is skipped by default",
         {{"Enemy", 8, 0, false}, {"Glass", 5, 2, false}},
         all,
         false,
         "Enemy",
         8},
        {"an explicit mask may include layer 2", {{"Glass", 5, 2, false}}, ~0u, false, "Glass", 5},
        {"triggers are skipped by default",
         {{"Enemy", 8, 0, false}, {"Zone", 5, 0, true}},
         all,
         false,
         "Enemy",
         8},
        {"triggers when asked", {{"Enemy", 8, 0, false}, {"Zone", 5, 0, true}}, all, true, "Zone", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SceneObject*> made;
        for (auto& ob : c.obstacles) {
            SceneObject& o = make(ob.name, ob.trigger ? Kind::StaticTrigger : Kind::Static,
                                  Vec3(0, 0, ob.nearFace + 0.5f), Vec3(3, 3, 1));
            o.setLayer(ob.layer);
            made.push_back(&o);
        }
        RaycastHit hit;
        bool any = Physics::raycast(Vec3(0), Vec3(0, 0, 1), 10.0f, hit, c.mask, c.hitTriggers);
        if (!c.expected) {
            EXPECT_FALSE(any) << (hit.object ? hit.object->name() : "");
        } else {
            ASSERT_TRUE(any);
            EXPECT_EQ(hit.object->name(), c.expected);
            EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
            EXPECT_NEAR(hit.point.z, c.distance, 1e-3f);
            EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
        }
        for (auto* o : made) SceneObject::destroy(*o);
    }
}

TEST_F(PhysicsTest, ARayHitsTheBodysObjectForAChildColliderAndIgnoresTheColliderItStartsIn) {
    // A traffic car: the body on the root, its box on a child; the ray starts at the car's centre.
    SceneObject& car = SceneObject::create("Car");
    car.setTag("traffic");
    car.addComponent<RigidBody>().isKinematic = true;
    SceneObject& shell = make("Shell", Kind::Static, Vec3(0, 0, 0), Vec3(2, 1, 4), &car);
    SceneObject& train = SceneObject::create("Train");
    train.setTag("car");
    train.transform().setPosition(Vec3(0, 0, 7));
    auto& trainBody = train.addComponent<RigidBody>();
    trainBody.isKinematic = true;
    make("Coach", Kind::Static, Vec3(0, 0, 7), Vec3(2, 2, 2), &train);

    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast(car.transform().position(), car.transform().forward(), 10, hit));
    EXPECT_EQ(hit.object, &train);
    EXPECT_EQ(hit.body, &trainBody);
    EXPECT_EQ(hit.collider->object().name(), "Coach");
    EXPECT_NEAR(hit.distance, 6.0f, 1e-3f);
    EXPECT_TRUE(hit.object->compareTag("car"));

    // A static collider reports its own object.
    ASSERT_TRUE(Physics::raycast(Vec3(0, 0, -5), Vec3(0, 0, 1), 10, hit));
    EXPECT_EQ(hit.object, &car) << "the shell belongs to the car's body";
    EXPECT_NEAR(hit.distance, 3.0f, 1e-3f);
    car.getComponent<RigidBody>()->setEnabled(false);
    steps(1);
    ASSERT_TRUE(Physics::raycast(Vec3(0, 0, -5), Vec3(0, 0, 1), 10, hit));
    EXPECT_EQ(hit.object, &shell);
    EXPECT_EQ(hit.body, nullptr);
    // Back on its body, and off it again after a second collider came and the first went.
    car.getComponent<RigidBody>()->setEnabled(true);
    steps(1);
    ASSERT_TRUE(Physics::raycast(Vec3(0, 0, -5), Vec3(0, 0, 1), 10, hit));
    EXPECT_EQ(hit.object, &car);
    SceneObject& bumper = make("Bumper", Kind::Static, Vec3(0, 0, -2.5f), Vec3(2, 1, 1), &car);
    shell.getComponent<BoxCollider>()->setEnabled(false);
    steps(1);
    ASSERT_TRUE(Physics::raycast(Vec3(0, 0, -5), Vec3(0, 0, 1), 10, hit));
    EXPECT_EQ(hit.object, &car);
    EXPECT_NEAR(hit.distance, 2.0f, 1e-3f);
    car.getComponent<RigidBody>()->setEnabled(false);
    steps(1);
    ASSERT_TRUE(Physics::raycast(Vec3(0, 0, -5), Vec3(0, 0, 1), 10, hit));
    EXPECT_EQ(hit.object, &bumper);
    EXPECT_EQ(hit.body, nullptr);
}

TEST_F(PhysicsTest, RayCastsSeeObjectsMovedSinceTheLastStep) {
    SceneObject& target = make("Target", Kind::Kinematic, Vec3(0, 0, 20));
    steps(1);
    EXPECT_FALSE(Physics::raycast(Vec3(0), Vec3(0, 0, 1), 10));
    target.transform().setPosition(Vec3(0, 0, 5));
    frames(1, 0.001f); // a frame without a physics step
    EXPECT_TRUE(Physics::raycast(Vec3(0), Vec3(0, 0, 1), 10));
    target.transform().setPosition(Vec3(0, 0, 20));
    Physics::syncTransforms();
    EXPECT_FALSE(Physics::raycast(Vec3(0), Vec3(0, 0, 1), 10));
}

// Between steps a query looks only at what the transforms reported as moved. Every way a
// collider's world pose can change has to reach the first query of the next frame without a
// step, and a second move after that query has to be reported again.
TEST_F(PhysicsTest, QueriesBetweenStepsSeeEveryWayAColliderMoves) {
    struct Case {
        const char* what;
        // Builds a box out of the ray's reach and returns the moves that bring it to z 5 and
        // take it away again.
        std::function<std::pair<std::function<void()>, std::function<void()>>(PhysicsTest&)> build;
        const char* hitObject;
        float hitDistance;
    };
    const Case cases[] = {
        {"its own local position written",
         [](PhysicsTest& t) {
             Transform* tr = &t.make("Box", Kind::Static, Vec3(0, 0, 20)).transform();
             return std::pair{std::function<void()>([=] { tr->setLocalPosition(Vec3(0, 0, 5)); }),
                              std::function<void()>([=] { tr->setLocalPosition(Vec3(0, 0, 30)); })};
         },
         "Box", 4.5f},
        {"a grandparent moved",
         [](PhysicsTest& t) {
             SceneObject& top = SceneObject::create("Top");
             top.transform().setPosition(Vec3(0, 0, 15));
             SceneObject& mid = SceneObject::create("Mid", &top);
             t.make("Box", Kind::Static, Vec3(0, 0, 20), Vec3(1), &mid)
                 .transform()
                 .setLocalPosition(Vec3(0, 0, 5));
             Transform* tr = &top.transform();
             return std::pair{std::function<void()>([=] { tr->setPosition(Vec3(0)); }),
                              std::function<void()>([=] { tr->setPosition(Vec3(0, 0, -20)); })};
         },
         "Box", 4.5f},
        {"a parent scaled (the shape grows too)",
         [](PhysicsTest& t) {
             SceneObject& top = SceneObject::create("Top");
             t.make("Box", Kind::Static, Vec3(0, 0, 20), Vec3(1), &top);
             Transform* tr = &top.transform();
             return std::pair{std::function<void()>([=] { tr->setLocalScale(Vec3(0.25f)); }),
                              std::function<void()>([=] { tr->setLocalScale(Vec3(2)); })};
         },
         "Box", 4.875f},
        {"moved to a new parent",
         [](PhysicsTest& t) {
             SceneObject& box = t.make("Box", Kind::Static, Vec3(0, 0, 20));
             SceneObject& holder = SceneObject::create("Holder");
             holder.transform().setPosition(Vec3(0, 0, -15));
             SceneObject *b = &box, *h = &holder;
             return std::pair{std::function<void()>([=] { b->setParent(h, false); }),
                              std::function<void()>([=] { b->setParent(nullptr, false); })};
         },
         "Box", 4.5f},
        {"its body moved (a child collider of a kinematic body)",
         [](PhysicsTest& t) {
             SceneObject& bus = SceneObject::create("Bus");
             bus.transform().setPosition(Vec3(0, 0, 30));
             bus.addComponent<RigidBody>().isKinematic = true;
             t.make("Shell", Kind::Static, Vec3(0, 0, 20), Vec3(1), &bus);
             Transform* tr = &bus.transform();
             return std::pair{std::function<void()>([=] { tr->setPosition(Vec3(0, 0, 15)); }),
                              std::function<void()>([=] { tr->setPosition(Vec3(0, 0, 30)); })};
         },
         "Bus", 4.5f},
        {"moved on its own under its body",
         [](PhysicsTest& t) {
             SceneObject& bus = SceneObject::create("Bus");
             bus.transform().setPosition(Vec3(0, 0, 40));
             bus.addComponent<RigidBody>().isKinematic = true;
             Transform* tr = &t.make("Shell", Kind::Static, Vec3(0, 0, 20), Vec3(1), &bus).transform();
             return std::pair{std::function<void()>([=] { tr->setPosition(Vec3(0, 0, 5)); }),
                              std::function<void()>([=] { tr->setPosition(Vec3(0, 0, 20)); })};
         },
         "Bus", 4.5f},
        {"a trigger following its body",
         [](PhysicsTest& t) {
             SceneObject& bus = t.make("Bus", Kind::KinematicTrigger, Vec3(0, 0, 20));
             Transform* tr = &bus.transform();
             return std::pair{std::function<void()>([=] { tr->setPosition(Vec3(0, 0, 5)); }),
                              std::function<void()>([=] { tr->setPosition(Vec3(0, 0, 20)); })};
         },
         "Bus", 4.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto [in, out] = c.build(*this);
        steps(1);
        RaycastHit hit;
        auto ray = [&] { return Physics::raycast(Vec3(0), Vec3(0, 0, 1), 10, hit, Physics::AllLayers, true); };
        EXPECT_FALSE(ray());
        for (int round = 0; round < 2; ++round) {
            in();
            frames(1, 0.001f); // no step
            ASSERT_TRUE(ray()) << "round " << round;
            EXPECT_EQ(hit.object->name(), c.hitObject);
            EXPECT_NEAR(hit.distance, c.hitDistance, 1e-3f);
            out();
            frames(1, 0.001f);
            EXPECT_FALSE(ray()) << "moved away again, round " << round;
        }
        // A move after the frame's first query waits for the next frame, or for a sync asked for.
        in();
        EXPECT_FALSE(ray());
        Physics::syncTransforms();
        EXPECT_TRUE(ray());
        out();
        steps(1);
        EXPECT_FALSE(ray()) << "the step sees the last move";
        auto roots = engine->activeScene().roots();
        for (auto& o : roots) SceneObject::destroy(*o);
        steps(1);
        EXPECT_EQ(physics().colliderCount(), 0u);
    }
}

// A collider added or destroyed in the middle of a frame, after the frame's first query; objects
// destroyed right after they moved (before any sync read the move), with their children.
TEST_F(PhysicsTest, CollidersAddedOrDestroyedBetweenQueriesAndMovedObjectsDestroyed) {
    RaycastHit hit;
    auto ray = [&] { return Physics::raycast(Vec3(0), Vec3(0, 0, 1), 10, hit); };
    steps(1);
    EXPECT_FALSE(ray());
    SceneObject& wall = make("Wall", Kind::Static, Vec3(0, 0, 6));
    ASSERT_TRUE(ray()) << "a collider added after the frame's first query is seen at once";
    EXPECT_NEAR(hit.distance, 5.5f, 1e-3f);

    SceneObject& bus = make("Bus", Kind::Kinematic, Vec3(0, 0, 30));
    SceneObject& mirror = make("Mirror", Kind::Static, Vec3(0, 0, 40), Vec3(1), &bus);
    steps(1);
    ASSERT_TRUE(ray());
    EXPECT_EQ(hit.object, &wall);
    // Move the bus in front of the wall, then destroy it and the wall before anything reads them.
    bus.transform().setPosition(Vec3(0, 0, 3));
    mirror.transform().setLocalPosition(Vec3(0, 0, 1));
    ASSERT_TRUE(ray());
    EXPECT_EQ(hit.object, &wall) << "the move waits for the next frame";
    engine->post([&] {
        bus.transform().setPosition(Vec3(0, 0, 2));
        SceneObject::destroy(bus);
        wall.transform().setPosition(Vec3(0, 0, 4));
        SceneObject::destroy(wall);
    });
    frames(1, 0.001f);
    EXPECT_FALSE(ray());
    EXPECT_EQ(physics().colliderCount(), 0u);
    // A new object (perhaps where a freed one was) is watched afresh.
    SceneObject& post = make("Post", Kind::Static, Vec3(0, 0, 20));
    steps(1);
    post.transform().setPosition(Vec3(0, 0, 8));
    frames(1, 0.001f);
    ASSERT_TRUE(ray());
    EXPECT_EQ(hit.object, &post);
    EXPECT_NEAR(hit.distance, 7.5f, 1e-3f);
}

// Static colliders are left asleep by the world, and a world without dynamic bodies steps
// without the solver: game code moving a static collider, and a dynamic body moved by the
// step, must still be seen by the next ray and the next step, with and without a dynamic body.
TEST_F(PhysicsTest, RaysAndTriggersFollowMovedStaticsAndStepMovedBodiesWithAndWithoutDynamics) {
    for (bool dynamic : {false, true}) {
        SCOPED_TRACE(dynamic ? "with a dynamic body" : "kinematic and static only");
        SceneObject& gate = make("Gate", Kind::StaticTrigger, Vec3(0, 0, 20));
        SceneObject& bus = make("Bus", Kind::Kinematic, Vec3(0, 0, 50));
        SceneObject* crate = nullptr;
        if (dynamic) {
            crate = &make("Crate", Kind::Dynamic, Vec3(100, 0, 0));
            crate->getComponent<RigidBody>()->velocity = Vec3(50, 0, 0); // a metre a step, across the ray
        }
        steps(10);
        RaycastHit hit;
        auto rayZ = [&](float x) { // along z, from z = -10
            return Physics::raycast(Vec3(x, 0, -10), Vec3(0, 0, 1), 80, hit, Physics::AllLayers, true)
                       ? hit.distance
                       : -1.0f;
        };
        EXPECT_NEAR(rayZ(0), 29.5f, 1e-3f);
        gate.transform().setPosition(Vec3(0, 0, 5));
        frames(1, 0.001f); // no step: only the query sees the move
        EXPECT_NEAR(rayZ(0), 14.5f, 1e-3f) << "a ray sees a static collider moved by game code";
        gate.transform().setPosition(Vec3(0, 0, 50));
        steps(1);
        EXPECT_EQ(rec(bus).count("enter"), 1) << "the step sees the static trigger moved onto the bus";
        EXPECT_NEAR(rayZ(0), 59.5f, 1e-3f);
        if (crate) {
            float x = crate->transform().position().x;
            EXPECT_GT(x, 110.0f) << "the crate moves under its own speed";
            EXPECT_NEAR(rayZ(x + 0.3f), 9.5f, 1e-3f) << "a ray sees where the last step moved the crate";
        }
        for (SceneObject* o : {&gate, &bus, crate})
            if (o) SceneObject::destroy(*o);
        steps(1);
        journal.clear();
    }
}

// Rays find their candidates in cells over the ground plane: across many cells, from far outside
// the objects' area, straight down onto ground too large for cells, and after an object crossed
// cells, the hit must be the nearest one a test of every box would find.
TEST_F(PhysicsTest, RaysFindTheNearestOfManyObjectsSpreadOverALargeArea) {
    struct Box {
        SceneObject* object;
        Vec3 centre, half;
        Quat rotation;
    };
    std::vector<Box> boxes;
    for (int i = -12; i <= 12; ++i)
        for (int j = -12; j <= 12; ++j) {
            Vec3 pos(float(i) * 3.3f, 0, float(j) * 2.9f);
            Vec3 size(0.6f + 0.9f * float((i + j + 24) % 3), 1, 0.6f + 0.8f * float((i * j + 144) % 4));
            Kind kind = (i + j) % 2 ? Kind::Kinematic : Kind::Static;
            std::string name = "B";
            name += std::to_string(i);
            name += '_';
            name += std::to_string(j);
            SceneObject& o = make(name, kind, pos, size);
            o.transform().setEulerAngles(Vec3(0, 22.5f * float((i * 7 + j * 3 + 200) % 8), 0));
            boxes.push_back({&o, pos, size * 0.5f, o.transform().rotation()});
        }
    auto& ground = SceneObject::create("Ground");
    ground.transform().setPosition(Vec3(0, -0.5f, 0));
    ground.addComponent<MeshCollider>().size = Vec2(400, 400);
    steps(1);
    // The nearest box by a test of each, or null; a ray starting inside a box does not hit it.
    auto nearest = [&](Vec3 o, Vec3 d, float reach, float& best) -> SceneObject* {
        SceneObject* found = nullptr;
        best = reach;
        for (const Box& b : boxes) {
            Quat back = glm::inverse(b.rotation);
            Vec3 p = back * (o - b.centre), v = back * d;
            float t0 = -1e30f, t1 = 1e30f;
            bool inside = true, miss = false;
            for (int k = 0; k < 3; ++k) {
                inside = inside && std::abs(p[k]) < b.half[k];
                if (std::abs(v[k]) < 1e-9f) {
                    miss = miss || std::abs(p[k]) > b.half[k];
                    continue;
                }
                float a = (-b.half[k] - p[k]) / v[k], c = (b.half[k] - p[k]) / v[k];
                t0 = std::max(t0, std::min(a, c));
                t1 = std::min(t1, std::max(a, c));
            }
            if (!miss && !inside && t0 <= t1 && t0 >= 0 && t0 <= best) {
                best = t0;
                found = b.object;
            }
        }
        return found;
    };
    uint32_t seed = 12345;
    auto rnd = [&](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * float(seed >> 8) / float(1u << 24);
    };
    // Checks one ray; returns the distance of the box it should hit, or -1.
    auto check = [&](Vec3 o, Vec3 d, float reach) {
        SCOPED_TRACE(testing::Message() << "ray from " << o.x << "," << o.y << "," << o.z << " along " << d.x
                                        << "," << d.y << "," << d.z << " for " << reach);
        d = glm::normalize(d);
        float expected = 0;
        SceneObject* want = nearest(o, d, reach, expected);
        RaycastHit hit;
        bool any = Physics::raycast(o, d, reach, hit, Physics::AllLayers);
        bool groundFirst = d.y < 0 && (-0.5f - o.y) / d.y <= (want ? expected : reach);
        if (groundFirst) {
            EXPECT_TRUE(any && hit.object == &ground);
            EXPECT_NEAR(hit.distance, (-0.5f - o.y) / d.y, 1e-3f);
        } else if (!want) {
            EXPECT_FALSE(any) << hit.object->name();
        } else {
            EXPECT_TRUE(any && hit.object == want)
                << (any ? hit.object->name() : "nothing") << " instead of " << want->name();
            EXPECT_NEAR(hit.distance, expected, 1e-3f);
        }
        return want ? expected : -1.0f;
    };
    for (int n = 0; n < 400; ++n) {
        float a = rnd(0, 6.2831853f);
        Vec3 o(rnd(-50, 50), rnd(-0.4f, 0.4f), rnd(-45, 45)), d(std::cos(a), 0, std::sin(a));
        float t = check(o, d, rnd(1, 60));
        // The same ray ending just past and just short of its hit.
        if (t > 0.1f) {
            check(o, d, t + 0.002f);
            check(o, d, t - 0.01f);
        }
    }
    // From far outside, along the lattice's rows and diagonals, and through cell corners.
    check(Vec3(-1000, 0, 0), Vec3(1, 0, 0), 5000);
    check(Vec3(0.2f, 0, -1000), Vec3(0, 0, 1), 5000);
    check(Vec3(-500, 0, -500), Vec3(1, 0, 1), 2000);
    check(Vec3(-500, 0, 500), Vec3(1, 0, -1.0f), 2000);
    check(Vec3(-8, 0, -8), Vec3(1, 0, 1), 100);
    check(Vec3(8, 0, 8), Vec3(1, 0, 1), 100);
    check(Vec3(300, 0, 300), Vec3(1, 0, 1), 100);
    // Straight down onto a box, onto the ground between boxes, and slanting down.
    check(Vec3(0, 10, 0), Vec3(0, -1, 0), 20);
    check(Vec3(1.65f, 10, 1.45f), Vec3(0, -1, 0), 20);
    check(Vec3(-40, 3, 7), Vec3(0.7f, -0.05f, 0.3f), 200);
    // A box driven across many cells is found where it is now, and no longer where it was.
    Box& moving = boxes[0];
    for (int k = 1; k <= 40; ++k) {
        moving.centre = Vec3(-78.0f + float(k) * 4.0f, 3, 100);
        moving.object->transform().setPosition(moving.centre);
        if (k % 2)
            steps(1);
        else
            Physics::syncTransforms();
        check(Vec3(moving.centre.x, 3, 90), Vec3(0, 0, 1), 20);
        check(Vec3(-78, 3, 90), Vec3(0, 0, 1), 20);
    }
}

// A ray along the edge two boxes share meets both at the same distance: the collider registered
// first is the hit, whichever way the ray runs.
TEST_F(PhysicsTest, OfTwoHitsAtTheSameDistanceTheFirstRegisteredWins) {
    make("First", Kind::Static, Vec3(0, 0, 10), Vec3(2, 2, 2));
    make("Second", Kind::Kinematic, Vec3(2, 0, 10), Vec3(2, 2, 2));
    steps(1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast(Vec3(1, 0, 0), Vec3(0, 0, 1), 20, hit));
    EXPECT_EQ(hit.object->name(), "First");
    EXPECT_NEAR(hit.distance, 9.0f, 1e-4f);
    ASSERT_TRUE(Physics::raycast(Vec3(1, 0, 20), Vec3(0, 0, -1), 20, hit));
    EXPECT_EQ(hit.object->name(), "First");
    EXPECT_NEAR(hit.distance, 9.0f, 1e-4f);
}

TEST_F(PhysicsTest, ShapesFollowSizeScaleAndKind) {
    struct Case {
        const char* what;
        std::function<void(SceneObject&)> build;
        float expectedDistance; // from z = -10 along +z to the object at the origin
        bool containsOrigin;    // then a ray from the origin must not hit it
    };
    const Case cases[] = {
        {"box", [](SceneObject& o) { o.addComponent<BoxCollider>().size = Vec3(1, 1, 4); }, 8, true},
        {"scaled box",
         [](SceneObject& o) {
             o.transform().setLocalScale(Vec3(1, 1, 3));
             o.addComponent<BoxCollider>();
         },
         8.5f, true},
        {"box with centre", [](SceneObject& o) { o.addComponent<BoxCollider>().center = Vec3(0, 0, 2); }, 11.5f,
         false},
        {"sphere", [](SceneObject& o) { o.addComponent<SphereCollider>().radius = 2; }, 8, true},
        {"capsule along z",
         [](SceneObject& o) {
             auto& c = o.addComponent<CapsuleCollider>();
             c.direction = 2;
             c.height = 6;
         },
         7, true},
        {"capsule along y", [](SceneObject& o) { o.addComponent<CapsuleCollider>().height = 6; }, 9.5f, true},
        {"mesh wall",
         [](SceneObject& o) {
             auto& m = o.addComponent<MeshCollider>();
             m.vertices = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}};
             m.triangles = {0, 1, 2, 0, 2, 3};
         },
         9, false},
        {"rotated ground plane",
         [](SceneObject& o) {
             o.transform().setEulerAngles(Vec3(90, 0, 0));
             o.addComponent<MeshCollider>().size = Vec2(4, 4);
         },
         10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneObject& o = SceneObject::create("Shape");
        c.build(o);
        RaycastHit hit;
        ASSERT_TRUE(Physics::raycast(Vec3(0, 0, -10), Vec3(0, 0, 1), 20, hit));
        EXPECT_NEAR(hit.distance, c.expectedDistance, 1e-4f);
        EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f) << "the normal faces the ray";
        if (c.containsOrigin) {
            EXPECT_FALSE(Physics::raycast(Vec3(0), Vec3(0, 0, 1), 20));
            EXPECT_FALSE(Physics::raycast(Vec3(0), Vec3(0.6f, -0.8f, 0), 20));
        }
        SceneObject::destroy(o);
    }
}

TEST_F(PhysicsTest, AResizedColliderIsRebuiltBeforeTheNextQuery) {
    SceneObject& wall = make("Wall", Kind::Static, Vec3(0, 0, 6));
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast(Vec3(0), Vec3(0, 0, 1), 10, hit));
    EXPECT_NEAR(hit.distance, 5.5f, 1e-3f);
    wall.getComponent<BoxCollider>()->size = Vec3(1, 1, 3);
    steps(1);
    ASSERT_TRUE(Physics::raycast(Vec3(0), Vec3(0, 0, 1), 10, hit));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    wall.getComponent<BoxCollider>()->isTrigger = true;
    steps(1);
    EXPECT_FALSE(Physics::raycast(Vec3(0), Vec3(0, 0, 1), 10));
}

// ---- dynamics ----------------------------------------------------------------------------------

TEST_F(PhysicsTest, ADynamicBodyFallsUnderGravityLandsAndWritesItsTransformBack) {
    SceneObject& ground = SceneObject::create("Ground");
    ground.addComponent<MeshCollider>().size = Vec2(50, 50);
    SceneObject& crate = SceneObject::create("Crate");
    crate.transform().setPosition(Vec3(0, 10, 0));
    crate.addComponent<BoxCollider>();
    auto& body = crate.addComponent<RigidBody>();
    auto& r = crate.addComponent<EventRecorder>();
    steps(50); // one second
    // Semi-implicit steps: y = 10 - g dt^2 n (n + 1) / 2.
    EXPECT_NEAR(crate.transform().position().y, 10 - 9.81f * 0.0004f * 1275, 0.02f);
    EXPECT_NEAR(body.velocity.y, -9.81f, 0.02f);
    steps(150);
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.03f);
    EXPECT_NEAR(body.velocity.y, 0, 0.05f);
    EXPECT_EQ(r.count("contact"), 1) << "resting on the ground does not begin the contact again";
}

TEST_F(PhysicsTest, TheKinematicFlagCanBeSwitchedAtRunTime) {
    SceneObject& bus = SceneObject::create("Buss");
    bus.transform().setPosition(Vec3(0, 5, 0));
    bus.addComponent<BoxCollider>();
    auto& body = bus.addComponent<RigidBody>();
    body.isKinematic = true;
    steps(25);
    EXPECT_FLOAT_EQ(bus.transform().position().y, 5.0f) << "a kinematic body ignores gravity";
    body.isKinematic = false; // released to physics
    steps(25);
    float fallen = 5.0f - bus.transform().position().y;
    EXPECT_NEAR(fallen, 9.81f * 0.0004f * 325, 0.02f);
    body.isKinematic = true;
    bus.transform().setPosition(Vec3(3, 5, 0)); // the transform leads again
    steps(10);
    EXPECT_EQ(bus.transform().position(), Vec3(3, 5, 0));
}

// A kinematic body moved in a world of kinematic bodies only has no speed in the library until a
// dynamic body comes: the first full step then takes it from the body's pose at the step before,
// as if every step had been full. A wall moving at 2.5 units a second (0.05 a step) meets a
// floating crate at that first full step: a wall still moving shoves it at its own speed, a wall
// that stopped some steps ago does not push it at all.
TEST_F(PhysicsTest, AKinematicBodyMovedWhileNoBodyWasDynamicMeetsTheFirstDynamicOneAtItsTrueSpeed) {
    struct Case {
        const char* what;
        int restSteps; // steps the wall stands still before the crate comes
        float crateSpeed;
    };
    const Case cases[] = {
        {"still moving", 0, 2.5f}, {"stopped one step ago", 1, 0}, {"stopped long ago", 4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneObject& wall = make("Wall", Kind::Kinematic, Vec3(0), Vec3(1, 4, 4));
        for (int i = 1; i <= 10; ++i) {
            wall.transform().setPosition(Vec3(0.05f * float(i), 0, 0));
            steps(1);
        }
        steps(c.restSteps);
        // A wall at rest has the crate's side 0.01 into its face; a wall still moving has it 0.02
        // off and moves 0.05 on.
        float face = wall.transform().position().x + 0.5f;
        bool moving = c.restSteps == 0;
        SceneObject& crate = make("Crate", Kind::Dynamic, Vec3(face + (moving ? 0.52f : 0.49f), 0, 0));
        if (moving) wall.transform().setPosition(wall.transform().position() + Vec3(0.05f, 0, 0));
        steps(1);
        EXPECT_NEAR(crate.getComponent<RigidBody>()->velocity.x, c.crateSpeed, 0.5f);
        SceneObject::destroy(wall);
        SceneObject::destroy(crate);
        steps(1);
    }
}

TEST_F(PhysicsTest, ContinuousForcesActOverTheStepTheyWereAddedFor) {
    struct Case {
        const char* what;
        std::function<void(RigidBody&)> apply; // once, before the steps
        bool everyStep;
        Vec3 velocity, angularVelocity;
    };
    const float dt = 0.02f;
    const Case cases[] = {
        // mass 2; 50 steps of 10 N: 5 units/s.
        {"force every step", [](RigidBody& b) { b.addForce(Vec3(10, 0, 0)); }, true, Vec3(5, 0, 0), Vec3(0)},
        // Once (a jump): only the next step feels it.
        {"force once", [](RigidBody& b) { b.addForce(Vec3(0, 100, 0)); }, false, Vec3(0, 100 * dt / 2, 0),
         Vec3(0)},
        {"acceleration ignores mass", [](RigidBody& b) { b.addForce(Vec3(0, 0, 3), ForceMode::Acceleration); },
         true, Vec3(0, 0, 3), Vec3(0)},
        {"impulse", [](RigidBody& b) { b.addForce(Vec3(4, 0, 0), ForceMode::Impulse); }, false, Vec3(2, 0, 0),
         Vec3(0)},
        {"velocity change", [](RigidBody& b) { b.addForce(Vec3(4, 0, 0), ForceMode::VelocityChange); }, false,
         Vec3(4, 0, 0), Vec3(0)},
        {"relative force follows the rotation", [](RigidBody& b) { b.addRelativeForce(Vec3(0, 0, 10)); }, true,
         Vec3(5, 0, 0), Vec3(0)},
        {"force at the centre does not turn",
         [](RigidBody& b) { b.addForceAtPosition(Vec3(10, 0, 0), b.position()); }, true, Vec3(5, 0, 0),
         Vec3(0)},
        {"angular velocity change", [](RigidBody& b) { b.addTorque(Vec3(0, 2, 0), ForceMode::VelocityChange); },
         false, Vec3(0), Vec3(0, 2, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneObject& o = SceneObject::create("Puck");
        o.transform().setEulerAngles(Vec3(0, 90, 0)); // local +z is world +x
        o.addComponent<SphereCollider>();
        auto& b = o.addComponent<RigidBody>();
        b.mass = 2;
        b.useGravity = false;
        b.angularDrag = 0;
        steps(1);
        c.apply(b);
        for (int i = 0; i < 50; ++i) {
            steps(1);
            if (c.everyStep && i < 49) c.apply(b);
        }
        EXPECT_NEAR(b.velocity.x, c.velocity.x, 1e-3f);
        EXPECT_NEAR(b.velocity.y, c.velocity.y, 1e-3f);
        EXPECT_NEAR(b.velocity.z, c.velocity.z, 1e-3f);
        EXPECT_NEAR(glm::length(b.angularVelocity - c.angularVelocity), 0, 1e-3f);
        SceneObject::destroy(o);
    }
}

TEST_F(PhysicsTest, ForceAtAPositionTurnsTheBodyAboutItsCentre) {
    SceneObject& o = SceneObject::create("Hover");
    o.addComponent<BoxCollider>();
    auto& b = o.addComponent<RigidBody>();
    b.useGravity = false;
    b.angularDrag = 0;
    steps(1);
    // Up at the front (+z) pitches the nose up: rotation about -x.
    b.addForceAtPosition(Vec3(0, 9, 0), Vec3(0, 0, 1));
    steps(1);
    EXPECT_GT(b.velocity.y, 0);
    EXPECT_LT(b.angularVelocity.x, 0);
    EXPECT_NEAR(b.angularVelocity.y, 0, 1e-5f);
    EXPECT_NEAR(b.angularVelocity.z, 0, 1e-5f);
    Vec3 w = b.angularVelocity;
    steps(5);
    EXPECT_NEAR(glm::length(b.angularVelocity - w), 0, 1e-4f) << "no drag, no torque: it keeps turning";
}

TEST_F(PhysicsTest, DragAndConstraints) {
    SceneObject& o = SceneObject::create("Sled");
    o.addComponent<BoxCollider>();
    auto& b = o.addComponent<RigidBody>();
    b.drag = 1;
    b.constraints = RigidBodyConstraints::FreezePositionY | RigidBodyConstraints::FreezeRotation;
    b.velocity = Vec3(10, 0, 0);
    steps(50);
    EXPECT_NEAR(b.velocity.x, 10 * std::pow(1 / 1.02f, 50.0f), 1e-3f);
    EXPECT_FLOAT_EQ(o.transform().position().y, 0.0f) << "gravity cannot move a frozen axis";
    b.addTorque(Vec3(5, 5, 5));
    steps(5);
    EXPECT_EQ(b.angularVelocity, Vec3(0));
    EXPECT_NEAR(glm::angle(o.transform().rotation()), 0, 1e-6f);
}

// ---- scene data --------------------------------------------------------------------------------

// The step reads shape fields only after a changing write to one somewhere; a write through the
// type registry (scene data, the scenario runner) counts as well, and a mesh's vertex and index
// lists, plain vectors, are looked at by every step. None of the objects here moves.
TEST_F(PhysicsTest, ShapesChangedWithoutAMoveAreTakenUpAtTheNextStep) {
    SceneObject& ball = SceneObject::create("Ball");
    ball.transform().setPosition(Vec3(0, 0, 6));
    auto& sphere = ball.addComponent<SphereCollider>();
    SceneObject& floor = SceneObject::create("Floor");
    auto& mesh = floor.addComponent<MeshCollider>();
    mesh.vertices = {{-1, -3, -1}, {1, -3, -1}, {1, -3, 1}, {-1, -3, 1}};
    mesh.triangles = {0, 2, 1, 0, 3, 2};
    steps(2);
    RaycastHit hit;
    auto along = [&](Vec3 dir) { return Physics::raycast(Vec3(0), dir, 10, hit) ? hit.distance : -1.0f; };
    EXPECT_NEAR(along(Vec3(0, 0, 1)), 5.5f, 1e-3f);
    EXPECT_NEAR(along(Vec3(0, -1, 0)), 3.0f, 1e-3f);

    sphere.radius = 0.5f; // the value it has: nothing to take up
    ResolveContext ctx;
    ASSERT_TRUE(TypeRegistry::field(sphere.type(), "radius")->set(sphere, 2.0, ctx));
    steps(1);
    EXPECT_NEAR(along(Vec3(0, 0, 1)), 4.0f, 1e-3f);
    for (Vec3 v : {Vec3(-1, -1, -1), Vec3(1, -1, -1), Vec3(1, -1, 1), Vec3(-1, -1, 1)})
        mesh.vertices.push_back(v);
    for (int i : {4, 6, 5, 4, 7, 6}) mesh.triangles.push_back(i);
    steps(1);
    EXPECT_NEAR(along(Vec3(0, -1, 0)), 1.0f, 1e-3f);

    // Later steps, with no write in between, keep what they took up.
    steps(2);
    EXPECT_NEAR(along(Vec3(0, 0, 1)), 4.0f, 1e-3f);
    sphere.radius = 1.0f;
    steps(1);
    EXPECT_NEAR(along(Vec3(0, 0, 1)), 5.0f, 1e-3f);
}

TEST_F(PhysicsTest, ScenesSetBodyAndColliderFields) {
    scenes["P"] = R"({"objects": [
        {"name": "Buss", "layer": "Water", "components": [
            {"type": "RigidBody", "isKinematic": true, "mass": 3, "drag": 0.5,
             "constraints": ["FreezeRotationX", "FreezeRotationZ"]},
            {"type": "BoxCollider", "size": [2, 1, 4], "center": [0, 0.5, 0]}]},
        {"name": "Zone", "components": [
            {"type": "SphereCollider", "radius": 3, "isTrigger": true},
            {"type": "CapsuleCollider", "enabled": false, "direction": 0}]},
        {"name": "Sea", "components": [{"type": "MeshCollider", "size": [30, 20]}]}]})";
    ASSERT_TRUE(engine->loadSceneNow("P"));
    auto* bus = SceneObject::find("Buss");
    auto* body = bus->getComponent<RigidBody>();
    EXPECT_TRUE(body->isKinematic);
    EXPECT_EQ(body->mass, 3);
    EXPECT_EQ(body->constraints, RigidBodyConstraints::FreezeRotationX | RigidBodyConstraints::FreezeRotationZ);
    EXPECT_EQ(bus->getComponent<BoxCollider>()->size, Vec3(2, 1, 4));
    EXPECT_EQ(bus->layer(), Layers::nameToLayer("Water"));
    EXPECT_TRUE(SceneObject::find("Zone")->getComponent<SphereCollider>()->isTrigger);
    EXPECT_EQ(physics().colliderCount(), 3u) << "the disabled capsule stays out";

    const FieldInfo* f = TypeRegistry::field(body->type(), "constraints");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->get(*body), nlohmann::json({"FreezeRotationX", "FreezeRotationZ"}));
    ResolveContext ctx;
    EXPECT_TRUE(f->set(*body, "FreezeAll", ctx));
    EXPECT_EQ(body->constraints, RigidBodyConstraints::FreezeAll);
    EXPECT_FALSE(f->set(*body, "FreezeSideways", ctx));
    EXPECT_FALSE(f->set(*body, 64, ctx));

    frames(3);
    // Through the bus (on the masked-out water layer) and the trigger zone, onto the sea.
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast(Vec3(0, 5, 0), Vec3(0, -1, 0), 10, hit, ~(1u << 4)));
    EXPECT_EQ(hit.object->name(), "Sea");
}

TEST_F(PhysicsTest, BadMeshDataIsReportedAndLeavesTheColliderOut) {
    SceneObject& o = SceneObject::create("Broken");
    auto& m = o.addComponent<MeshCollider>();
    m.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    m.triangles = {0, 1, 5};
    steps(2);
    EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                            [](auto& l) { return l.find("out of range") != std::string::npos; }));
    EXPECT_EQ(physics().worldObjectCount(), 0u);
    size_t lines = log.size();
    steps(3);
    EXPECT_EQ(log.size(), lines) << "reported once, not every step";
    m.triangles = {0, 1, 2, 0, 2, 1};
    steps(1);
    EXPECT_EQ(physics().worldObjectCount(), 1u);
}

} // namespace
} // namespace ws::test
