#pragma once
// The animator: a state machine over clips, driven by float, int, bool and trigger parameters.
//
// assets/anims/<name>.controller.json:
//   { "parameters": [ { "name": "Open", "type": "bool", "default": false },
//                     { "name": "Forward", "type": "float" }, { "name": "Hit", "type": "trigger" } ],
//     "defaultState": "Hidden",                               optional; else the first state
//     "states": [ { "name": "Hidden", "clip": "DialogHidden" },
//                 { "name": "Closing", "clip": "DialogClose", "speed": 1, "loop": false,
//                   "behaviours": [ "AdScreenStateBehaviour" ] },
//                 { "name": "Move", "blend": { "parameter": "Forward",
//                     "motions": [ { "threshold": 0, "clip": "Stand" }, { "threshold": 0.5, "clip": "Walk" }
//                     ] } } ],
//     "transitions": [ { "from": "Hidden", "to": "Opening",
//                        "conditions": [ { "parameter": "Open", "mode": "if" } ] },
//                      { "from": "Closing", "to": "Hidden", "exitTime": 1 },
//                      { "from": "any", "to": "Hurt", "conditions": [ { "parameter": "Hit", "mode": "if" } ]
//                      } ] }
//
// Condition modes: "if" / "ifNot" (bool, trigger), "greater" / "less" (float, int, with "value"),
// "equals" / "notEqual" (int). A transition with "exitTime" waits until the state's normalised
// time (1 = one pass of its clip) has reached it. Transitions are instant; "any" transitions are
// checked before the current state's own, in file order; at most one transition per step. A
// trigger is consumed by the transition that used it.
//
// State hooks: a state lists StateMachineBehaviour types by name (registered with
// StateBehaviours::add), or a behaviour registers callbacks with onStateEnter / onStateExit.
// Exit hooks run once each time the animator leaves the state through a transition; switching the
// object off does not count as leaving. Enabling the animator starts over in the default state with
// the parameters at their defaults.
#include "engine/anim/animation_clip.h"
#include "engine/core/object.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ws {

class Animator;

enum class AnimParamType { Float, Int, Bool, Trigger };

struct AnimParam {
    std::string name;
    AnimParamType type = AnimParamType::Float;
    float value = 0; // bools and triggers as 0 / 1, ints as whole numbers
};

enum class AnimConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimCondition {
    int param = -1;
    AnimConditionMode mode = AnimConditionMode::If;
    float value = 0;
};

struct AnimTransition {
    int from = -1; // -1: from any state
    int to = 0;
    std::vector<AnimCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;
};

struct AnimBlendMotion {
    float threshold = 0;
    std::shared_ptr<AnimationClip> clip;
};

struct AnimState {
    std::string name;
    std::shared_ptr<AnimationClip> clip; // a single clip, or
    std::vector<AnimBlendMotion> blend;  // a one-parameter blend, sorted by threshold
    int blendParam = -1;
    float speed = 1;
    int loop = -1; // -1: as the clip's wrap mode says; 0 / 1 forced
    std::vector<std::string> behaviours;
};

class AnimatorController : public Asset {
public:
    static const char* assetKind() { return "animatorController"; }
    std::vector<AnimParam> parameters; // with their defaults
    std::vector<AnimState> states;
    std::vector<AnimTransition> transitions;
    int defaultState = 0;

    int findState(const std::string& name) const;
    int findParam(const std::string& name) const;
    // Reads a controller document; clips are loaded by name. nullptr and `error` on failure.
    static std::shared_ptr<AnimatorController> fromJson(const nlohmann::json& doc, const std::string& name,
                                                        std::string& error);
};

struct AnimatorStateInfo {
    std::string name;
    float normalizedTime = 0;
    float length = 0;
};

// Logic attached to a state in a controller; each animator gets its own instances.
class StateMachineBehaviour {
public:
    virtual ~StateMachineBehaviour() = default;
    virtual void onStateEnter(Animator&, const AnimatorStateInfo&) {}
    virtual void onStateUpdate(Animator&, const AnimatorStateInfo&) {}
    virtual void onStateExit(Animator&, const AnimatorStateInfo&) {}
};

class StateBehaviours {
public:
    using Factory = std::function<std::unique_ptr<StateMachineBehaviour>()>;
    template <class T>
    static void add(const std::string& name) {
        addFactory(name, [] { return std::unique_ptr<StateMachineBehaviour>(std::make_unique<T>()); });
    }
    static void addFactory(const std::string& name, Factory f);
    static std::unique_ptr<StateMachineBehaviour> create(const std::string& name); // nullptr if unknown
    static bool exists(const std::string& name);
};

class Animator : public Behaviour {
public:
    // Scene-set fields.
    std::shared_ptr<AnimatorController> controller;
    float speed = 1;
    bool unscaledTime = false; // run on while the game is paused (dialogs over the pause screen)
    // The current state's name, kept for scenario checks and dumps; setting it does nothing.
    std::string state;

    void setFloat(const std::string& name, float v);
    void setInteger(const std::string& name, int v);
    void setBool(const std::string& name, bool v);
    void setTrigger(const std::string& name);
    void resetTrigger(const std::string& name);
    float getFloat(const std::string& name) const;
    int getInteger(const std::string& name) const;
    bool getBool(const std::string& name) const;
    bool hasParameter(const std::string& name) const;
    const AnimParam* parameter(const std::string& name) const { return param(name); }

    const std::string& currentState() const { return state; }
    bool isInState(const std::string& name) const { return state == name; }
    AnimatorStateInfo currentStateInfo() const;
    float currentNormalizedTime() const; // currentStateInfo().normalizedTime

    // Callbacks for a state by name. With an owner, the hook is dropped once the owner is
    // destroyed. Returns an id for removeStateHook.
    using StateHook = std::function<void(Animator&, const AnimatorStateInfo&)>;
    int onStateEnter(const std::string& stateName, StateHook fn, Component* owner = nullptr);
    int onStateExit(const std::string& stateName, StateHook fn, Component* owner = nullptr);
    void removeStateHook(int id);

    // Advances the state machine; called by the animation module.
    void step(float dt);

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    // Operation for bindings and messages.
    void SetTrigger(const std::string& name) { setTrigger(name); }

private:
    struct Hook {
        int id;
        std::string state;
        bool exit;
        bool owned;
        std::weak_ptr<Component> owner;
        StateHook fn;
    };
    void reset();
    void ensureInstance();
    float stateLength(const AnimState& s) const;
    void sampleState(int index, float time);
    bool conditionsHold(const AnimTransition& t) const;
    void enterState(int index);
    void runHooks(int stateIndex, bool exit, const AnimatorStateInfo& info);
    AnimParam* param(const std::string& name, AnimParamType wanted, const char* what);
    const AnimParam* param(const std::string& name) const;
    int addHook(const std::string& stateName, StateHook fn, Component* owner, bool exit);

    const AnimatorController* instanceOf_ = nullptr;
    std::vector<AnimParam> params_;
    std::vector<std::vector<std::unique_ptr<StateMachineBehaviour>>> behaviours_;
    std::map<const AnimationClip*, ClipBinding> bindings_;
    AnimPose pose_;
    std::vector<Hook> hooks_;
    int nextHookId_ = 1;
    int current_ = -1;
    float time_ = 0;
    float eventsFrom_ = -1;
    bool pendingEnter_ = false;
    unsigned generation_ = 0; // moves on whenever the machine restarts or leaves a state
};

} // namespace ws
