#pragma once
// A call bound in scene data: an operation by name on a target object, with an optional value.
//
//   "onClick": [ { "target": "/GameController", "op": "PauseBtn" },
//                { "target": "/LevelSelect", "op": "SetLevel", "arg": 3 },
//                { "targetName": "All_Ads_Manager", "op": "ShowBanner" } ]
//
// "target" is resolved when the scene loads (a dangling path is a load error); "targetName" is
// looked up by name when the binding runs, for objects that come into being later (class-wide
// controllers kept across loads). Running a binding runs the operation on every component of the
// target that declares it, as a message does.
#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/core/registry.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace ws {

struct Binding {
    Handle<SceneObject> target;
    std::string targetName; // looked up at call time when set
    std::string op;
    nlohmann::json arg; // null: none

    // Runs the binding. A widget passes its new value as `dynamicArg`; it is used when the
    // binding has no value of its own. Logs an error and returns false when the target or the
    // operation is missing.
    bool invoke(const nlohmann::json* dynamicArg = nullptr) const;
    SceneObject* resolveTarget() const;
};

// Runs every binding of a list in order.
void invokeAll(const std::vector<Binding>& list, const nlohmann::json* dynamicArg = nullptr);

template <>
struct Converter<Binding> {
    static const char* name() { return "binding"; }
    static bool fromJson(const nlohmann::json& j, Binding& v, ResolveContext& ctx);
    static nlohmann::json toJson(const Binding& v);
    static SceneObject* target(const Binding& v, int) { return v.resolveTarget(); }
};

} // namespace ws
