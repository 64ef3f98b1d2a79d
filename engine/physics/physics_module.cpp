// The physics module over the rigid-body library. Everything of the library stays in this file.
//
// World layout: each enabled RigidBody is one library body whose shape is the compound of its
// solid box, sphere and capsule colliders. Every other collider (no body, a trigger, or a mesh) is
// a collision object of its own; those of a body follow it as kinematic objects. Colliders, bodies
// and the objects made for them carry ids in registration order, and every list that decides an
// order (world insertion, event delivery) is sorted by them, so runs repeat exactly.
#include "engine/core/layers.h"
#include "engine/log/log.h"
#include "engine/physics/physics.h"

#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <span>
#include <unordered_map>

namespace ws {

namespace {

btVector3 toBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
Vec3 toVec(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
btQuaternion toBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
Quat toQuat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
btTransform toBt(const Vec3& p, const Quat& q) { return btTransform(toBt(q), toBt(p)); }

// Filter groups. Only ray casts look at them: pairs are decided by the overlap filter below.
constexpr int kGroupBody = 1;
constexpr int kGroupStatic = 2;
constexpr int kGroupRay = 4;

// A contact or trigger begins when the surfaces are this close; 1 mm absorbs rounding.
constexpr float kTouchSlop = 1e-3f;
constexpr float kMaxRayLength = 1e6f;

Vec3 absVec(const Vec3& v) { return Vec3(std::abs(v.x), std::abs(v.y), std::abs(v.z)); }

// The library keeps contact manifolds and pair algorithms in pools made up front, and writes its
// free list through every element, so the default 4,096 of each were some 4 MB of memory touched
// before the first scene (a thousand page faults at start-up). A level has a few hundred pairs at
// most; past the pools the library allocates each one on its own, with the same results.
btDefaultCollisionConstructionInfo poolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 512;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
    return info;
}

} // namespace

struct PhysicsModule::Impl : TransformWatch {
    struct Entry;

    // What a collider's shape was built from; a change rebuilds it.
    struct ShapeSig {
        Collider::Shape kind = Collider::Shape::Box;
        Vec3 dims{0};
        Vec3 center{0};
        Vec3 scale{1};
        uint32_t vertexCount = 0, indexCount = 0;
        int direction = 1;
        bool trigger = false;
        bool operator==(const ShapeSig&) const = default;
    };

    // The records the passes of every step and ray read are laid out in whole cache lines, with
    // what a pass reads together side by side: with many cars in the world none of them stays
    // in the cache from one frame to the next, so every line read is a miss.
    struct alignas(64) ColliderRec {
        // The first line holds what a sync's shape check and a ray's test read.
        SceneObject* obj = nullptr; // the collider's object (its transform, its layer)
        uint64_t id = 0;
        // The collider's pose stamp when its scale was last compared: an unchanged stamp means
        // an unchanged pose, so it is not looked at again.
        uint64_t scaleStamp = 0;
        // Scaled extents for exact ray tests: box half extents; sphere and capsule radius; the
        // capsule's axis and half segment.
        Vec3 half{0};
        float radius = 0, halfSegment = 0;
        Vec3 scale{1};             // sig.scale
        Collider::Shape kind = {}; // sig.kind
        int8_t axis = 1;
        bool trigger = false; // sig.trigger
        bool shapeDirty = true;
        bool atBodyOrigin = false; // a compound child on the body's own object, not offset
        // For a compound child: the pose relative to the body (the compound holds the same), the
        // second line a ray's test reads.
        btTransform childLocal;
        // The rest is read when the collider is placed, moved or reshaped.
        Collider* c = nullptr;
        Entry* entry = nullptr; // where it lives in the world
        ShapeSig sig;
        RigidBody* owner = nullptr; // at the last placement
        int child = -1;             // index in the owner's compound, or -1 when it is standalone
        uint64_t childStamp = 0;    // for a compound child: the pose stamp when childLocal was made
        std::unique_ptr<btCollisionShape> shape; // null when the collider has no usable shape
        std::unique_ptr<btTriangleMesh> mesh;
    };

    struct BodyRec {
        RigidBody* b = nullptr;
        uint64_t id = 0;
        Entry* entry = nullptr;
        std::vector<ColliderRec*> want;  // place(): the solid colliders it should hold, in id order
        std::vector<ColliderRec*> owned; // the colliders it owns as of the last placement
    };

    struct alignas(64) Entry {
        // The first two lines hold what a sync and a ray read of an object.
        const Transform* tf = nullptr; // whose pose it takes: the body's, or its collider's
        btRigidBody* rb = nullptr;
        std::unique_ptr<btCollisionObject> co; // a btRigidBody for main objects
        ColliderRec* single = nullptr;         // the one collider of a standalone object
        ColliderRec* onlyChild = nullptr;      // a main object's child when it has one alone
        uint32_t order = 0;                    // its place in entryList
        uint32_t slot = 0;                     // its slot in the ray index
        uint64_t stamp = 0; // the pose stamp of the body's (or the collider's) transform then
        // The step count when a body's pose was last pushed. A kinematic body's first push after
        // a step keeps the pose it had at that step as the library's previous pose, which a full
        // step takes its speed from.
        uint64_t pushedAt = ~0ull;
        // Last pose pushed into or read from the world, to see when game code moved the object.
        Vec3 pos{0};
        Quat rot{1, 0, 0, 0};
        // A kinematic body's pose at the last step, kept at its first push after a step without
        // dynamic bodies (prevKept) instead of being written into the library, which needs it
        // only when a full step comes.
        Vec3 prevPos{0};
        Quat prevRot{1, 0, 0, 0};
        bool prevKept = false;
        bool poseInWorld = false; // the library's pose is the one made from pos and rot
        bool kinematic = false;
        bool main = false; // the body's own simulated object
        bool hasPose = false;
        bool inWorld = false;
        // In the ray index: the cells it covers (x and z, inclusive), or the list of objects too
        // large for cells.
        bool indexed = false, large = false;
        int cell0x = 0, cell0z = 0, cell1x = -1, cell1z = -1;
        RigidBody* body = nullptr; // the body this object is or follows, or null (static)
        // Body settings applied to the world object.
        float mass = 0;
        RigidBodyConstraints constraints = RigidBodyConstraints::None;
        bool gravity = true;
        bool settingsKnown = false;
        std::vector<ColliderRec*> children; // the compound's children of a main object
        uint64_t id = 0;
        int group = 0, mask = 0;
        bool needsRebuild = false; // a main object whose compound lost a child
        std::unique_ptr<btCompoundShape> compound;
        std::unique_ptr<btEmptyShape> empty;
    };

    // A main object's children, read without the vector when there is one.
    static std::span<ColliderRec* const> kids(const Entry& e) {
        if (e.onlyChild) return {&e.onlyChild, 1};
        return {e.children.data(), e.children.size()};
    }

    // The transforms of registered colliders and bodies are watched: a sync learns from them
    // which moved and looks at nothing else. Each watched transform has a record here, its watch
    // tag being the record's index.
    struct Watched {
        Transform* t = nullptr;
        std::vector<ColliderRec*> colliders;
        std::vector<BodyRec*> bodies;
    };

    // Every pair is kept by its colliders' ids, lower first.
    using PairKey = std::pair<uint64_t, uint64_t>;
    struct PairState {
        bool trigger = false;
    };
    struct Side {
        std::shared_ptr<Component> collider, body;
        std::shared_ptr<SceneObject> object, bodyObject;
    };
    enum class EventKind { Enter, Exit, Contact };
    struct Event {
        EventKind kind;
        Side a, b;
        Vec3 point{0}, normalOnA{0, 1, 0};
    };

    struct PairFilter : btOverlapFilterCallback {
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            auto* e0 =
                static_cast<Entry*>(static_cast<btCollisionObject*>(p0->m_clientObject)->getUserPointer());
            auto* e1 =
                static_cast<Entry*>(static_cast<btCollisionObject*>(p1->m_clientObject)->getUserPointer());
            if (!e0 || !e1) return false;
            if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
                !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
                return false;                                   // static-static, or a body without shapes
            if (e0->body && e0->body == e1->body) return false; // parts of one body
            return true;
        }
    };

    PairFilter filter; // outlives the world and its pair cache
    btDefaultCollisionConfiguration config{poolSizes()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    Vec3 gravity{0, -9.81f, 0};

    uint64_t nextId = 1;
    std::map<uint64_t, std::unique_ptr<ColliderRec>> colliders; // by id
    std::unordered_map<const Collider*, ColliderRec*> colliderByPtr;
    std::map<uint64_t, BodyRec> bodies;
    std::unordered_map<const RigidBody*, uint64_t> bodyByPtr;
    std::map<uint64_t, std::unique_ptr<Entry>> entries;
    bool topologyDirty = false;
    // The maps above in id order as flat lists, for the passes every step and query make.
    std::vector<ColliderRec*> colliderList, looseList; // looseList: those in no world object
    std::vector<Entry*> entryList, mainList;           // mainList: the bodies' own objects
    std::vector<Entry*> bodyEntryList;                 // the objects that are or follow a body
    std::vector<Entry*> dynamicList;                   // the dynamic bodies' objects, as of the last step
    std::vector<Entry*> meshList;                      // the objects of mesh colliders
    bool listsDirty = true;
    // What the step knows of the fields nothing reports one by one (collider shape fields, body
    // settings, pending forces): the counts of changing writes when it last read them all.
    uint64_t seenShapeWrites = ~0ull, seenSettingWrites = ~0ull, seenPushes = ~0ull;
    bool bodiesDirty = true; // the bodies' list or a body's settings changed since the last step

    std::vector<Watched> watched;
    std::vector<uint32_t> freeWatched;
    // For each watched transform, the objects a move of it sends to the sync (their places in
    // entryList), made with the lists: a move is then one small read instead of the record, its
    // lists and the records in them. kMany: more than two, walk the record.
    static constexpr uint32_t kNone = ~0u, kMany = ~0u - 1;
    struct WatchTargets {
        uint32_t a = kNone, b = kNone;
    };
    std::vector<WatchTargets> watchTargets;
    std::vector<Transform*> movedNow; // the watch list being worked through
    // The objects the running sync looks at, one bit for each in entryList: in list order
    // without a sort.
    std::vector<uint64_t> syncBits;

    // Ray casts find their candidates in a grid of square cells over the ground plane (x, z),
    // each holding the objects whose bounds overlap it, instead of walking the library's trees:
    // a ray looks only at the cells it crosses, nearest first, and stops once a hit is nearer
    // than the next cell. An object is filed anew only when its bounds leave their cells.
    // Objects over more than kLargeCells cells (ground, water) are kept apart and tried by
    // every ray.
    struct RayIndex {
        static constexpr float kCell = 16.0f;
        static constexpr long kLargeCells = 64;
        // What a ray needs of an object before it looks closer, kept together in one array (in
        // filing order) rather than in the objects themselves.
        struct Slot {
            float lo[3], hi[3];
            Entry* entry = nullptr;
            uint64_t ray = 0; // the last ray that looked at it
        };
        struct Cell {
            int x = 0, z = 0;
            bool used = false;
            std::vector<uint32_t> items; // slots
        };
        std::vector<Cell> cells = std::vector<Cell>(64); // open addressing, a power of two long
        int shift = 64 - 6;                              // 64 - log2(cells.size())
        size_t used = 0;
        std::vector<Slot> slots;
        std::vector<uint32_t> freeSlots, large;
        // The bounds of the cells in use (filled since the last rehash), so a long ray walks only
        // where objects are.
        int minX = 1, minZ = 1, maxX = 0, maxZ = 0;

        // The cell of a coordinate within +-1e8 (floor without the library call).
        static int cellOf(float v) {
            int i = int(v * (1.0f / kCell));
            return i - int(float(i) * kCell > v);
        }
        size_t hash(int x, int z) const {
            uint64_t k = (uint64_t(uint32_t(x)) << 32) | uint32_t(z);
            return size_t((k * 0x9E3779B97F4A7C15ull) >> shift);
        }
        Cell* find(int x, int z) {
            size_t m = cells.size() - 1;
            for (size_t i = hash(x, z);; i = (i + 1) & m) {
                Cell& c = cells[i];
                if (!c.used) return nullptr;
                if (c.x == x && c.z == z) return &c;
            }
        }
        Cell& get(int x, int z) {
            if (Cell* c = find(x, z)) return *c;
            if ((used + 1) * 2 > cells.size()) rehash();
            size_t m = cells.size() - 1;
            size_t i = hash(x, z);
            while (cells[i].used) i = (i + 1) & m;
            Cell& c = cells[i];
            c.used = true;
            c.x = x;
            c.z = z;
            ++used;
            widen(x, z);
            return c;
        }
        // A full table drops the cells left empty (objects moved on, or a scene was unloaded),
        // and grows only when most are still in use.
        void rehash() {
            std::vector<Cell> old = std::move(cells);
            size_t live = 0;
            for (Cell& c : old) live += c.used && !c.items.empty();
            size_t size = old.size();
            while ((live + 1) * 4 > size) size *= 2;
            cells = std::vector<Cell>(size);
            shift = 64 - std::countr_zero(size);
            used = 0;
            minX = minZ = 1;
            maxX = maxZ = 0;
            size_t m = cells.size() - 1;
            for (Cell& c : old) {
                if (!c.used || c.items.empty()) continue;
                size_t i = hash(c.x, c.z);
                while (cells[i].used) i = (i + 1) & m;
                cells[i] = std::move(c);
                ++used;
                widen(cells[i].x, cells[i].z);
            }
        }
        void widen(int x, int z) {
            if (minX > maxX) {
                minX = maxX = x;
                minZ = maxZ = z;
                return;
            }
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minZ = std::min(minZ, z);
            maxZ = std::max(maxZ, z);
        }
        void leaveCells(const Entry& e) {
            for (int x = e.cell0x; x <= e.cell1x; ++x)
                for (int z = e.cell0z; z <= e.cell1z; ++z)
                    if (Cell* c = find(x, z)) {
                        auto it = std::find(c->items.begin(), c->items.end(), e.slot);
                        if (it != c->items.end()) {
                            *it = c->items.back();
                            c->items.pop_back();
                        }
                    }
        }
        void unfile(Entry& e) {
            if (!e.indexed) return;
            if (e.large)
                std::erase(large, e.slot);
            else
                leaveCells(e);
            slots[e.slot].entry = nullptr;
            freeSlots.push_back(e.slot);
            e.indexed = e.large = false;
        }
        // Files an object under its bounds (the library's, as last refreshed).
        void file(Entry& e, const btVector3& lo, const btVector3& hi) {
            bool finite = std::isfinite(lo.x()) && std::isfinite(lo.z()) && std::isfinite(hi.x()) &&
                          std::isfinite(hi.z()) && std::abs(lo.x()) < 1e8f && std::abs(lo.z()) < 1e8f &&
                          std::abs(hi.x()) < 1e8f && std::abs(hi.z()) < 1e8f;
            int x0 = 0, z0 = 0, x1 = 0, z1 = 0;
            bool big = !finite;
            if (finite) {
                x0 = cellOf(lo.x());
                z0 = cellOf(lo.z());
                x1 = cellOf(hi.x());
                z1 = cellOf(hi.z());
                big = long(x1 - x0 + 1) * long(z1 - z0 + 1) > kLargeCells;
            }
            if (!e.indexed) {
                if (freeSlots.empty()) {
                    e.slot = uint32_t(slots.size());
                    slots.emplace_back();
                } else {
                    e.slot = freeSlots.back();
                    freeSlots.pop_back();
                }
                slots[e.slot].entry = &e;
            }
            Slot& slot = slots[e.slot];
            for (int i = 0; i < 3; ++i) {
                slot.lo[i] = lo[i];
                slot.hi[i] = hi[i];
            }
            if (e.indexed && e.large == big &&
                (big || (x0 == e.cell0x && z0 == e.cell0z && x1 == e.cell1x && z1 == e.cell1z)))
                return;
            if (e.indexed) {
                if (e.large)
                    std::erase(large, e.slot);
                else
                    leaveCells(e);
            }
            e.indexed = true;
            e.large = big;
            if (big) {
                large.push_back(e.slot);
                return;
            }
            e.cell0x = x0;
            e.cell0z = z0;
            e.cell1x = x1;
            e.cell1z = z1;
            for (int x = x0; x <= x1; ++x)
                for (int z = z0; z <= z1; ++z) get(x, z).items.push_back(e.slot);
        }
    };
    RayIndex rayIndex;
    uint64_t rays = 0;

    std::map<PairKey, PairState> pairs;
    std::vector<Event> pending; // exits of colliders that left, delivered after the next step
    uint64_t steps = 0;
    uint64_t syncedFrame = ~0ull, syncedStep = ~0ull;
    bool dynamicsStepped = false; // the last step moved dynamic bodies after refreshing their bounds
    bool lastStepFull = false;    // the last step was the library's full step (a dynamic body was there)

    Impl() {
        world.setGravity(toBt(gravity));
        // Only moving objects need their bounds refreshed each step; sync() refreshes the rest
        // when game code moves them. Static triggers and ground would otherwise cost every step.
        world.setForceUpdateAllAabbs(false);
        // Moving objects' bounds are kept a little larger along their motion, so that a car or
        // a train leaves them, and is filed anew in the tree, every few frames rather than every
        // frame (the library's default keeps no room at all). Only which pairs get looked at
        // closely changes, never what they report.
        broadphase.setVelocityPrediction(0.5f);
        world.getPairCache()->setOverlapFilterCallback(&filter);
    }

    ~Impl() {
        for (auto& [id, e] : entries) leaveWorld(*e);
        entries.clear();
        for (Watched& w : watched)
            if (w.t) w.t->setWatch(nullptr, 0);
    }

    // ---- watched transforms -------------------------------------------------------------------

    Watched& watchedOf(Transform& t) {
        if (t.watch() == this) return watched[t.watchTag()];
        uint32_t tag;
        if (freeWatched.empty()) {
            tag = uint32_t(watched.size());
            watched.emplace_back();
        } else {
            tag = freeWatched.back();
            freeWatched.pop_back();
        }
        watched[tag].t = &t;
        t.setWatch(this, tag);
        return watched[tag];
    }

    void unwatch(Transform& t, ColliderRec* c, BodyRec* b) {
        if (t.watch() != this) return;
        uint32_t tag = t.watchTag();
        Watched& w = watched[tag];
        if (c) std::erase(w.colliders, c);
        if (b) std::erase(w.bodies, b);
        if (!w.colliders.empty() || !w.bodies.empty()) return;
        t.setWatch(nullptr, 0);
        w.t = nullptr;
        freeWatched.push_back(tag);
    }

    // A watched transform destroyed before its collider or body left (it should not be).
    void forget(Transform& t) override {
        std::erase(moved, &t);
        if (t.watchTag() < watched.size() && watched[t.watchTag()].t == &t) {
            Watched& w = watched[t.watchTag()];
            w = Watched{};
            freeWatched.push_back(t.watchTag());
        }
    }

    void queue(uint32_t order) { syncBits[order >> 6] |= uint64_t(1) << (order & 63); }

    // Empties the watch list onto the list of objects to look at. Every pose taken off is made
    // anew, so that its next change is reported again.
    void takeMoved() {
        movedNow.swap(moved);
        for (Transform* t : movedNow) {
            t->clearMoved();
            t->poseStamp();
            uint32_t tag = t->watchTag();
            if (!listsDirty && tag < watchTargets.size() && watchTargets[tag].b != kMany) {
                const WatchTargets& to = watchTargets[tag];
                if (to.a != kNone) queue(to.a);
                if (to.b != kNone) queue(to.b);
                continue;
            }
            const Watched& w = watched[tag];
            for (ColliderRec* r : w.colliders)
                if (r->entry) queue(r->entry->order);
            for (BodyRec* b : w.bodies)
                if (b->entry) queue(b->entry->order);
        }
        movedNow.clear();
    }

    // Empties the watch list after a full sync read every watched pose.
    void dropMoved() {
        movedNow.swap(moved);
        for (Transform* t : movedNow) {
            t->clearMoved();
            t->poseStamp();
        }
        movedNow.clear();
    }

    void enterWorld(Entry& e) {
        if (e.inWorld) return;
        if (e.rb)
            world.addRigidBody(e.rb, e.group, e.mask);
        else
            world.addCollisionObject(e.co.get(), e.group, e.mask);
        e.inWorld = true;
        refile(e);
    }

    void leaveWorld(Entry& e) {
        if (!e.inWorld) return;
        rayIndex.unfile(e);
        world.removeCollisionObject(e.co.get());
        e.inWorld = false;
    }

    // Brings an object's place in the ray index in line with its bounds in the library.
    void refile(Entry& e) {
        btBroadphaseProxy* proxy = e.co ? e.co->getBroadphaseHandle() : nullptr;
        if (!e.inWorld || !proxy || !(e.mask & kGroupRay)) {
            rayIndex.unfile(e);
            return;
        }
        rayIndex.file(e, proxy->m_aabbMin, proxy->m_aabbMax);
    }

    void updateBounds(btCollisionObject* co, Entry& e) {
        world.updateSingleAabb(co);
        refile(e);
    }

    // ---- registration -------------------------------------------------------------------------

    void addCollider(Collider& c) {
        if (colliderByPtr.count(&c)) return;
        auto rec = std::make_unique<ColliderRec>();
        rec->c = &c;
        rec->obj = &c.object();
        rec->id = nextId++;
        colliderByPtr[&c] = rec.get();
        watchedOf(c.transform()).colliders.push_back(rec.get());
        colliders[rec->id] = std::move(rec);
        topologyDirty = listsDirty = true;
    }

    void removeCollider(Collider& c) {
        auto it = colliderByPtr.find(&c);
        if (it == colliderByPtr.end()) return;
        ColliderRec* rec = it->second;
        endPairsOf(*rec);
        detach(*rec);
        setOwner(*rec, nullptr);
        unwatch(c.transform(), rec, nullptr);
        colliderByPtr.erase(it);
        colliders.erase(rec->id);
        topologyDirty = listsDirty = true;
    }

    void addBody(RigidBody& b) {
        if (bodyByPtr.count(&b)) return;
        uint64_t id = nextId++;
        BodyRec& br = bodies[id] = BodyRec{&b, id, nullptr, {}, {}};
        bodyByPtr[&b] = id;
        watchedOf(b.transform()).bodies.push_back(&br);
        topologyDirty = listsDirty = true;
    }

    // A collider's owner, kept in the owner's list as well.
    void setOwner(ColliderRec& rec, RigidBody* owner) {
        if (rec.owner == owner) return;
        if (rec.owner)
            if (auto bi = bodyByPtr.find(rec.owner); bi != bodyByPtr.end())
                std::erase(bodies[bi->second].owned, &rec);
        if (owner)
            if (auto bi = bodyByPtr.find(owner); bi != bodyByPtr.end())
                bodies[bi->second].owned.push_back(&rec);
        rec.owner = owner;
    }

    void removeBody(RigidBody& b) {
        auto it = bodyByPtr.find(&b);
        if (it == bodyByPtr.end()) return;
        // Nothing may point at the body once it is gone: its colliders become unowned until the
        // next placement finds them a new owner (or none). They are taken from its own list, in
        // id order, rather than from a look at every collider (tearing down a road of a thousand
        // cars would take a million looks).
        BodyRec& br = bodies[it->second];
        std::vector<ColliderRec*> owned = std::move(br.owned);
        br.owned.clear();
        std::sort(owned.begin(), owned.end(), [](auto* x, auto* y) { return x->id < y->id; });
        for (ColliderRec* rec : owned) {
            detach(*rec);
            rec->owner = nullptr;
        }
        if (br.entry) destroyEntry(br.entry);
        unwatch(b.transform(), nullptr, &br);
        bodies.erase(it->second);
        bodyByPtr.erase(it);
        topologyDirty = listsDirty = true;
    }

    // Takes a collider out of the world object it lives in. A compound that loses a child leaves
    // the world until the next placement rebuilds it, so it never touches a shape about to go.
    void detach(ColliderRec& rec) {
        if (!rec.entry) return;
        Entry* e = rec.entry;
        if (e->main) {
            std::erase(e->children, &rec);
            e->onlyChild = nullptr;
            leaveWorld(*e);
            e->needsRebuild = true;
            topologyDirty = true;
        } else {
            destroyEntry(e);
        }
        rec.entry = nullptr;
        rec.child = -1;
    }

    void destroyEntry(Entry* e) {
        leaveWorld(*e);
        for (auto* r : e->children) {
            r->entry = nullptr;
            r->child = -1;
        }
        if (e->single) e->single->entry = nullptr;
        if (e->main && e->body)
            if (auto bi = bodyByPtr.find(e->body); bi != bodyByPtr.end()) bodies[bi->second].entry = nullptr;
        if (e->main) std::erase(dynamicList, e);
        entries.erase(e->id);
        listsDirty = true;
    }

    void refreshLists() {
        if (!listsDirty) return;
        listsDirty = false;
        colliderList.clear();
        looseList.clear();
        for (auto& [id, rec] : colliders) {
            colliderList.push_back(rec.get());
            if (!rec->entry) looseList.push_back(rec.get());
        }
        entryList.clear();
        mainList.clear();
        bodyEntryList.clear();
        meshList.clear();
        for (auto& [id, e] : entries) {
            e->order = uint32_t(entryList.size());
            entryList.push_back(e.get());
            if (e->main) mainList.push_back(e.get());
            if (e->body) bodyEntryList.push_back(e.get());
            if (e->single && e->single->sig.kind == Collider::Shape::Mesh) meshList.push_back(e.get());
        }
        watchTargets.assign(watched.size(), WatchTargets{});
        for (size_t i = 0; i < watched.size(); ++i) {
            WatchTargets& to = watchTargets[i];
            auto add = [&to](const Entry* e) {
                if (!e || e->order == to.a || e->order == to.b) return;
                if (to.a == kNone)
                    to.a = e->order;
                else
                    to.b = to.b == kNone ? e->order : kMany;
            };
            for (const ColliderRec* r : watched[i].colliders) add(r->entry);
            for (const BodyRec* b : watched[i].bodies) add(b->entry);
        }
        bodiesDirty = true;
    }

    // ---- events -------------------------------------------------------------------------------

    Side sideOf(ColliderRec& rec) {
        Side s;
        s.collider = rec.c->shared_from_this();
        s.object = rec.c->object().shared_from_this();
        if (RigidBody* b = rec.owner) {
            s.body = b->shared_from_this();
            s.bodyObject = b->object().shared_from_this();
        }
        return s;
    }

    // A collider leaving the world ends its pairs; trigger pairs owe the other side an exit.
    void endPairsOf(ColliderRec& rec) {
        for (auto it = pairs.begin(); it != pairs.end();) {
            if (it->first.first != rec.id && it->first.second != rec.id) {
                ++it;
                continue;
            }
            if (it->second.trigger) {
                ColliderRec* a = findCollider(it->first.first);
                ColliderRec* b = findCollider(it->first.second);
                if (a && b) pending.push_back(Event{EventKind::Exit, sideOf(*a), sideOf(*b)});
            }
            it = pairs.erase(it);
        }
    }

    ColliderRec* findCollider(uint64_t id) {
        auto it = colliders.find(id);
        return it == colliders.end() ? nullptr : it->second.get();
    }

    static void deliverTo(const Side& self, const Side& other, EventKind kind, const Vec3& point,
                          const Vec3& normal) {
        ContactInfo info;
        info.collider = static_cast<Collider*>(other.collider.get());
        info.object = other.object.get();
        info.body = static_cast<RigidBody*>(other.body.get());
        info.ownCollider = static_cast<Collider*>(self.collider.get());
        info.point = point;
        info.normal = normal;
        SceneObject* targets[2] = {self.object.get(), self.bodyObject.get()};
        if (targets[1] == targets[0]) targets[1] = nullptr;
        for (SceneObject* obj : targets) {
            if (!obj || obj->isDestroyed()) continue;
            auto comps = obj->components();
            for (auto& c : comps) {
                if (c->isDestroyed()) continue;
                if (c->isBehaviour() ? !static_cast<Behaviour&>(*c).isActiveAndEnabled()
                                     : !obj->activeInHierarchy())
                    continue;
                switch (kind) {
                case EventKind::Enter: c->onTriggerEnter(info); break;
                case EventKind::Exit: c->onTriggerExit(info); break;
                case EventKind::Contact: c->onContactBegin(info); break;
                }
            }
        }
    }

    static void deliver(const std::vector<Event>& events) {
        for (auto& ev : events) {
            deliverTo(ev.a, ev.b, ev.kind, ev.point, ev.normalOnA);
            deliverTo(ev.b, ev.a, ev.kind, ev.point, -ev.normalOnA);
        }
    }

    // ---- shapes -------------------------------------------------------------------------------

    static ShapeSig signature(const Collider& c) {
        ShapeSig s;
        s.kind = c.shape();
        s.center = c.center;
        s.scale = c.transform().lossyScale();
        s.trigger = c.isTrigger;
        switch (s.kind) {
        case Collider::Shape::Box: s.dims = static_cast<const BoxCollider&>(c).size; break;
        case Collider::Shape::Sphere: s.dims.x = static_cast<const SphereCollider&>(c).radius.get(); break;
        case Collider::Shape::Capsule: {
            auto& cap = static_cast<const CapsuleCollider&>(c);
            s.dims = Vec3(cap.radius.get(), cap.height.get(), 0);
            s.direction = cap.direction;
            break;
        }
        case Collider::Shape::Mesh: {
            auto& m = static_cast<const MeshCollider&>(c);
            s.dims = Vec3(m.size->x, 0, m.size->y);
            s.vertexCount = uint32_t(m.vertices.size());
            s.indexCount = uint32_t(m.triangles.size());
            break;
        }
        }
        return s;
    }

    void buildShape(ColliderRec& rec) {
        rec.sig = signature(*rec.c);
        rec.scale = rec.sig.scale;
        rec.kind = rec.sig.kind;
        rec.trigger = rec.sig.trigger;
        rec.scaleStamp = rec.c->transform().poseStamp();
        rec.shapeDirty = false;
        rec.shape.reset();
        rec.mesh.reset();
        const ShapeSig& s = rec.sig;
        Vec3 scale = absVec(s.scale);
        switch (s.kind) {
        case Collider::Shape::Box: {
            rec.half = glm::max(absVec(s.dims) * scale * 0.5f, Vec3(1e-4f));
            rec.shape = std::make_unique<btBoxShape>(toBt(rec.half));
            break;
        }
        case Collider::Shape::Sphere: {
            rec.radius = std::max(std::abs(s.dims.x) * std::max({scale.x, scale.y, scale.z}), 1e-4f);
            rec.shape = std::make_unique<btSphereShape>(rec.radius);
            break;
        }
        case Collider::Shape::Capsule: {
            int axis = std::clamp(s.direction, 0, 2);
            float along = scale[axis];
            float across = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
            rec.axis = int8_t(axis);
            rec.radius = std::max(std::abs(s.dims.x) * across, 1e-4f);
            float segment = std::max(std::abs(s.dims.y) * along - 2 * rec.radius, 0.0f);
            rec.halfSegment = segment * 0.5f;
            if (axis == 0)
                rec.shape = std::make_unique<btCapsuleShapeX>(rec.radius, segment);
            else if (axis == 2)
                rec.shape = std::make_unique<btCapsuleShapeZ>(rec.radius, segment);
            else
                rec.shape = std::make_unique<btCapsuleShape>(rec.radius, segment);
            break;
        }
        case Collider::Shape::Mesh: {
            auto& m = static_cast<const MeshCollider&>(*rec.c);
            std::vector<Vec3> verts = m.vertices;
            std::vector<int> tris = m.triangles;
            if (verts.empty()) {
                float hx = m.size->x * 0.5f, hz = m.size->y * 0.5f;
                verts = {{-hx, 0, -hz}, {hx, 0, -hz}, {hx, 0, hz}, {-hx, 0, hz}};
                tris = {0, 2, 1, 0, 3, 2};
            }
            if (tris.empty() || tris.size() % 3 != 0) {
                logError("MeshCollider on {}: the triangle list needs three indices per triangle",
                         rec.c->object().path());
                return;
            }
            auto mesh = std::make_unique<btTriangleMesh>();
            auto at = [&](int i) { return toBt((verts[size_t(i)] + s.center) * s.scale); };
            for (size_t i = 0; i < tris.size(); i += 3) {
                for (size_t k = 0; k < 3; ++k)
                    if (tris[i + k] < 0 || size_t(tris[i + k]) >= verts.size()) {
                        logError("MeshCollider on {}: triangle index {} is out of range",
                                 rec.c->object().path(), tris[i + k]);
                        return;
                    }
                mesh->addTriangle(at(tris[i]), at(tris[i + 1]), at(tris[i + 2]), true);
            }
            rec.shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
            rec.mesh = std::move(mesh);
            break;
        }
        }
    }

    // World pose of a collider's shape: its object's pose with the centre offset (meshes carry
    // the centre and the scale in their vertices).
    static btTransform colliderPose(const ColliderRec& rec) {
        const Transform& t = rec.c->transform();
        if (rec.sig.kind == Collider::Shape::Mesh) return toBt(t.position(), t.rotation());
        return toBt(t.transformPoint(rec.c->center), t.rotation());
    }

    static btTransform bodyPose(const RigidBody& b) {
        return toBt(b.transform().position(), b.transform().rotation());
    }

    // ---- placement ----------------------------------------------------------------------------

    RigidBody* ownerOf(const Collider& c) const {
        for (SceneObject* o = &c.object(); o; o = o->parent())
            for (auto* b : o->getComponents<RigidBody>())
                if (bodyByPtr.count(b)) return b;
        return nullptr;
    }

    static bool isStandalone(const RigidBody* owner, const ShapeSig& sig) {
        return !owner || sig.trigger || sig.kind == Collider::Shape::Mesh;
    }

    Entry& newEntry(RigidBody* body) {
        auto e = std::make_unique<Entry>();
        e->id = nextId++;
        e->body = body;
        Entry& ref = *e;
        entries[ref.id] = std::move(e);
        listsDirty = true;
        return ref;
    }

    void makeStandalone(ColliderRec& rec) {
        if (!rec.shape) return;
        Entry& e = newEntry(rec.owner);
        e.single = &rec;
        e.tf = &rec.c->transform();
        e.co = std::make_unique<btCollisionObject>();
        e.co->setCollisionShape(rec.shape.get());
        e.co->setUserPointer(&e);
        int flags = e.co->getCollisionFlags();
        if (rec.sig.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        if (rec.owner) {
            // Follows its body: kinematic, never asleep, so its pairs keep updating.
            flags = (flags | btCollisionObject::CF_KINEMATIC_OBJECT) & ~btCollisionObject::CF_STATIC_OBJECT;
            e.group = kGroupBody;
            e.mask = kGroupBody | kGroupStatic | kGroupRay;
        } else {
            flags = (flags | btCollisionObject::CF_STATIC_OBJECT) & ~btCollisionObject::CF_KINEMATIC_OBJECT;
            e.group = kGroupStatic;
            e.mask = kGroupBody | kGroupRay;
        }
        e.co->setCollisionFlags(flags);
        // Colliders that follow a body never sleep, so their pairs keep updating. Static ones
        // are filed asleep: the world then leaves their bounds alone at every step and query,
        // and sync() refreshes them when game code moves one. They still pair with anything
        // awake.
        e.co->setActivationState(rec.owner ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
        btTransform pose = colliderPose(rec);
        e.co->setWorldTransform(pose);
        e.co->setInterpolationWorldTransform(pose);
        e.hasPose = true;
        e.pos = rec.c->transform().position();
        e.rot = rec.c->transform().rotation();
        e.stamp = rec.c->transform().poseStamp();
        enterWorld(e);
        rec.entry = &e;
        rec.child = -1;
    }

    btTransform childLocalPose(const ColliderRec& rec, const RigidBody& b) const {
        return bodyPose(b).inverse() * colliderPose(rec);
    }

    // (Re)creates a body's simulated object from its current solid colliders.
    void rebuildMain(Entry& e) {
        RigidBody& b = *e.body;
        leaveWorld(e);
        e.co.reset();
        e.rb = nullptr;
        e.compound.reset();
        e.empty.reset();
        e.needsRebuild = false;
        std::sort(e.children.begin(), e.children.end(), [](auto* x, auto* y) { return x->id < y->id; });
        e.onlyChild = e.children.size() == 1 ? e.children[0] : nullptr;
        btCollisionShape* shape = nullptr;
        if (e.children.empty()) {
            e.empty = std::make_unique<btEmptyShape>();
            shape = e.empty.get();
        } else {
            e.compound = std::make_unique<btCompoundShape>(e.children.size() > 8);
            for (size_t i = 0; i < e.children.size(); ++i) {
                ColliderRec* r = e.children[i];
                r->entry = &e;
                r->child = int(i);
                r->childLocal = childLocalPose(*r, b);
                r->childStamp = r->c->transform().poseStamp();
                r->atBodyOrigin = r->obj == &b.object() && r->sig.center == Vec3(0);
                e.compound->addChildShape(r->childLocal, r->shape.get());
            }
            shape = e.compound.get();
        }
        btRigidBody::btRigidBodyConstructionInfo ci(0, nullptr, shape);
        auto rb = std::make_unique<btRigidBody>(ci);
        e.rb = rb.get();
        e.co = std::move(rb);
        e.co->setUserPointer(&e);
        e.main = true;
        e.tf = &b.transform();
        // A body without solid colliders still moves, but pairs with nothing and no ray sees it.
        e.group = e.children.empty() ? 0 : kGroupBody;
        e.mask = e.children.empty() ? 0 : kGroupBody | kGroupStatic | kGroupRay;
        e.rb->setDamping(0, 0); // drag is applied by the module, in its own units
        btTransform pose = bodyPose(b);
        e.rb->setWorldTransform(pose);
        e.rb->setInterpolationWorldTransform(pose);
        e.hasPose = true;
        e.pos = b.transform().position();
        e.rot = b.transform().rotation();
        e.stamp = b.transform().poseStamp();
        e.poseInWorld = true;
        e.prevKept = false;
        e.settingsKnown = false;
        applySettings(e);
        enterWorld(e);
    }

    // Mass, kinematic flag, gravity and freeze flags, applied when they differ from the body's.
    void applySettings(Entry& e) {
        RigidBody& b = *e.body;
        bodiesDirty = true;
        float mass = std::max(b.mass.get(), 1e-4f);
        bool gravityDirty = !e.settingsKnown || e.gravity != b.useGravity;
        if (!e.settingsKnown || e.kinematic != b.isKinematic || (!b.isKinematic && e.mass != mass)) {
            bool wasIn = e.inWorld;
            leaveWorld(e);
            if (b.isKinematic) {
                // Moved by its transform from now on, which shows no speed in the velocity.
                if (e.settingsKnown) b.velocity = b.angularVelocity = Vec3(0);
                e.rb->setMassProps(0, btVector3(0, 0, 0));
                // The library would file a massless body as static and never pair it with other
                // static or kinematic objects.
                e.rb->setCollisionFlags((e.rb->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT) &
                                        ~btCollisionObject::CF_STATIC_OBJECT);
            } else {
                btVector3 inertia(mass, mass, mass);
                if (e.compound) e.compound->calculateLocalInertia(mass, inertia);
                e.rb->setCollisionFlags(e.rb->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT |
                                                                      btCollisionObject::CF_STATIC_OBJECT));
                e.rb->setMassProps(mass, inertia);
                e.rb->updateInertiaTensor();
            }
            // Never asleep: a sleeping body stops updating its pairs.
            e.rb->forceActivationState(DISABLE_DEACTIVATION);
            // As a kinematic body it starts from where it stands; as a dynamic one, the library
            // keeps both poses the same.
            e.rb->setInterpolationWorldTransform(e.rb->getWorldTransform());
            e.prevKept = false;
            e.kinematic = b.isKinematic;
            e.mass = mass;
            gravityDirty = true; // the library keeps gravity as a force scaled by the mass
            if (wasIn) enterWorld(e);
        }
        if (gravityDirty) {
            int f = e.rb->getFlags();
            e.rb->setFlags(b.useGravity ? f & ~BT_DISABLE_WORLD_GRAVITY : f | BT_DISABLE_WORLD_GRAVITY);
            e.rb->setGravity(b.useGravity ? toBt(gravity) : btVector3(0, 0, 0));
            e.gravity = b.useGravity;
        }
        if (!e.settingsKnown || e.constraints != b.constraints) {
            auto c = b.constraints;
            using C = RigidBodyConstraints;
            auto factor = [&](C flag) { return hasFlag(c, flag) ? btScalar(0) : btScalar(1); };
            e.rb->setLinearFactor(
                btVector3(factor(C::FreezePositionX), factor(C::FreezePositionY), factor(C::FreezePositionZ)));
            e.rb->setAngularFactor(
                btVector3(factor(C::FreezeRotationX), factor(C::FreezeRotationY), factor(C::FreezeRotationZ)));
            e.constraints = c;
        }
        e.settingsKnown = true;
    }

    // Brings the world's objects in line with the registered colliders and bodies.
    void place() {
        topologyDirty = false;
        for (auto& [id, rp] : colliders) {
            ColliderRec& rec = *rp;
            RigidBody* owner = ownerOf(*rec.c);
            if (rec.shapeDirty) {
                detach(rec);
                buildShape(rec);
            }
            if (rec.entry && (owner != rec.owner || rec.entry->main == isStandalone(owner, rec.sig)))
                detach(rec);
            setOwner(rec, owner);
        }
        // Each body's solid colliders in one pass over the colliders (in id order), not one pass
        // per body: a scene of a thousand cars would take a million looks.
        for (auto& [id, br] : bodies) br.want.clear();
        for (auto& [cid, rec] : colliders)
            if (rec->owner && rec->shape && !isStandalone(rec->owner, rec->sig))
                if (auto bi = bodyByPtr.find(rec->owner); bi != bodyByPtr.end())
                    bodies[bi->second].want.push_back(rec.get());
        // Bodies' own objects, then everything standalone, each in id order.
        for (auto& [id, br] : bodies) {
            std::vector<ColliderRec*> want = std::move(br.want);
            br.want = {};
            if (!br.entry) {
                Entry& e = newEntry(br.b);
                e.main = true;
                br.entry = &e;
                e.children = std::move(want);
                rebuildMain(e);
            } else if (br.entry->needsRebuild || br.entry->children != want) {
                for (auto* r : br.entry->children) r->entry = nullptr;
                br.entry->children = std::move(want);
                rebuildMain(*br.entry);
            }
        }
        for (auto& [id, rec] : colliders)
            if (!rec->entry && rec->shape && isStandalone(rec->owner, rec->sig)) makeStandalone(*rec);
        listsDirty = true;
        refreshLists();
    }

    // ---- per step -----------------------------------------------------------------------------

    // The collider's own shape fields against those its shape was built from (the kind never
    // changes: it is the collider's type).
    static bool sameShapeFields(const ColliderRec& rec) {
        const Collider& c = *rec.c;
        const ShapeSig& s = rec.sig;
        if (c.isTrigger.get() != s.trigger || c.center.get() != s.center) return false;
        switch (s.kind) {
        case Collider::Shape::Box: return static_cast<const BoxCollider&>(c).size.get() == s.dims;
        case Collider::Shape::Sphere: return static_cast<const SphereCollider&>(c).radius.get() == s.dims.x;
        case Collider::Shape::Capsule: {
            auto& cap = static_cast<const CapsuleCollider&>(c);
            return cap.radius.get() == s.dims.x && cap.height.get() == s.dims.y &&
                   cap.direction.get() == s.direction;
        }
        case Collider::Shape::Mesh: {
            auto& m = static_cast<const MeshCollider&>(c);
            return m.size->x == s.dims.x && m.size->y == s.dims.z && m.vertices.size() == s.vertexCount &&
                   m.triangles.size() == s.indexCount;
        }
        }
        return false;
    }

    // Whether a collider's shape still matches what it was built from; marks it for a rebuild
    // when not. Its fields are compared unless no shape field anywhere changed since every
    // collider's were last compared (`fields`); its scale whenever its pose changed.
    bool shapeHolds(ColliderRec& rec, bool fields = true) {
        if (rec.shapeDirty) return false;
        bool same = !fields || sameShapeFields(rec);
        if (same) {
            const Transform& t = rec.obj->transform();
            uint64_t stamp = t.poseStamp();
            if (stamp != rec.scaleStamp) {
                rec.scaleStamp = stamp;
                same = t.lossyScale() == rec.scale;
            }
        }
        if (!same) rec.shapeDirty = topologyDirty = true;
        return same;
    }

    static bool settingsDiffer(const Entry& e) {
        const RigidBody& b = *e.body;
        return !e.settingsKnown || e.kinematic != b.isKinematic.get() || e.gravity != b.useGravity.get() ||
               e.constraints != b.constraints.get() ||
               (!b.isKinematic && e.mass != std::max(b.mass.get(), 1e-4f));
    }

    // Whether a shape field or a body setting may differ from what the world holds: only after
    // a changing write somewhere since the step last compared them all.
    bool shapeFieldsWritten() const {
        return physics_detail::writesOf(PhysicsFieldKind::Shape) != seenShapeWrites;
    }
    bool settingsWritten() const {
        return physics_detail::writesOf(PhysicsFieldKind::Setting) != seenSettingWrites;
    }

    // Pushes what game code changed (shapes, settings, transforms) into the world. Moves are
    // learnt from the watched transforms, and changed shape fields and body settings from the
    // counts of changing writes to them; a pose whose stamp is the one seen last time is not read
    // again. A full sync (game code asked for one) reads every world object with its colliders'
    // shapes. The step's sync reads every object only after a shape field was written somewhere,
    // and every body only after a setting was written or a force added (or the bodies changed);
    // otherwise, as a query's sync, it reads the objects whose transforms reported a move. A
    // full step refreshes the bounds of every awake object itself; otherwise (refreshBounds: a
    // query, or a step without dynamic bodies) those that moved get theirs here.
    //
    // The step's sync also settles what the step needs of each body (so that the step reads no
    // body again): which are dynamic (listed), the kinematic ones' forces cleared, and before a
    // full step the kinematic ones' pose at the last step. It answers whether the world has a
    // dynamic body.
    enum class SyncKind { Query, Full, Step };
    bool sync(bool refreshBounds, SyncKind kind) {
        refreshLists();
        if (kind == SyncKind::Query) {
            if (topologyDirty) place();
            if (syncMoved(refreshBounds, shapeFieldsWritten(), settingsWritten())) place();
            return false;
        }
        for (ColliderRec* rec : looseList) shapeHolds(*rec);
        if (topologyDirty) place();
        const bool stepping = kind == SyncKind::Step;
        if (stepping) {
            uint64_t pushes = physics_detail::bodyPushes.load(std::memory_order_relaxed);
            if (settingsWritten() || bodiesDirty || pushes != seenPushes) {
                seenSettingWrites = physics_detail::writesOf(PhysicsFieldKind::Setting);
                seenPushes = pushes;
                dynamicList.clear();
                for (Entry* ep : mainList) {
                    if (settingsDiffer(*ep)) applySettings(*ep);
                    if (ep->kinematic)
                        ep->body->clearPending();
                    else
                        dynamicList.push_back(ep);
                }
                bodiesDirty = false;
            }
            refreshBounds = dynamicList.empty();
        }
        if (stepping && !shapeFieldsWritten()) {
            // Meshes' vertex and index lists are plain vectors: their lengths are compared here.
            bool reshaped = false;
            for (Entry* ep : meshList) reshaped = !shapeHolds(*ep->single) || reshaped;
            reshaped = syncMoved(refreshBounds, false, false) || reshaped;
            if (reshaped) place();
        } else {
            seenShapeWrites = physics_detail::writesOf(PhysicsFieldKind::Shape);
            bool reshaped = false;
            for (Entry* ep : entryList) reshaped = !syncEntry(*ep, refreshBounds, !stepping, true) || reshaped;
            // Everything watched was read above (or is built anew by place()): what the
            // transforms reported is known already.
            dropMoved();
            if (reshaped) place();
            if (!stepping) seenSettingWrites = physics_detail::writesOf(PhysicsFieldKind::Setting);
        }
        if (stepping && !dynamicList.empty()) keepStepPoses();
        return !dynamicList.empty();
    }

    // The objects whose transforms reported a move, in id order as a full sync goes (the order
    // objects are refiled in decides the order of the pairs the library finds). True when a
    // shape changed: the caller then calls place(), which builds those objects anew.
    bool syncMoved(bool refreshBounds, bool fields, bool settings) {
        syncBits.assign((entryList.size() + 63) / 64, 0);
        takeMoved();
        bool reshaped = false;
        for (size_t w = 0; w < syncBits.size(); ++w)
            for (uint64_t bits = syncBits[w]; bits; bits &= bits - 1)
                reshaped = !syncEntry(*entryList[w * 64 + size_t(std::countr_zero(bits))], refreshBounds,
                                      settings, fields) ||
                           reshaped;
        return reshaped;
    }

    // Before a full step: the library takes a kinematic body's speed from its previous pose. A
    // body not pushed since the last step stands where it stood then, so the step finds it at
    // rest; one pushed since had its pose at the last step kept at its first push (syncPose).
    void keepStepPoses() {
        for (Entry* ep : mainList) {
            if (!ep->kinematic || !ep->rb) continue;
            if (ep->pushedAt != steps)
                ep->rb->setInterpolationWorldTransform(ep->rb->getWorldTransform());
            else if (ep->prevKept)
                ep->rb->setInterpolationWorldTransform(toBt(ep->prevPos, ep->prevRot));
            ep->prevKept = false;
        }
    }

    // One world object: its colliders' shapes, its body's settings, its pose. False when a shape
    // changed: the object is left to place(), which builds it anew at its current pose.
    bool syncEntry(Entry& e, bool refreshBounds, bool settings, bool fields) {
        bool shapesHold = true;
        if (e.single)
            shapesHold = shapeHolds(*e.single, fields);
        else
            for (ColliderRec* r : kids(e)) shapesHold = shapeHolds(*r, fields) && shapesHold;
        if (!shapesHold) return false;
        if (settings && e.main && settingsDiffer(e)) applySettings(e);
        syncPose(e, refreshBounds);
        return true;
    }

    void syncPose(Entry& e, bool refreshBounds) {
        if (e.main) {
            const Transform& bt = *e.tf;
            uint64_t stamp = bt.poseStamp();
            bool bodyStampChanged = stamp != e.stamp || !e.hasPose;
            bool moved = false;
            if (bodyStampChanged) {
                e.stamp = stamp;
                const Transform::Pose& w = bt.worldPose();
                const Vec3 p = w.position;
                const Quat q = w.rotation;
                if (!e.hasPose || p != e.pos || q != e.rot) {
                    // Kinematic: the transform leads; its first push after a step keeps the pose
                    // at that step (after a full step the library holds it already). Dynamic:
                    // game code teleported it.
                    btTransform t = toBt(p, q);
                    if (e.kinematic && e.pushedAt != steps) {
                        e.prevKept = !lastStepFull && e.poseInWorld;
                        if (e.prevKept) {
                            e.prevPos = e.pos;
                            e.prevRot = e.rot;
                        } else if (!lastStepFull) {
                            e.rb->setInterpolationWorldTransform(e.rb->getWorldTransform());
                        }
                    }
                    e.rb->setWorldTransform(t);
                    if (!e.kinematic) e.rb->setInterpolationWorldTransform(t);
                    e.pushedAt = steps;
                    e.poseInWorld = true;
                    e.pos = p;
                    e.rot = q;
                    e.hasPose = true;
                    moved = true;
                }
            }
            for (ColliderRec* r : kids(e)) {
                if (r->atBodyOrigin) continue;
                uint64_t childStamp = r->obj->transform().poseStamp();
                if (!bodyStampChanged && childStamp == r->childStamp) continue;
                r->childStamp = childStamp;
                btTransform local = childLocalPose(*r, *e.body);
                if (!(local == r->childLocal)) {
                    r->childLocal = local;
                    e.compound->updateChildTransform(r->child, local, true);
                    moved = true;
                }
            }
            // Active bodies get fresh bounds from every step and query; the rest only when moved.
            if (moved && e.rb->isInWorld() && (refreshBounds || !e.rb->isActive())) updateBounds(e.rb, e);
        } else {
            const Transform& t = *e.tf;
            uint64_t stamp = t.poseStamp();
            if (stamp == e.stamp && e.hasPose) return;
            e.stamp = stamp;
            const Transform::Pose& w = t.worldPose();
            const Vec3 p = w.position;
            const Quat q = w.rotation;
            if (!e.hasPose || p != e.pos || q != e.rot) {
                e.co->setWorldTransform(colliderPose(*e.single));
                e.pos = p;
                e.rot = q;
                e.hasPose = true;
                if (e.co->getBroadphaseHandle()) updateBounds(e.co.get(), e);
            }
        }
    }

    void syncForQuery(bool full = false) {
        uint64_t frame = Time::frameCount;
        if (!topologyDirty && frame == syncedFrame && steps == syncedStep) return;
        refreshLists();
        // A full step moves dynamic bodies after it refreshed their bounds: those are refreshed
        // once here. Everything else kept its bounds from the step or gets them from sync().
        // The step refreshed every awake object's bounds in the library: the index follows.
        if (steps != syncedStep && dynamicsStepped)
            for (Entry* ep : bodyEntryList) {
                if (ep->main && !ep->kinematic && ep->rb && ep->rb->isInWorld())
                    updateBounds(ep->rb, *ep);
                else if (ep->body)
                    refile(*ep);
            }
        dynamicsStepped = false;
        sync(true, full ? SyncKind::Full : SyncKind::Query);
        syncedFrame = frame;
        syncedStep = steps;
    }

    // The dynamic bodies' speeds and forces (the step's sync cleared the kinematic ones').
    void pushMotion(float dt) {
        for (Entry* ep : dynamicList) {
            Entry& e = *ep;
            RigidBody& b = *e.body;
            btVector3 lf = e.rb->getLinearFactor(), af = e.rb->getAngularFactor();
            float ld = 1.0f / (1.0f + std::max(b.drag, 0.0f) * dt);
            float ad = 1.0f / (1.0f + std::max(b.angularDrag, 0.0f) * dt);
            btVector3 v = toBt(b.velocity * ld) * lf;
            btVector3 w = toBt((b.angularVelocity + b.angVelChange_ + b.angAccel_ * dt) * ad) * af;
            e.rb->setLinearVelocity(v);
            e.rb->setAngularVelocity(w);
            if (b.impulse_ != Vec3(0)) e.rb->applyCentralImpulse(toBt(b.impulse_));
            if (b.angImpulse_ != Vec3(0)) e.rb->applyTorqueImpulse(toBt(b.angImpulse_));
            if (b.force_ != Vec3(0)) e.rb->applyCentralForce(toBt(b.force_));
            if (b.torque_ != Vec3(0)) e.rb->applyTorque(toBt(b.torque_));
            b.clearPending();
        }
    }

    void writeBack() {
        for (Entry* ep : dynamicList) {
            Entry& e = *ep;
            RigidBody& b = *e.body;
            const btTransform& t = e.rb->getWorldTransform();
            Transform& tr = b.transform();
            tr.setPosition(toVec(t.getOrigin()));
            tr.setRotation(toQuat(t.getRotation()));
            e.pos = tr.position();
            e.rot = tr.rotation();
            e.poseInWorld = false; // the library's own pose, which pos and rot only round
            b.velocity = toVec(e.rb->getLinearVelocity());
            b.angularVelocity = toVec(e.rb->getAngularVelocity());
        }
    }

    ColliderRec* colliderAt(const btCollisionObject* co, int index) const {
        auto* e = static_cast<Entry*>(co->getUserPointer());
        if (!e) return nullptr;
        if (e->single) return e->single;
        if (index < 0 || size_t(index) >= e->children.size()) return nullptr;
        return e->children[size_t(index)];
    }

    // Which pairs touch after the step, compared with the pairs that touched before.
    std::vector<Event> collect() {
        struct Touch {
            float depth = 1e30f;
            bool trigger = false;
            Vec3 point{0}, normalOnA{0, 1, 0};
            ColliderRec *a = nullptr, *b = nullptr;
        };
        std::map<PairKey, Touch> now;
        int n = dispatcher.getNumManifolds();
        for (int i = 0; i < n; ++i) {
            btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            for (int k = 0; k < m->getNumContacts(); ++k) {
                const btManifoldPoint& pt = m->getContactPoint(k);
                ColliderRec* c0 = colliderAt(m->getBody0(), pt.m_index0);
                ColliderRec* c1 = colliderAt(m->getBody1(), pt.m_index1);
                if (!c0 || !c1 || c0 == c1) continue;
                bool swap = c0->id > c1->id;
                PairKey key = swap ? PairKey{c1->id, c0->id} : PairKey{c0->id, c1->id};
                float dist = pt.getDistance();
                bool trigger = c0->sig.trigger || c1->sig.trigger;
                auto known = pairs.find(key);
                // Triggers follow the surfaces exactly; a contact that began holds while any
                // point is left within the margin, so a resting body does not begin again.
                bool holding = known != pairs.end() && !known->second.trigger && !trigger;
                if (dist > kTouchSlop && !holding) continue;
                Touch& t = now[key];
                if (dist < t.depth) {
                    t.depth = dist;
                    t.trigger = trigger;
                    t.a = swap ? c1 : c0;
                    t.b = swap ? c0 : c1;
                    Vec3 onB = toVec(pt.getPositionWorldOnB()), onA = toVec(pt.getPositionWorldOnA());
                    t.point = (onA + onB) * 0.5f;
                    // The library's normal points from body 1 towards body 0.
                    Vec3 nrm = toVec(pt.m_normalWorldOnB);
                    t.normalOnA = swap ? -nrm : nrm;
                }
            }
        }
        std::vector<Event> events = std::move(pending);
        pending.clear();
        for (auto it = pairs.begin(); it != pairs.end();) {
            if (now.count(it->first)) {
                ++it;
                continue;
            }
            if (it->second.trigger) {
                ColliderRec* a = findCollider(it->first.first);
                ColliderRec* b = findCollider(it->first.second);
                if (a && b) events.push_back(Event{EventKind::Exit, sideOf(*a), sideOf(*b)});
            }
            it = pairs.erase(it);
        }
        for (auto& [key, t] : now) {
            if (pairs.count(key)) continue;
            pairs[key] = PairState{t.trigger};
            Event ev{t.trigger ? EventKind::Enter : EventKind::Contact, sideOf(*t.a), sideOf(*t.b)};
            ev.point = t.point;
            ev.normalOnA = t.normalOnA;
            events.push_back(std::move(ev));
        }
        return events;
    }

    void step(float dt) {
        bool dynamic = sync(true, SyncKind::Step);
        pushMotion(dt);
        // Cleared manifolds hold only this step's points, so trigger exits are not a step late.
        // Those the solver uses (a dynamic body against something solid) keep their points: a
        // resting body needs them to stay put.
        for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
            btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            const btCollisionObject* a = m->getBody0();
            const btCollisionObject* b = m->getBody1();
            bool solved = a->hasContactResponse() && b->hasContactResponse() &&
                          (!a->isStaticOrKinematicObject() || !b->isStaticOrKinematicObject());
            if (!solved) m->clearManifold();
        }
        if (dynamic) {
            world.stepSimulation(dt, 0, dt);
            dynamicsStepped = true;
        } else {
            // Kinematic bodies, triggers and static colliders only: nothing for the solver to
            // push or integrate, so the step is the collision detection alone. sync() refreshed
            // the bounds of what moved; the pairs and their contact points follow.
            world.getDispatchInfo().m_timeStep = dt;
            world.computeOverlappingPairs();
            dispatcher.dispatchAllCollisionPairs(world.getPairCache(), world.getDispatchInfo(), &dispatcher);
        }
        ++steps;
        lastStepFull = dynamic;
        writeBack();
        auto events = collect();
        deliver(events);
    }

    // ---- ray casts ----------------------------------------------------------------------------

    // The ray index finds the candidates; boxes, spheres and capsules are intersected exactly
    // here (the library's convex casts are slower and up to a centimetre short on curves), and
    // only meshes go through the library's triangle ray test. Of two hits at the same distance
    // the collider registered first wins, whatever order the candidates came in.
    struct RayCallback : btCollisionWorld::RayResultCallback {
        const Impl* impl = nullptr;
        Vec3 origin{0}, dir{0};
        float length = 0;      // the reach of the exact tests
        float sweptLength = 0; // the longer ray the bounds are tested with
        unsigned layers = 0;
        bool triggers = false;
        uint64_t ray = 0; // this ray's number, to look at an object once
        mutable ColliderRec* best = nullptr;
        mutable float bestDistance = 0;
        mutable Vec3 normal{0};

        bool accepts(const ColliderRec& rec) const {
            int layer = rec.obj->layer();
            if (layer < 0 || layer > 31 || !(layers & (1u << layer))) return false;
            return triggers || !rec.trigger;
        }
        void offer(ColliderRec& rec, float t, const Vec3& n) const {
            if (best && (t > bestDistance || (t == bestDistance && rec.id > best->id))) return;
            best = &rec;
            bestDistance = t;
            normal = n;
        }
        void testPrimitive(ColliderRec& rec, const btTransform& pose) const {
            Vec3 p = toVec(pose.invXform(toBt(origin)));
            Vec3 v = toVec(pose.getBasis().transpose() * toBt(dir));
            float t = 0;
            Vec3 n{0};
            bool hit = false;
            switch (rec.kind) {
            case Collider::Shape::Box: hit = rayBox(p, v, rec.half, length, t, n); break;
            case Collider::Shape::Sphere: hit = raySphere(p, v, rec.radius, length, t, n); break;
            case Collider::Shape::Capsule: hit = rayCapsule(p, v, rec, length, t, n); break;
            case Collider::Shape::Mesh: break;
            }
            if (hit) offer(rec, t, toVec(pose.getBasis() * toBt(n)));
        }
        // The segment from the origin over sweptLength against an object's bounds.
        bool crossesBounds(const RayIndex::Slot& s) const {
            float t0 = 0, t1 = sweptLength;
            for (int i = 0; i < 3; ++i) {
                float lo = s.lo[i], hi = s.hi[i];
                if (std::abs(dir[i]) < 1e-12f) {
                    if (origin[i] < lo || origin[i] > hi) return false;
                    continue;
                }
                float inv = 1.0f / dir[i];
                float a = (lo - origin[i]) * inv, b = (hi - origin[i]) * inv;
                if (a > b) std::swap(a, b);
                t0 = std::max(t0, a);
                t1 = std::min(t1, b);
                if (t0 > t1) return false;
            }
            return true;
        }
        void consider(RayIndex::Slot& s) {
            if (s.ray == ray) return;
            s.ray = ray;
            if (crossesBounds(s)) visit(*s.entry);
        }
        void visit(Entry& e) {
            btCollisionObject* co = e.co.get();
            if (ColliderRec* rec = e.single) {
                if (!accepts(*rec)) return;
                if (rec->kind != Collider::Shape::Mesh) {
                    testPrimitive(*rec, co->getWorldTransform());
                    return;
                }
                btTransform from(btQuaternion::getIdentity(), toBt(origin));
                btTransform to(btQuaternion::getIdentity(), toBt(origin + dir * sweptLength));
                btCollisionWorld::rayTestSingle(from, to, co, co->getCollisionShape(), co->getWorldTransform(),
                                                *this);
                return;
            }
            // The body's pose as the sync pushed it, made again from the object record rather than
            // read from the library's object; the children's poses from their own records.
            btTransform body = e.poseInWorld ? toBt(e.pos, e.rot) : co->getWorldTransform();
            for (ColliderRec* rec : kids(e))
                if (accepts(*rec)) testPrimitive(*rec, body * rec->childLocal);
        }
        // Meshes only.
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            ColliderRec* rec = impl->colliderAt(r.m_collisionObject, -1);
            if (!rec) return m_closestHitFraction;
            btVector3 n = normalInWorldSpace
                              ? r.m_hitNormalLocal
                              : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            if (n.dot(toBt(dir)) > 0) n = -n; // two-sided: face the ray
            float t = r.m_hitFraction * sweptLength;
            if (t > length) return m_closestHitFraction;
            offer(*rec, t, toVec(n));
            m_closestHitFraction = std::min(m_closestHitFraction, r.m_hitFraction);
            m_collisionObject = r.m_collisionObject;
            return m_closestHitFraction;
        }
    };

    // Exact ray tests in a shape's own frame: p the origin, v the unit direction. A ray that starts
    // inside the shape does not hit it.
    static bool rayBox(const Vec3& p, const Vec3& v, const Vec3& h, float maxT, float& t, Vec3& n) {
        float tmin = -1e30f, tmax = 1e30f;
        int axis = -1;
        for (int i = 0; i < 3; ++i) {
            if (std::abs(v[i]) < 1e-12f) {
                if (std::abs(p[i]) > h[i]) return false;
                continue;
            }
            float t1 = (-h[i] - p[i]) / v[i], t2 = (h[i] - p[i]) / v[i];
            if (t1 > t2) std::swap(t1, t2);
            if (t1 > tmin) {
                tmin = t1;
                axis = i;
            }
            tmax = std::min(tmax, t2);
            if (tmin > tmax) return false;
        }
        if (axis < 0 || tmin < 0 || tmin > maxT) return false;
        t = tmin;
        n = Vec3(0);
        n[axis] = v[axis] > 0 ? -1.0f : 1.0f;
        return true;
    }

    static bool raySphere(const Vec3& p, const Vec3& v, float r, float maxT, float& t, Vec3& n) {
        float c = glm::dot(p, p) - r * r;
        if (c < 0) return false; // starts inside
        float b = glm::dot(p, v);
        float disc = b * b - c;
        if (b > 0 || disc < 0) return false;
        t = -b - std::sqrt(disc);
        if (t > maxT) return false;
        n = (p + v * t) / r;
        return true;
    }

    static bool rayCapsule(const Vec3& p, const Vec3& v, const ColliderRec& rec, float maxT, float& t,
                           Vec3& n) {
        int a = rec.axis;
        float r = rec.radius, hs = rec.halfSegment;
        Vec3 q = p;
        q[a] -= std::clamp(p[a], -hs, hs);
        if (glm::dot(q, q) < r * r) return false; // starts inside
        // Outside the capsule, its first hit is the first hit of its side or of an end sphere.
        bool any = false;
        Vec3 pa = p, va = v;
        pa[a] = 0;
        va[a] = 0;
        float qa = glm::dot(va, va), qb = glm::dot(pa, va), qc = glm::dot(pa, pa) - r * r;
        float disc = qb * qb - qa * qc;
        if (qa > 1e-12f && disc >= 0) {
            float ts = (-qb - std::sqrt(disc)) / qa;
            if (ts >= 0 && ts <= maxT && std::abs(p[a] + v[a] * ts) <= hs) {
                t = ts;
                n = (pa + va * ts) / r;
                any = true;
            }
        }
        for (float side : {-hs, hs}) {
            Vec3 c(0);
            c[a] = side;
            float tc;
            Vec3 nc;
            if (raySphere(p - c, v, r, maxT, tc, nc) && (!any || tc < t)) {
                t = tc;
                n = nc;
                any = true;
            }
        }
        return any;
    }

    // Offers the ray every object of the cells it crosses, nearest cell first, over the part of
    // the ray above cells that ever held something; stops once a hit is nearer than the next
    // cell (a hit point lies inside its object's bounds, so that object is filed in the cell the
    // point is in, and every nearer point's cell came before).
    void walkIndex(RayCallback& cb) {
        RayIndex& ix = rayIndex;
        for (uint32_t i : ix.large) cb.consider(ix.slots[i]);
        if (ix.minX > ix.maxX) return;
        constexpr float C = RayIndex::kCell;
        const float o[2] = {cb.origin.x, cb.origin.z}, d[2] = {cb.dir.x, cb.dir.z};
        const float lo[2] = {float(ix.minX) * C, float(ix.minZ) * C};
        const float hi[2] = {float(ix.maxX + 1) * C, float(ix.maxZ + 1) * C};
        float t0 = 0, t1 = cb.sweptLength;
        for (int i = 0; i < 2; ++i) {
            if (std::abs(d[i]) < 1e-12f) {
                if (o[i] < lo[i] || o[i] > hi[i]) return;
                continue;
            }
            float a = (lo[i] - o[i]) / d[i], b = (hi[i] - o[i]) / d[i];
            if (a > b) std::swap(a, b);
            t0 = std::max(t0, a);
            t1 = std::min(t1, b);
            if (t0 > t1) return;
        }
        auto cellAt = [&](int axis, float t, int minC, int maxC) {
            float v = std::clamp(o[axis] + d[axis] * t, float(minC) * C, float(maxC + 1) * C);
            return std::clamp(RayIndex::cellOf(v), minC, maxC);
        };
        int cx = cellAt(0, t0, ix.minX, ix.maxX), cz = cellAt(1, t0, ix.minZ, ix.maxZ);
        const int ex = cellAt(0, t1, ix.minX, ix.maxX), ez = cellAt(1, t1, ix.minZ, ix.maxZ);
        const int sx = std::abs(d[0]) < 1e-12f ? 0 : (d[0] > 0 ? 1 : -1);
        const int sz = std::abs(d[1]) < 1e-12f ? 0 : (d[1] > 0 ? 1 : -1);
        constexpr float kNever = std::numeric_limits<float>::infinity();
        float nextX = sx ? (float(cx + (sx > 0)) * C - o[0]) / d[0] : kNever;
        float nextZ = sz ? (float(cz + (sz > 0)) * C - o[1]) / d[1] : kNever;
        const float stepX = sx ? C / std::abs(d[0]) : kNever, stepZ = sz ? C / std::abs(d[1]) : kNever;
        float enter = t0;
        for (int left = std::abs(ex - cx) + std::abs(ez - cz) + 3; left > 0; --left) {
            if (cb.best && cb.bestDistance < enter - 1e-3f) return;
            if (RayIndex::Cell* c = ix.find(cx, cz))
                for (uint32_t i : c->items) cb.consider(ix.slots[i]);
            if (nextX < nextZ) {
                enter = nextX;
                cx += sx;
                nextX += stepX;
            } else {
                enter = nextZ;
                cz += sz;
                nextZ += stepZ;
            }
            if (enter > t1 || cx < ix.minX || cx > ix.maxX || cz < ix.minZ || cz > ix.maxZ) return;
        }
    }

    bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit, unsigned layers,
                 bool triggers) {
        float len = glm::length(direction);
        if (!(len > 1e-12f) || !(maxDistance > 0)) return false;
        float dist = std::min(maxDistance, kMaxRayLength);
        syncForQuery();
        RayCallback cb;
        cb.impl = this;
        cb.origin = origin;
        cb.dir = direction / len;
        cb.length = dist;
        // Bounds may end exactly where the ray does (a ray down to a floor at its full reach):
        // they are tested with a slightly longer ray, and the exact tests keep to the reach
        // asked for.
        cb.sweptLength = dist + std::max(0.05f, dist * 1e-4f);
        cb.layers = layers;
        cb.triggers = triggers;
        cb.ray = ++rays;
        walkIndex(cb);
        if (!cb.best) return false;
        ColliderRec& rec = *cb.best;
        hit.distance = cb.bestDistance;
        hit.point = origin + cb.dir * hit.distance;
        hit.normal = glm::length(cb.normal) > 0 ? glm::normalize(cb.normal) : Vec3(0);
        hit.collider = rec.c;
        hit.body = rec.owner;
        hit.object = rec.owner ? &rec.owner->object() : &rec.c->object();
        return true;
    }
};

// ---- PhysicsModule ------------------------------------------------------------------------------

PhysicsModule::PhysicsModule() : impl_(std::make_unique<Impl>()) {}
PhysicsModule::~PhysicsModule() = default;

void PhysicsModule::fixedStep(float dt) { impl_->step(dt); }
void PhysicsModule::addCollider(Collider& c) { impl_->addCollider(c); }
void PhysicsModule::removeCollider(Collider& c) { impl_->removeCollider(c); }
void PhysicsModule::addBody(RigidBody& b) { impl_->addBody(b); }
void PhysicsModule::removeBody(RigidBody& b) { impl_->removeBody(b); }

bool PhysicsModule::raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit,
                            unsigned layerMask, bool hitTriggers) {
    return impl_->raycast(origin, direction, maxDistance, hit, layerMask, hitTriggers);
}

Vec3 PhysicsModule::gravity() const { return impl_->gravity; }

void PhysicsModule::setGravity(const Vec3& g) {
    impl_->gravity = g;
    impl_->world.setGravity(toBt(g)); // bodies without gravity are flagged and keep none
}

void PhysicsModule::syncTransforms() {
    impl_->syncedFrame = ~0ull;
    impl_->syncForQuery(true);
}

size_t PhysicsModule::colliderCount() const { return impl_->colliders.size(); }
size_t PhysicsModule::bodyCount() const { return impl_->bodies.size(); }
size_t PhysicsModule::worldObjectCount() const { return size_t(impl_->world.getNumCollisionObjects()); }
uint64_t PhysicsModule::stepCount() const { return impl_->steps; }

} // namespace ws
