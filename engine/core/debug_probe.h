#pragma once
// A diagnostic behaviour for test scenes and debugging: logs its lifecycle when asked, and offers
// small operations (say, count, timed logs, activation, scene loads) that scenarios can call.
#include "engine/core/object.h"
#include "engine/core/routine.h"

#include <string>
#include <vector>

namespace ws {

class DebugProbe : public Behaviour {
public:
    std::string label = "probe";
    bool logLifecycle = false;
    bool logUpdates = false;
    int counter = 0;
    float value = 0;
    Handle<SceneObject> target;
    std::vector<Handle<SceneObject>> targets;

    void onCreate() override { lifecycle("create"); }
    void onEnable() override { lifecycle("enable"); }
    void onStart() override { lifecycle("start"); }
    void onUpdate() override;
    void onFixedUpdate() override;
    void onDisable() override { lifecycle("disable"); }
    void onDestroy() override { lifecycle("destroy"); }

    void Say(const std::string& text);
    void Count() { ++counter; }
    void LogAfter(float seconds);
    void DeactivateSelfAfter(float seconds);
    void LoadScene(const std::string& name);
    void ToggleTarget();
    void KeepAcrossLoads();

private:
    void lifecycle(const char* what);
    Routine logAfter(float seconds);
    Routine deactivateSelfAfter(float seconds);
};

void registerDebugProbe();

} // namespace ws
