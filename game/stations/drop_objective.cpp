#include "game/stations/drop_objective.h"

#include "engine/anim/animation.h"
#include "engine/core/engine.h"
#include "engine/log/log.h"
#include "engine/prefs/preference_store.h"
#include "engine/ui/text.h"
#include "game/play/catalogue.h"
#include "game/stations/station_names.h"
#include "sdk/pathmover/path_mover.h"

namespace ws {

namespace {

std::vector<Handle<SceneObject>> childrenOf(SceneObject& group) {
    std::vector<Handle<SceneObject>> out;
    out.reserve(group.children().size());
    for (auto& c : group.children()) out.push_back(c->handle());
    return out;
}

} // namespace

namespace stations {

void walkOff(SceneObject& passenger) {
    if (auto* mover = passenger.getComponent<PathMover>())
        mover->setEnabled(true);
    else
        logError("passenger {} has no path mover; it stays where it is", passenger.path());
    if (auto* anim = passenger.getComponent<Animation>())
        anim->play(WalkClip);
    else
        logError("passenger {} has no animation; it cannot play \"{}\"", passenger.path(), WalkClip);
}

Routine removePassengers(Handle<SceneObject> group) {
    co_await waitSeconds(PassengerRemoveDelay);
    SceneObject* g = group.get();
    if (!g) co_return;
    // A copy: deactivating a child must not disturb the walk over the list.
    for (auto& h : childrenOf(*g)) {
        SceneObject* child = h.get();
        if (!child) continue;
        if (auto* mover = child->getComponent<PathMover>())
            mover->pause();
        else
            logError("passenger {} has no path mover to pause", child->path());
        child->setActive(false);
    }
}

Routine announceCompletion(Handle<SceneObject> mainCanvas) {
    co_await waitSeconds(AnnounceDelay);
    setActive(mainCanvas, false);
    SceneObject* strip = SceneObject::find(ObjectiveStrip);
    if (!strip) {
        logError("no active object named \"{}\" to show \"{}\"", ObjectiveStrip, MissionCompleted);
        co_return;
    }
    if (auto* anim = strip->getComponent<Animation>()) {
        anim->play(); // a strip without a default clip is reported by the animation itself
    } else {
        logError("{} has no animation to slide in", strip->path());
    }
    SceneObject* line = strip->child(0);
    Text* text = line ? line->getComponent<Text>() : nullptr;
    if (text)
        text->text = MissionCompleted;
    else
        logError("{} has no text on its first child", strip->path());
}

Routine loadResult() {
    co_await waitSeconds(ResultLoadDelay);
    loadScene(scenes::LevelEnd);
}

} // namespace stations

void DropObjective::onStart() {
    SceneObject& group = object();
    if (group.name() != stations::DropGroupName) return;

    for (auto& h : childrenOf(group)) {
        SceneObject* passenger = h.get();
        if (!passenger) continue;
        stations::walkOff(*passenger);
        setActive(MainCanvas, false);
        startRoutine(stations::removePassengers(group.handle()));
    }

    if (nexttarget.empty()) {
        Log::info("Nothing");
        return;
    }

    const int level = prefs().getInt(keys::Level);
    if (level == 2 || level == 3) {
        setActive(MainCanvas, false);
        startRoutine(stations::announceCompletion(MainCanvas));
        startRoutine(stations::loadResult());
    } else if (level >= stations::FirstChainLevel && level <= stations::LastChainLevel) {
        const size_t index = size_t(level - stations::FirstChainLevel);
        SceneObject* next = index < nexttarget.size() ? nexttarget[index].get() : nullptr;
        if (next) {
            next->setActive(true);
        } else {
            // The chain ends here for this level. Give the player the HUD back so the pause
            // button (restart, home) stays within reach instead of a silent dead end.
            logError("{}: nexttarget has no station for level {}; the HUD comes back", group.path(), level);
            setActive(MainCanvas, true);
        }
    }
}

void IsLastDrop::onStart() {
    Log::info("Completed");
    SceneObject& group = object();
    if (group.name() != stations::DropGroupName) return;

    // One set of routines per passenger: the copies act in the same frame and repeat the same
    // effects, and the scene load asked for several times still happens once.
    for (auto& h : childrenOf(group)) {
        SceneObject* passenger = h.get();
        if (!passenger) continue;
        setActive(MainCanvas, false);
        stations::walkOff(*passenger);
        startRoutine(stations::removePassengers(group.handle()));
        startRoutine(stations::announceCompletion(MainCanvas));
        startRoutine(stations::loadResult());
    }
}

} // namespace ws
