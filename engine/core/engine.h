#pragma once
// The engine: owns the scenes, the routines and the modules, and runs one frame per call of
// frame(). There is never a blocking loop inside; the app (window, runner, demo) calls frame().
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/time.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace ws {

enum class Platform { Desktop, Android, IOS };
const char* platformName(Platform p); // "desktop", "android", "ios"

// The device the game believes it runs on, and app-level services.
struct Application {
    static inline Platform platform = Platform::Desktop;
    static inline bool headless = true;
    static inline bool quitRequested = false;
    // False while the game is in the background (its window lost focus); see setApplicationFocus.
    static inline bool focused = true;
    static inline std::filesystem::path dataPath;
    static bool isMobile() { return platform != Platform::Desktop; }
    static void quit() { quitRequested = true; }
};

class Scene {
public:
    explicit Scene(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }
    const std::vector<std::shared_ptr<SceneObject>>& roots() const { return roots_; }
    void addRoot(std::shared_ptr<SceneObject> obj);
    std::shared_ptr<SceneObject> removeRoot(SceneObject* obj);
    // Object by path from a root ("/a/b" or "a/b"), any activity.
    SceneObject* findPath(const std::string& path) const;

private:
    friend class Engine;
    friend struct SceneBuild;
    std::string name_;
    std::vector<std::shared_ptr<SceneObject>> roots_;
};

// Engine services (physics, audio, input, UI, rendering) hook into fixed points of the frame.
class EngineModule {
public:
    virtual ~EngineModule() = default;
    virtual const char* moduleName() const = 0;
    virtual void beginFrame() {}            // step 1: poll input, deliver queued events
    virtual void fixedStep(float /*dt*/) {} // step 3: after the behaviours' fixed updates
    virtual void afterUpdate() {}           // after step 4's updates
    virtual void afterLateUpdate() {}       // after step 6
    virtual void render() {}                // step 7 (window mode)
    virtual void sceneLoaded(Scene&) {}     // after a new scene's objects were created
    virtual void sceneUnloading(Scene&) {}  // before the old scene's objects are destroyed
    // True while the module takes the screen from the game (a full-screen ad): the game then
    // gets a frame step of 0, as when the window is in the background.
    virtual bool holdsFrameTime() const { return false; }
};

struct RoutineRecord {
    Routine::handle_type root;
    std::weak_ptr<Component> owner;
    bool cancelled = false;
    bool done = false;
    void releaseFrame();
    ~RoutineRecord();
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& get(); // the running engine
    static bool exists();

    void frame(float unscaledDt);

    // Loads at once (outside a frame), for the runner and tools. Returns false on a load error.
    bool loadSceneNow(const std::string& name);
    bool loadPending() const { return !pendingLoad_.empty(); }
    Scene& activeScene() { return *active_; }
    Scene& persistentScene() { return *persistent_; }
    const std::string& activeSceneName() const { return active_->name(); }
    // Loader of scene trees by name; installed by the scene module.
    using SceneBuilder = std::function<std::unique_ptr<Scene>(const std::string& name, std::string& error)>;
    void setSceneBuilder(SceneBuilder b) { builder_ = std::move(b); }

    template <class T>
    T* module() const {
        // Looked up on hot paths (every ray cast, every registration): remember the answer per
        // type until the module list or the engine changes.
        struct Cache {
            unsigned long long serial = 0;
            size_t version = 0;
            T* found = nullptr;
        };
        static Cache cache;
        if (cache.serial != serial_ || cache.version != modulesVersion_) {
            T* found = nullptr;
            for (auto& m : modules_)
                if (auto* p = dynamic_cast<T*>(m.get())) {
                    found = p;
                    break;
                }
            cache = {serial_, modulesVersion_, found};
        }
        return cache.found;
    }
    EngineModule& addModule(std::unique_ptr<EngineModule> m);
    const std::vector<std::unique_ptr<EngineModule>>& modules() const { return modules_; }

    // Runs fn at the start of the next frame (step 1): SDK callbacks and finished transfers.
    void post(std::function<void()> fn) { posted_.push_back(std::move(fn)); }

    // Behaviours in scene order, rebuilt after any change of the hierarchy; with the sublists of
    // those whose type has each per-frame hook.
    struct BehaviourOrder {
        std::vector<Behaviour*> all;
        std::vector<Behaviour*> update;
        std::vector<Behaviour*> lateUpdate;
        std::vector<Behaviour*> fixedUpdate;
    };
    const std::vector<Behaviour*>& behavioursInOrder() { return order().all; }
    const BehaviourOrder& order();
    // Changes whenever objects or components are added, removed or moved (not on activation):
    // callers that keep what they found in the hierarchy know when to look again.
    unsigned long long hierarchyVersion() const { return hierarchyVersion_; }
    // Objects with the tag, in scene order, of any activity (for SceneObject's tag lookups).
    const std::vector<SceneObject*>& objectsWithTag(const std::string& tag);
    // Objects in scene order (active scene roots, then the surviving objects).
    void forEachObject(const std::function<void(SceneObject&)>& fn);

    size_t routineCount() const { return routines_.size(); }
    bool inFrame() const { return inFrame_; }

private:
    // The engine's own services for scenes, objects, components and behaviours; game
    // code reaches them through those types (destroy, setActive, startRoutine) and loadScene().
    friend class Scene;
    friend class SceneObject;
    friend class Component;
    friend class Behaviour;
    friend void loadScene(const std::string& name);

    void loadScene(const std::string& name);
    void markHierarchyDirty() {
        orderDirty_ = true;
        tagsDirty_ = true;
        ++hierarchyVersion_;
    }
    void markTagsDirty() { tagsDirty_ = true; }
    void queueStart(Behaviour& b);
    void queueDestroy(std::shared_ptr<SceneObject> obj);
    void queueDestroy(std::shared_ptr<Component> c);
    RoutineHandle startRoutine(Behaviour& owner, Routine r);
    void cancelRoutinesOf(const Component& owner);

    void runStarts();
    void runRoutines();
    void applyDestroys();
    void applySceneLoad();
    void destroyScene(Scene& s);
    void runHook(std::vector<Behaviour*> BehaviourOrder::*list, void (Behaviour::*hook)());

    std::vector<std::unique_ptr<EngineModule>> modules_;
    unsigned long long serial_ = 0; // unique per engine instance in this process
    size_t modulesVersion_ = 0;
    std::unique_ptr<Scene> active_;
    std::unique_ptr<Scene> persistent_;
    SceneBuilder builder_;
    std::string pendingLoad_;
    std::vector<std::function<void()>> posted_;
    std::vector<std::weak_ptr<Component>> startQueue_;
    std::vector<std::shared_ptr<SceneObject>> destroyObjects_;
    std::vector<std::shared_ptr<Component>> destroyComponents_;
    std::vector<std::shared_ptr<RoutineRecord>> routines_;
    // Shared so that a pass keeps walking the order it started with when a behaviour changes the
    // hierarchy meanwhile; a rebuild makes a new one.
    std::shared_ptr<const BehaviourOrder> order_;
    bool orderDirty_ = true;
    std::unordered_map<std::string, std::vector<SceneObject*>> tags_;
    bool tagsDirty_ = true;
    unsigned long long hierarchyVersion_ = 0;
    double fixedOwed_ = 0;
    bool inFrame_ = false;
};

// Switches to the scene of that name at the end of the frame: how game code changes scenes.
void loadScene(const std::string& name);

} // namespace ws
