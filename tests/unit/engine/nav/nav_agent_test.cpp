#include "engine/nav/nav_components.h"
#include "engine/nav/nav_module.h"
#include "tests/unit/support/engine_fixture.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace ws::test {
namespace {

// A 12 x 12 floor with its top at y = 0, a 6-unit wall across the middle and a walker in front of
// it; the goal lies straight behind the wall.
const char* kWallScene = R"({"objects": [
    {"name": "Ground", "position": [0, -0.5, 0],
     "components": [{"type": "NavMeshSurface", "size": [12, 1, 12]}]},
    {"name": "Wall", "position": [0, 0.5, 0], "components": [{"type": "NavMeshObstacle", "size": [6, 1, 0.4]}]},
    {"name": "Walker", "position": [0, 0, -3],
     "components": [{"type": "NavMeshAgent", "speed": 0.6, "acceleration": 8}]},
    {"name": "Goal", "position": [0, 0, 3]}]})";

float flatDistance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

class NavTest : public EngineFixture {
public:
    void SetUp() override {
        EngineFixture::SetUp();
        scenes["Wall"] = kWallScene;
        scenes["NoGround"] = R"({"objects": [{"name": "Walker", "components": [{"type": "NavMeshAgent"}]}]})";
    }
    NavMeshAgent& walker() { return *SceneObject::find("Walker")->getComponent<NavMeshAgent>(); }
    Vec3 goal() { return SceneObject::find("Goal")->transform().position(); }
    NavModule& nav() { return *engine->module<NavModule>(); }
};

TEST_F(NavTest, AgentWalksAroundTheObstacleToItsDestinationAtItsSpeed) {
    ASSERT_TRUE(engine->loadSceneNow("Wall"));
    ASSERT_TRUE(nav().hasMesh());
    ASSERT_TRUE(walker().setDestination(goal()));
    const float dt = 1.0f / 60.0f;
    Vec3 prev = walker().transform().position();
    float maxSpeed = 0, widest = 0, pathAtStart = 0;
    double arrivedAt = -1;
    for (int i = 0; i < 60 * 40 && arrivedAt < 0; ++i) {
        frames(1, dt);
        Vec3 p = walker().transform().position();
        maxSpeed = std::max(maxSpeed, flatDistance(p, prev) / dt);
        widest = std::max(widest, std::abs(p.x));
        EXPECT_FALSE(std::abs(p.x) < 3.0f && std::abs(p.z) < 0.2f) << "inside the wall at frame " << i;
        if (i == 30) pathAtStart = walker().remainingDistance();
        if (!walker().hasPath() && flatDistance(p, goal()) < 0.1f) arrivedAt = Time::time;
        prev = p;
    }
    ASSERT_GT(arrivedAt, 0) << "never arrived; stands at x=" << prev.x << " z=" << prev.z;
    EXPECT_LE(maxSpeed, 0.6f * 1.02f);
    EXPECT_GT(maxSpeed, 0.6f * 0.9f) << "should walk at its full speed on the open stretches";
    EXPECT_GE(widest, 3.0f) << "the path must pass the end of the wall";
    // The straight line is 6 units; around the wall it is close to 9.
    EXPECT_GT(pathAtStart, 8.0f);
    EXPECT_LT(pathAtStart, 10.5f);
    EXPECT_GT(arrivedAt, 8.0 / 0.6);
    EXPECT_NEAR(walker().transform().position().y, 0.0f, 0.25f) << "stands on the floor";
    // It stays there.
    frames(120);
    EXPECT_LT(flatDistance(walker().transform().position(), goal()), 0.1f);
    EXPECT_LT(glm::length(walker().velocity()), 0.05f);
}

TEST_F(NavTest, ShortestPathBendsOnlyAroundObstacles) {
    struct Case {
        const char* what;
        bool wall;
        float minLength, maxLength;
    };
    for (const Case& c : {Case{"open floor: straight line", false, 5.9f, 6.1f},
                          Case{"wall in between: around its end", true, 8.0f, 10.5f}}) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(engine->loadSceneNow("Wall"));
        if (!c.wall) {
            SceneObject::find("Wall")->setActive(false);
            frames(1); // the mesh is rebuilt at the start of the next frame
        }
        std::vector<Vec3> corners;
        ASSERT_TRUE(nav().findPath({0, 0, -3}, {0, 0, 3}, corners));
        float len = 0;
        for (size_t i = 1; i < corners.size(); ++i) len += glm::length(corners[i] - corners[i - 1]);
        EXPECT_GE(len, c.minLength);
        EXPECT_LE(len, c.maxLength);
        EXPECT_EQ(corners.size() > 2, c.wall);
        engine->loadSceneNow("NoGround");
    }
}

TEST_F(NavTest, StoppingDistanceAndIsStoppedHoldTheAgent) {
    ASSERT_TRUE(engine->loadSceneNow("Wall"));
    SceneObject::find("Wall")->setActive(false);
    frames(1);
    auto& a = walker();
    a.speed = 2.0f;
    a.stoppingDistance = 1.5f;
    ASSERT_TRUE(a.setDestination(goal()));
    advance(1.0);
    a.isStopped = true;
    advance(1.0); // slows down at its acceleration
    Vec3 held = a.transform().position();
    advance(5.0);
    EXPECT_LT(flatDistance(a.transform().position(), held), 1e-3f) << "a stopped agent stands";
    EXPECT_TRUE(a.hasPath()) << "stopping keeps the path";
    a.isStopped = false;
    advance(6.0);
    EXPECT_FALSE(a.hasPath());
    float d = flatDistance(a.transform().position(), goal());
    EXPECT_GT(d, 1.2f);
    EXPECT_LT(d, 1.6f);
}

TEST_F(NavTest, AgentsHoldStillWhilePausedAndFollowATeleport) {
    ASSERT_TRUE(engine->loadSceneNow("Wall"));
    auto& a = walker();
    ASSERT_TRUE(a.setDestination(goal()));
    advance(1.0);
    Time::timeScale = 0;
    Vec3 p = a.transform().position();
    advance(2.0);
    EXPECT_EQ(a.transform().position(), p);
    Time::timeScale = 1;
    // Moved by something else (a scenario `move`): it walks on from there, not from where it was.
    a.transform().setPosition({4, 0, 4});
    frames(2);
    EXPECT_LT(flatDistance(a.transform().position(), {4, 0, 4}), 0.1f);
    EXPECT_TRUE(a.setDestination({4, 0, 5}));
    advance(4.0);
    EXPECT_LT(flatDistance(a.transform().position(), {4, 0, 5}), 0.1f);
}

TEST_F(NavTest, WithoutWalkableGroundAgentsReportTheyCannotMove) {
    ASSERT_TRUE(engine->loadSceneNow("NoGround"));
    EXPECT_FALSE(nav().hasMesh());
    EXPECT_FALSE(walker().isOnNavMesh());
    EXPECT_FALSE(walker().setDestination({1, 0, 1}));
    EXPECT_TRUE(
        logged("NavMeshAgent on /Walker: setDestination needs an active agent placed on a navigation mesh"));
    ASSERT_TRUE(engine->loadSceneNow("Wall"));
    EXPECT_FALSE(walker().setDestination({40, 0, 40})) << "no mesh near the target";
}

// A scene loaded again (every level start) takes its tiles from the build it made before; a
// change to any box builds anew, and either way the agents walk the same mesh as a fresh build.
TEST_F(NavTest, AReloadedSceneReusesItsTilesAndAMovedObstacleBuildsAnew) {
    std::string moved = kWallScene;
    moved.replace(moved.find("[0, 0.5, 0]"), 11, "[1, 0.5, 0]");
    scenes["WallMoved"] = moved;
    struct Run {
        const char* scene;
        bool reused;
    };
    const Run runs[] = {
        {"Wall", false}, {"Wall", true}, {"WallMoved", false}, {"Wall", true}, {"WallMoved", true}};
    std::map<std::string, std::pair<int, float>> first; // polygons, path length after half a second
    for (const Run& r : runs) {
        SCOPED_TRACE(r.scene);
        uint64_t before = nav().reusedBuilds();
        ASSERT_TRUE(engine->loadSceneNow(r.scene));
        ASSERT_TRUE(nav().hasMesh());
        EXPECT_EQ(nav().reusedBuilds(), before + (r.reused ? 1 : 0));
        ASSERT_TRUE(walker().setDestination(goal()));
        frames(30, 1.0f / 60.0f);
        std::pair<int, float> seen{nav().polygonCount(), walker().remainingDistance()};
        auto [it, fresh] = first.emplace(r.scene, seen);
        if (!fresh) {
            EXPECT_EQ(seen.first, it->second.first);
            EXPECT_EQ(seen.second, it->second.second) << "the same walk as on the fresh build";
        }
    }
    EXPECT_NE(first["Wall"], first["WallMoved"]) << "the moved wall gives another mesh";
}

// Tiles voxelised on several threads make the same mesh as one thread does: the same tiles and
// polygons, and paths corner for corner, over a floor of nine tiles with walls across tile seams.
TEST_F(NavTest, TilesBuiltOnSeveralThreadsMakeTheSameMeshAsOneThread) {
    scenes["Yard"] = R"({"objects": [
        {"name": "Ground", "position": [0, -0.5, 0],
         "components": [{"type": "NavMeshSurface", "size": [40, 1, 40]}]},
        {"name": "WallA", "position": [-7, 0.5, 2], "components": [{"type": "NavMeshObstacle", "size": [1, 1, 20]}]},
        {"name": "WallB", "position": [7, 0.5, -3], "rotation": [0, 30, 0],
         "components": [{"type": "NavMeshObstacle", "size": [12, 1, 1]}]}]})";
    ASSERT_TRUE(engine->loadSceneNow("Yard"));
    nav().settings().keptBuilds = 0;
    const Vec3 ends[][2] = {
        {{-18, 0, -18}, {18, 0, 18}}, {{-12, 0, 10}, {0, 0, 10}}, {{10, 0, -10}, {5, 0, 5}}};
    auto walk = [&](int threads) {
        nav().settings().buildThreads = threads;
        EXPECT_TRUE(nav().build());
        std::vector<std::vector<Vec3>> paths;
        for (auto& e : ends) {
            std::vector<Vec3> corners;
            EXPECT_TRUE(nav().findPath(e[0], e[1], corners));
            paths.push_back(corners);
        }
        return std::make_tuple(nav().tileCount(), nav().polygonCount(), paths);
    };
    auto one = walk(1);
    EXPECT_GE(std::get<0>(one), 9);
    EXPECT_GT(std::get<2>(one)[1].size(), 2u) << "the path bends around the wall";
    EXPECT_EQ(walk(4), one);
    EXPECT_EQ(walk(0), one);
    EXPECT_EQ(nav().reusedBuilds(), 0u);
}

// A mesh baked into a folder of the assets is taken back as it was voxelised: the same tiles,
// polygons and paths, without voxelising. A damaged or cut file is reported and the mesh voxelised
// as if there were none; a file of other boxes under the same name is passed over.
TEST_F(NavTest, ABakedMeshIsTakenBackWholeAndADamagedOneIsVoxelisedInstead) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("ws-nav-bake-" + std::to_string(::getpid()));
    fs::remove_all(root);
    scenes["Yard"] = R"({"objects": [
        {"name": "Ground", "position": [0, -0.5, 0],
         "components": [{"type": "NavMeshSurface", "size": [40, 1, 40]}]},
        {"name": "WallA", "position": [-7, 0.5, 2], "components": [{"type": "NavMeshObstacle", "size": [1, 1, 20]}]}]})";
    ASSERT_TRUE(engine->loadSceneNow("Yard"));
    auto& st = nav().settings();
    st.keptBuilds = 0; // every build below looks for a baked file or voxelises
    auto walk = [&] {
        EXPECT_TRUE(nav().build());
        std::vector<Vec3> corners;
        EXPECT_TRUE(nav().findPath({-18, 0, -18}, {-2, 0, 10}, corners));
        return std::make_tuple(nav().tileCount(), nav().polygonCount(), corners);
    };
    st.useBaked = false;
    st.bakeDir = (root / "navmesh").string();
    const auto voxelised = walk();
    st.useBaked = true;
    st.bakeDir.clear();
    std::vector<fs::path> files;
    for (auto& f : fs::directory_iterator(root / "navmesh")) files.push_back(f.path());
    ASSERT_EQ(files.size(), 1u);
    const fs::path file = files[0];
    std::string good;
    {
        std::ifstream in(file, std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    Assets::addRoot(root.string(), "baked");

    struct Case {
        const char* what;
        std::function<std::string(std::string)> edit;
        bool baked;         // taken from the file
        const char* logged; // the error line, if any
    };
    const Case cases[] = {
        {"as written", [](std::string b) { return b; }, true, nullptr},
        {"a byte flipped in a tile",
         [](std::string b) {
             b.at(b.size() / 2) = char(b.at(b.size() / 2) ^ 0x5a);
             return b;
         },
         false, "is damaged (checksum)"},
        {"cut short", [](std::string b) { return b.substr(0, 6); }, false, "is cut short"},
        {"another set of boxes under its name",
         [](std::string b) {
             // A different key with a checksum that adds up: passed over without a word.
             const size_t keyStart = 8 + 4 * 4; // magic, then four counts
             b.at(keyStart) = char(b.at(keyStart) ^ 0x01);
             uint64_t h = 0xcbf29ce484222325ull;
             for (size_t i = 0; i + 8 < b.size(); ++i) h = (h ^ (unsigned char)b[i]) * 0x100000001b3ull;
             std::memcpy(b.data() + b.size() - 8, &h, 8);
             return b;
         },
         false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.edit(good);
        log.clear();
        const uint64_t baked = nav().bakedBuilds(), voxels = nav().voxelisedBuilds();
        EXPECT_EQ(walk(), voxelised);
        EXPECT_EQ(nav().bakedBuilds(), baked + (c.baked ? 1 : 0));
        EXPECT_EQ(nav().voxelisedBuilds(), voxels + (c.baked ? 0 : 1));
        if (c.logged)
            EXPECT_TRUE(logged(std::string("navigation: baked mesh baked/navmesh/") + file.filename().string() +
                               " " + c.logged + "; voxelising instead"));
        else
            EXPECT_TRUE(log.empty()) << log.front();
    }
    fs::remove_all(root);
}

// Surfaces may take their ground from box colliders; here a stand-in type plays the collider so
// the test does not depend on the physics module.
class TestBox : public Component {
public:
    Vec3 size{1, 1, 1};
    Vec3 center{0, 0, 0};
    bool isTrigger = false;
};

TEST_F(NavTest, SurfacesUseTheSolidBoxCollidersOfTheirChildren) {
    types()
        .add<TestBox>("TestBox")
        .field("size", &TestBox::size)
        .field("center", &TestBox::center)
        .field("isTrigger", &TestBox::isTrigger);
    nav().settings().boxColliderTypes = {"TestBox"};
    struct Case {
        const char* what;
        bool useChildren;
        bool trigger;
        bool walkable;
    };
    for (const Case& c :
         {Case{"solid child box", true, false, true}, Case{"trigger child box", true, true, false},
          Case{"children not used", false, false, false}}) {
        SCOPED_TRACE(c.what);
        scenes["Boxes"] = std::string(R"({"objects": [{"name": "Station", "components": [
            {"type": "NavMeshSurface", "useChildren": )") +
                          (c.useChildren ? "true" : "false") + R"(}],
            "children": [{"name": "Platform", "position": [0, -0.25, 0], "scale": [8, 0.5, 4],
                          "components": [{"type": "TestBox", "isTrigger": )" +
                          (c.trigger ? "true" : "false") + R"(}]}]}]})";
        ASSERT_TRUE(engine->loadSceneNow("Boxes"));
        Vec3 at;
        EXPECT_EQ(nav().samplePosition({3, 0, 1.5f}, 0.3f, at), c.walkable);
        if (c.walkable) {
            EXPECT_NEAR(at.y, 0.0f, 0.25f);
            EXPECT_FALSE(nav().samplePosition({5, 0, 0}, 0.3f, at)) << "off the platform's end";
        }
        engine->loadSceneNow("NoGround");
    }
}

TEST_F(NavTest, AgentsWalkOnTheBoxCollidersOfAStation) {
    // The physics module's colliders, as level scenes lay out platforms.
    scenes["Station"] = R"({"objects": [
        {"name": "Station", "components": [{"type": "NavMeshSurface", "useChildren": true}], "children": [
            {"name": "Platform", "position": [0, -0.25, 0],
             "components": [{"type": "BoxCollider", "size": [10, 0.5, 3]}]},
            {"name": "Ramp", "position": [6, -0.25, 0], "components": [{"type": "BoxCollider", "size": [2, 0.5, 3]}]},
            {"name": "Marker", "position": [0, 1, 0],
             "components": [{"type": "BoxCollider", "size": [30, 2, 30], "isTrigger": true}]},
            {"name": "Passenger", "position": [-4, 0, 0], "components": [{"type": "NavMeshAgent", "speed": 0.6}]}]}]})";
    ASSERT_TRUE(engine->loadSceneNow("Station"));
    auto& a = *SceneObject::find("Passenger")->getComponent<NavMeshAgent>();
    ASSERT_TRUE(a.setDestination({6.5f, 0, 0}));
    advance(20.0);
    EXPECT_LT(flatDistance(a.transform().position(), {6.5f, 0, 0}), 0.1f);
    Vec3 at;
    EXPECT_FALSE(nav().samplePosition({0, 0, 8}, 0.3f, at)) << "the trigger volume is not ground";
}

} // namespace
} // namespace ws::test
