#pragma once
// Advances clip animations and animators once per frame, after the behaviours' updates, in scaled
// time (a paused game freezes them) unless a component asks for unscaled time, as dialogs shown
// over a paused game do. Components register while they are enabled.
#include "engine/core/engine.h"

#include <vector>

namespace ws {

class Animation;
class Animator;

class AnimModule : public EngineModule {
public:
    const char* moduleName() const override { return "anim"; }
    void afterUpdate() override;

    void add(Animation& a);
    void remove(Animation& a);
    void add(Animator& a);
    void remove(Animator& a);
    // Runs one step with explicit scaled and unscaled time steps (tests, tools).
    void step(float dt, float unscaledDt);

    size_t animationCount() const { return animations_.size(); }
    size_t animatorCount() const { return animators_.size(); }

    static AnimModule* get(); // nullptr when the engine runs without it

private:
    std::vector<Animation*> animations_;
    std::vector<Animator*> animators_;
    std::vector<Animation*> animationsCopy_;
    std::vector<Animator*> animatorsCopy_;
    bool stepping_ = false;
};

void registerAnimTypes();

} // namespace ws
