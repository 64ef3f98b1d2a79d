/*
 * Logs what happens to a behaviour and gives scenarios named operations that act on its object, on
 * a target or on the loaded scene. The timed operations only start a private routine and return at
 * once; the engine resumes that routine later. The registration at the end ties fields and
 * operations to the names they are looked up by.
 */
#include "engine/core/debug_probe.h"

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/log/log.h"

namespace ws {

void DebugProbe::lifecycle(const char* what) {
    if (logLifecycle) logInfo("{} {}", label, what);
}

void DebugProbe::onUpdate() {
    if (logUpdates) logInfo("{} update {}", label, Time::frameCount);
}

void DebugProbe::onFixedUpdate() {
    if (logUpdates) logInfo("{} fixed", label);
}

void DebugProbe::Say(const std::string& text) { logInfo("{}: {}", label, text); }

// `seconds` is taken by value, so it lives in the coroutine's own frame and is still there after
// the wait.
Routine DebugProbe::logAfter(float seconds) {
    co_await waitSeconds(seconds);
    logInfo("{}: waited {}", label, seconds);
}

void DebugProbe::LogAfter(float seconds) { startRoutine(logAfter(seconds)); }

Routine DebugProbe::deactivateSelfAfter(float seconds) {
    co_await waitSeconds(seconds);
    object().setActive(false);
    // The step that switched its own object off still runs to its end.
    logInfo("{}: deactivated itself", label);
    // If this suspends, the engine's next routine pass cancels the routine while the object is
    // inactive, so the last line can only appear if the object was switched on again first.
    co_await waitSeconds(0.0);
    logInfo("{}: still running", label);
}

void DebugProbe::DeactivateSelfAfter(float seconds) { startRoutine(deactivateSelfAfter(seconds)); }

void DebugProbe::LoadScene(const std::string& name) {
    // The engine only notes the name and changes scenes at the end of the frame, so the probe is
    // still there to log the request.
    loadScene(name);
    logInfo("{}: load of {} requested", label, name);
}

void DebugProbe::ToggleTarget() {
    // Flips the target's own flag, whatever its parents' state; an empty handle is ignored.
    if (auto* t = target.get()) t->setActive(!t->activeSelf());
}

void DebugProbe::KeepAcrossLoads() { SceneObject::dontDestroyOnLoad(object()); }

void registerDebugProbe() {
    types()
        .add<DebugProbe>("DebugProbe")
        .field("label", &DebugProbe::label)
        .field("logLifecycle", &DebugProbe::logLifecycle)
        .field("logUpdates", &DebugProbe::logUpdates)
        .field("counter", &DebugProbe::counter)
        .field("value", &DebugProbe::value)
        .field("target", &DebugProbe::target)
        .field("targets", &DebugProbe::targets)
        .op("Say", &DebugProbe::Say)
        .op("Count", &DebugProbe::Count)
        .op("LogAfter", &DebugProbe::LogAfter)
        .op("DeactivateSelfAfter", &DebugProbe::DeactivateSelfAfter)
        .op("LoadScene", &DebugProbe::LoadScene)
        .op("ToggleTarget", &DebugProbe::ToggleTarget)
        .op("KeepAcrossLoads", &DebugProbe::KeepAcrossLoads);
}

} // namespace ws
