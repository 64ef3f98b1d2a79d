// NavModule on the walkable grid (engine/nav/grid_nav.h), for builds without Recast/Detour (the
// browser). Same interface and the same agent behaviour as the crowd on the desktop: agents are
// placed on the nearest walkable point, walk their path at their speed with their acceleration,
// slow down over the last two radii, keep apart from each other, turn toward where they go, and
// arrive within their stopping distance.
#include "engine/nav/nav_module.h"

#include "engine/core/time.h"
#include "engine/log/log.h"
#include "engine/nav/grid_nav.h"
#include "engine/nav/nav_components.h"
#include "engine/nav/nav_registry.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace ws {

namespace {
constexpr float kArriveEpsilon = 0.05f;
constexpr float kMaxStep = 0.05f;     // larger frame steps are split so agents do not overshoot corners
constexpr float kCornerReach = 0.02f; // a corner this close counts as passed

float flatLength(const Vec3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }
} // namespace

// State behind NavModule. place() gives an agent a Walker on the grid and a crowdIndex_ of 0 or
// more; unplace() and clear() take both away, so -1 means "no walker". In a step, sync() picks up
// outside moves, advance() moves the walkers only, and writeBack() copies the result to the
// transforms.
struct NavModule::Impl : NavRegistrations {
    struct Walker {
        Vec3 pos{0}, vel{0};
        std::vector<Vec3> corners; // corners[0] is where the path started
        // Index of the corner being walked to; it starts at 1 because corners[0] is the starting
        // point.
        size_t next = 1;
        bool moving = false; // has a target it has not reached
    };
    NavBuildSettings settings;
    std::unordered_map<NavMeshAgent*, Walker> walkers;
    GridNav grid;
    bool built = false;
    double buildSeconds = 0;
    uint64_t builds = 0;
    int nextIndex = 0;

    // Search box for putting an agent on the mesh. With the default maxAgentRadius of 1 it reaches
    // 2 sideways and 1.5 up or down.
    Vec3 placementExtents() const {
        const float r = settings.maxAgentRadius;
        return Vec3(r * 2, r * 1.5f, r * 2);
    }
    // Walkers hold positions and paths of the old grid, so they go with it. The registrations and
    // the agents' destinations stay, which lets place() resume the journeys on a new grid.
    void clear() {
        for (auto* a : agents) a->crowdIndex_ = -1;
        walkers.clear();
        grid.clear();
        built = false;
    }
    // Does nothing for an agent already placed or while there is no grid, so it can be called
    // freely. The offset taken off here is added back by writeBack().
    void place(NavMeshAgent& a) {
        if (a.crowdIndex_ >= 0 || !built) return;
        Vec3 pos = a.transform().position() - Vec3(0, a.baseOffset, 0), on;
        if (!grid.nearest(pos, placementExtents(), on)) return; // off the mesh: tried again when asked to move
        Walker& w = walkers[&a];
        w = Walker{};
        w.pos = on;
        a.crowdIndex_ = nextIndex++;
        // Records where the object really is, not the snapped point, or the next sync() would take
        // the difference for an outside move.
        a.lastWritten_ = a.transform().position();
        // An unfinished journey is planned again from the new position, after a rebuild or a
        // teleport for example.
        if (a.hasDestination_ && !a.arrived_) plan(a, w, a.destination_);
    }
    void unplace(NavMeshAgent& a) {
        walkers.erase(&a);
        a.crowdIndex_ = -1;
    }
    // Snaps the target to the mesh and replaces the walker's path. The new corners are built
    // aside, so a failure leaves the old path untouched.
    bool plan(NavMeshAgent& a, Walker& w, const Vec3& target) {
        Vec3 at;
        if (!grid.nearest(target, settings.queryExtents, at)) return false;
        std::vector<Vec3> corners;
        if (!grid.findPath(w.pos, at, corners)) return false;
        w.corners = std::move(corners);
        w.next = 1;
        w.moving = true;
        (void)a;
        return true;
    }
    // Length of the path still ahead: the way to the next corner plus the later legs. With corners
    // at 0, 3 and 7 on a line and the walker at 1, that is 2 + 4 = 6.
    float remaining(const Walker& w) const {
        if (!w.moving || w.next >= w.corners.size()) return 0;
        float d = glm::length(w.corners[w.next] - w.pos);
        for (size_t i = w.next + 1; i < w.corners.size(); ++i)
            d += glm::length(w.corners[i] - w.corners[i - 1]);
        return d;
    }
    void sync(NavMeshAgent& a) {
        if (a.crowdIndex_ < 0) return;
        // Something else moved the object (a teleport, a scenario `move`): put the agent there.
        if (glm::length(a.transform().position() - a.lastWritten_) > 1e-3f) {
            unplace(a);
            place(a);
        }
    }
    void advance(float dt) {
        // Desired velocities first (from the state at the start of the step), then the moves.
        std::vector<std::pair<NavMeshAgent*, Vec3>> desired;
        for (auto* a : agents) {
            auto it = walkers.find(a);
            if (it == walkers.end()) continue;
            Walker& w = it->second;
            Vec3 dv(0);
            const float maxSpeed = a->isStopped ? 0.f : a->speed;
            if (w.moving) {
                // Skips corners already reached, but not the last one, which stays the target
                // until writeBack() declares arrival.
                while (w.next + 1 < w.corners.size() && flatLength(w.corners[w.next] - w.pos) < kCornerReach)
                    ++w.next;
                if (w.next < w.corners.size()) {
                    Vec3 to = w.corners[w.next] - w.pos;
                    to.y = 0;
                    float len = flatLength(to);
                    if (len > 1e-6f) {
                        float speed = maxSpeed;
                        // Slows down in proportion to the path left. A radius of 0.25 gives a
                        // slowing distance of 0.5, so with 0.2 left the agent wants 0.4 of its
                        // speed. The floor of 0.01 avoids dividing by zero for a zero radius.
                        const float slow = std::max(a->radius, 0.01f) * 2;
                        const float left = remaining(w);
                        if (left < slow) speed *= left / slow;
                        dv = to / len * speed;
                    }
                }
            }
            // Separation from agents that stand too close.
            for (auto* b : agents) {
                if (b == a) continue;
                auto ib = walkers.find(b);
                if (ib == walkers.end()) continue;
                Vec3 d = w.pos - ib->second.pos;
                d.y = 0;
                // The push fades linearly to nothing at 1.5 times the summed radii. Two agents of
                // radius 0.25 have a reach of 0.75; at distance 0.3 each is pushed with 0.5 * (1 -
                // 0.4) = 0.3 of its own maximum speed. A stopped agent has a maximum of 0 and is
                // not pushed.
                float dist = flatLength(d), reach = (a->radius + b->radius) * 1.5f;
                // Agents on the same spot give no direction to part in, and dividing by their
                // distance would blow up.
                if (dist < 1e-4f || dist >= reach) continue;
                dv += d / dist * (maxSpeed * 0.5f * (1 - dist / reach));
            }
            // Path and separation together may not exceed the agent's speed.
            if (float s = flatLength(dv); s > maxSpeed && s > 0) dv *= maxSpeed / s;
            desired.push_back({a, dv});
        }
        for (auto& [a, dv] : desired) {
            Walker& w = walkers[a];
            Vec3 dvel = dv - w.vel;
            dvel.y = 0;
            // Limits the change of velocity, so braking and turning obey the acceleration too. At
            // 8 and a step of 0.05 the velocity changes by at most 0.4.
            const float maxDv = a->acceleration * dt;
            if (float l = flatLength(dvel); l > maxDv && l > 0) dvel *= maxDv / l;
            w.vel += dvel;
            w.vel.y = 0;
            Vec3 to = w.pos + w.vel * dt;
            // The grid decides how far the move gets; a result other than the wanted point means
            // an edge was in the way.
            Vec3 got = grid.move(w.pos, to);
            if (flatLength(got - to) > 1e-5f) {
                // Slid along an edge: keep only the part of the velocity that was taken.
                w.vel = dt > 0 ? (got - w.pos) / dt : Vec3(0);
                w.vel.y = 0;
            }
            w.pos = got;
        }
    }
    // Runs once per step with the whole dt, after all the partial advances, so turning uses the
    // full frame time.
    void writeBack(NavMeshAgent& a, float dt) {
        auto it = walkers.find(&a);
        if (it == walkers.end()) return;
        Walker& w = it->second;
        a.transform().setPosition(w.pos + Vec3(0, a.baseOffset, 0));
        // Read back from the transform rather than computed, so that sync() compares with exactly
        // what the transform reports.
        a.lastWritten_ = a.transform().position();
        Vec3 flat(w.vel.x, 0, w.vel.z);
        // Nearly standing agents keep their facing, as a tiny velocity gives no dependable
        // direction.
        if (a.updateRotation && glm::length(flat) > 0.05f)
            a.transform().setRotation(
                rotateTowards(a.transform().rotation(), lookRotation(flat), a.angularSpeed * dt));
        if (a.hasDestination_ && !a.arrived_ && w.moving && w.next + 1 >= w.corners.size()) {
            // The floor matters when stoppingDistance is 0: the speed shrinks with the distance
            // left, so the agent would creep closer without quite getting there.
            if (remaining(w) <= std::max(a.stoppingDistance, kArriveEpsilon)) {
                a.arrived_ = true;
                a.arrivedAt_ = w.corners.back();
                // With no target the wanted velocity falls to zero, and advance() brakes the agent
                // at its acceleration.
                w.moving = false;
            }
        }
    }
};

NavModule::NavModule() : impl_(std::make_unique<Impl>()) {}

NavModule::~NavModule() {
    // Agents can outlive the module, so none may keep an index that says it is placed.
    for (auto* a : impl_->agents) a->crowdIndex_ = -1;
}

NavModule* NavModule::get() { return Engine::exists() ? Engine::get().module<NavModule>() : nullptr; }

NavBuildSettings& NavModule::settings() { return impl_->settings; }
bool NavModule::hasMesh() const { return impl_->built; }
int NavModule::tileCount() const { return impl_->grid.gridCount(); }
int NavModule::polygonCount() const {
    // The cell count is a long long and is clamped to fit the int of the interface.
    return int(std::min<long long>(impl_->grid.walkableCells(), std::numeric_limits<int>::max()));
}
double NavModule::lastBuildSeconds() const { return impl_->buildSeconds; }
// The grid is made afresh by every build: nothing is kept or baked.
uint64_t NavModule::reusedBuilds() const { return 0; }
uint64_t NavModule::bakedBuilds() const { return 0; }
uint64_t NavModule::voxelisedBuilds() const { return impl_->builds; }

void NavModule::beginFrame() {
    if (impl_->dirty) build();
}
void NavModule::afterUpdate() { step(Time::deltaTime); }
// Builds whether or not anything is marked dirty; build() clears the mark, so the next
// beginFrame() does not repeat the work.
void NavModule::sceneLoaded(Scene&) { build(); }
void NavModule::sceneUnloading(Scene&) { impl_->clear(); }

void NavModule::add(NavMeshSurface& s) { impl_->add(s); }
void NavModule::remove(NavMeshSurface& s) { impl_->remove(s); }
void NavModule::add(NavMeshObstacle& o) { impl_->add(o); }
void NavModule::remove(NavMeshObstacle& o) { impl_->remove(o); }
// Before the first build place() does nothing, and build() later places every agent in the list.
void NavModule::add(NavMeshAgent& a) {
    impl_->add(a);
    impl_->place(a);
}
void NavModule::remove(NavMeshAgent& a) {
    impl_->unplace(a);
    impl_->remove(a);
}

bool NavModule::build() {
    auto t0 = std::chrono::steady_clock::now();
    Impl& m = *impl_;
    // Cleared before the work, so a build that finds nothing walkable is not retried each frame
    // until a surface or obstacle changes.
    m.dirty = false;
    m.clear();
    std::vector<NavBox> walk, block;
    collectNavBoxes(m.surfaces, m.obstacles, m.settings, walk, block);
    if (walk.empty()) return false;
    GridNavConfig c;
    c.cellSize = m.settings.cellSize;
    c.agentRadius = m.settings.agentRadius;
    c.agentHeight = m.settings.agentHeight;
    c.agentMaxClimb = m.settings.agentMaxClimb;
    c.agentMaxSlope = m.settings.agentMaxSlope;
    m.built = m.grid.build(walk, block, c);
    m.buildSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++m.builds;
    if (!m.built) {
        logInfo("navigation: nothing walkable in the scene's navigation surfaces");
        return false;
    }
    for (auto* a : m.agents) m.place(*a);
    return true;
}

void NavModule::step(float dt) {
    Impl& m = *impl_;
    if (!m.built || dt <= 0) return;
    auto agents = m.agents;
    for (auto* a : agents) m.sync(*a);
    // Splits the frame into equal parts of at most kMaxStep: a dt of 0.12 gives ceil(2.4) = 3
    // parts of 0.04.
    int n = std::max(1, int(std::ceil(dt / kMaxStep)));
    for (int i = 0; i < n; ++i) m.advance(dt / float(n));
    for (auto* a : agents) m.writeBack(*a, dt);
}

bool NavModule::setDestination(NavMeshAgent& a, const Vec3& target) {
    Impl& m = *impl_;
    // The agent may have been off the mesh when it was added, so placing is tried again before
    // giving up. The error is logged once per agent, since callers may ask every frame.
    if (a.crowdIndex_ < 0) m.place(a);
    if (a.crowdIndex_ < 0) {
        if (!a.warnedOffMesh_)
            logError("NavMeshAgent on {}: setDestination needs an active agent placed on a navigation mesh",
                     a.object().path());
        a.warnedOffMesh_ = true;
        return false;
    }
    Vec3 at;
    // plan() does the same lookup, but only returns false; checking here first allows a message
    // that names the cause.
    if (!m.grid.nearest(target, m.settings.queryExtents, at)) {
        logError("NavMeshAgent on {}: no navigation mesh near the destination ({}, {}, {})", a.object().path(),
                 target.x, target.y, target.z);
        return false;
    }
    if (!m.plan(a, m.walkers[&a], target)) return false;
    // Stored only after planning succeeded, and as asked for rather than snapped, so a later
    // rebuild looks for the nearest point on its own mesh.
    a.destination_ = target;
    a.hasDestination_ = true;
    a.arrived_ = false;
    return true;
}

void NavModule::resetPath(NavMeshAgent& a) {
    a.hasDestination_ = false;
    a.arrived_ = false;
    // The walker stays placed and brakes to a halt; only its target is dropped.
    if (auto it = impl_->walkers.find(&a); it != impl_->walkers.end()) it->second.moving = false;
}

bool NavModule::warp(NavMeshAgent& a, const Vec3& position) {
    Impl& m = *impl_;
    Vec3 at;
    if (!m.grid.nearest(position, m.settings.queryExtents, at)) return false;
    // Unplacing first is what makes place() act, and clearing the destination keeps it from
    // planning the old journey again.
    m.unplace(a);
    a.hasDestination_ = false;
    a.arrived_ = false;
    a.transform().setPosition(at + Vec3(0, a.baseOffset, 0));
    m.place(a);
    return a.crowdIndex_ >= 0;
}

float NavModule::remainingDistance(const NavMeshAgent& a) const {
    const Impl& m = *impl_;
    if (!a.hasDestination_) return 0;
    // The map is keyed by non-const pointers; the cast serves the lookup and the agent is not
    // changed.
    auto it = m.walkers.find(const_cast<NavMeshAgent*>(&a));
    if (a.arrived_ || it == m.walkers.end()) return glm::length(a.transform().position() - a.arrivedAt_);
    return m.remaining(it->second);
}

bool NavModule::hasPath(const NavMeshAgent& a) const {
    if (!a.hasDestination_ || a.arrived_) return false;
    auto it = impl_->walkers.find(const_cast<NavMeshAgent*>(&a));
    return it != impl_->walkers.end() && it->second.moving;
}

bool NavModule::pathPending(const NavMeshAgent&) const {
    return false; // paths are found when asked for
}

Vec3 NavModule::velocity(const NavMeshAgent& a) const {
    auto it = impl_->walkers.find(const_cast<NavMeshAgent*>(&a));
    return it == impl_->walkers.end() ? Vec3(0) : it->second.vel;
}

bool NavModule::samplePosition(const Vec3& p, float maxDistance, Vec3& out) const {
    // The search covers a box, whose corners lie beyond maxDistance, hence the circular check
    // below. With maxDistance 2, a point 1.5 away on both axes is in the box but 2.12 away, so it
    // is refused.
    Vec3 ext(maxDistance, std::max(maxDistance, impl_->settings.queryExtents.y), maxDistance);
    if (!impl_->grid.nearest(p, ext, out)) return false;
    Vec3 d = out - p;
    return std::sqrt(d.x * d.x + d.z * d.z) <= maxDistance + 1e-4f;
}

bool NavModule::findPath(const Vec3& from, const Vec3& to, std::vector<Vec3>& corners) const {
    const Impl& m = *impl_;
    corners.clear();
    Vec3 pa, pb;
    if (!m.grid.nearest(from, m.settings.queryExtents, pa) || !m.grid.nearest(to, m.settings.queryExtents, pb))
        return false;
    bool complete = false;
    // Unlike plan(), this refuses a path that stops short of the end, and hands back no corners
    // then.
    if (!m.grid.findPath(pa, pb, corners, &complete) || !complete) {
        corners.clear();
        return false;
    }
    return true;
}

} // namespace ws
