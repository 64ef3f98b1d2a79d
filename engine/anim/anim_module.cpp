#include "engine/anim/anim_module.h"

#include "engine/anim/animation.h"
#include "engine/anim/animator.h"
#include "engine/core/json_file.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/log/log.h"

#include <algorithm>
#include <filesystem>

namespace ws {

AnimModule* AnimModule::get() { return Engine::exists() ? Engine::get().module<AnimModule>() : nullptr; }

void AnimModule::add(Animation& a) {
    if (std::find(animations_.begin(), animations_.end(), &a) == animations_.end()) animations_.push_back(&a);
}
void AnimModule::remove(Animation& a) { std::erase(animations_, &a); }
void AnimModule::add(Animator& a) {
    if (std::find(animators_.begin(), animators_.end(), &a) == animators_.end()) animators_.push_back(&a);
}
void AnimModule::remove(Animator& a) { std::erase(animators_, &a); }

void AnimModule::afterUpdate() { step(Time::deltaTime, std::min(Time::unscaledDeltaTime, Time::maxDeltaTime)); }

void AnimModule::step(float dt, float unscaledDt) {
    // A step may switch objects on or off (active tracks, events, state hooks), which changes the
    // lists; walk copies and skip whatever left meanwhile. The copies keep their storage from
    // frame to frame (a step run from inside a step makes its own).
    const bool nested = stepping_;
    stepping_ = true;
    std::vector<Animation*> ownAnims;
    std::vector<Animator*> ownAnimators;
    auto& anims = nested ? ownAnims : animationsCopy_;
    auto& animators = nested ? ownAnimators : animatorsCopy_;
    anims.assign(animations_.begin(), animations_.end());
    // A clip player with no clip playing has nothing to step (the UI's panels wait so most of the
    // time).
    for (Animation* a : anims)
        if (std::find(animations_.begin(), animations_.end(), a) != animations_.end() && a->isPlaying())
            a->step(a->unscaledTime ? unscaledDt : dt);
    animators.assign(animators_.begin(), animators_.end());
    for (Animator* a : animators)
        if (std::find(animators_.begin(), animators_.end(), a) != animators_.end())
            a->step(a->unscaledTime ? unscaledDt : dt);
    stepping_ = nested;
}

namespace {
std::shared_ptr<Asset> loadController(const std::string& name, std::string& error) {
    std::string file = Assets::path("anims/" + name + ".controller.json");
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return error = "animator controller \"" + name + "\" not found (" + file + ")", nullptr;
    nlohmann::json doc;
    if (!readJsonFile(file, doc, error)) return nullptr;
    auto c = AnimatorController::fromJson(doc, name, error);
    if (!c) error = file + ": " + error;
    return c;
}
} // namespace

void registerMotionScenarioCommands();

void registerAnimTypes() {
    registerMotionScenarioCommands();
    AnimProperties::addBuiltins();
    registerAnimationClipAssets();
    Assets::registerKind(AnimatorController::assetKind(), loadController);
    types()
        .add<Animation>("Animation")
        .field("clip", &Animation::clip)
        .field("clips", &Animation::clips)
        .field("playAutomatically", &Animation::playAutomatically)
        .field("unscaledTime", &Animation::unscaledTime)
        .op("Play", &Animation::Play)
        .op("Stop", &Animation::Stop)
        .op("PlayClip", &Animation::PlayClip);
    types()
        .add<Animator>("Animator")
        .field("controller", &Animator::controller)
        .field("speed", &Animator::speed)
        .field("unscaledTime", &Animator::unscaledTime)
        .field("state", &Animator::state)
        .op("SetTrigger", &Animator::SetTrigger);
}

} // namespace ws
