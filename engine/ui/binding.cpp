/*
 * Connects a widget's event to named operations on the components of a scene object. invokeAll
 * runs a list of bindings; each one finds its object through resolveTarget, looks the operation up
 * in the type registry for every live component and calls it where found. The converter reads and
 * writes the same data as JSON.
 */
#include "engine/ui/binding.h"

#include "engine/core/engine.h"
#include "engine/log/log.h"

namespace ws {

// The handle wins while it refers to an object. Otherwise the name is searched for on each call,
// so an object created after the binding can still be found.
SceneObject* Binding::resolveTarget() const {
    if (auto* o = target.get()) return o;
    if (!targetName.empty() && Engine::exists()) return SceneObject::find(targetName);
    return nullptr;
}

bool Binding::invoke(const nlohmann::json* dynamicArg) const {
    SceneObject* obj = resolveTarget();
    if (!obj) {
        logError("binding {}: target {} is missing", op,
                 targetName.empty() ? std::string("object") : "\"" + targetName + "\"");
        return false;
    }
    // A fixed arg takes precedence over the widget's value; both may be absent, leaving value
    // null.
    const nlohmann::json* value = arg.is_null() ? dynamicArg : &arg;
    int ran = 0;
    // Copy: an operation may add or remove components of its own object.
    auto comps = obj->components();
    for (auto& c : comps) {
        // An operation run earlier in this loop may have destroyed this component, which the
        // copied list still holds.
        if (c->isDestroyed()) continue;
        const OpInfo* o = TypeRegistry::op(c->type(), op);
        if (!o) continue;
        ResolveContext ctx;
        ctx.self = obj;
        ctx.resolveObject = [](const std::string& p) { return SceneObject::find(p); };
        // Counted before the call, so an operation that fails logs its own error and is not
        // reported as missing too; the result is then still true.
        ++ran;
        // An operation without a parameter ignores the widget's value; one with a parameter and
        // no value gets its type's zero.
        if (!o->invoke(*c, o->arity == 1 ? value : nullptr, ctx))
            logError("binding {} on {}: {}", op, obj->path(), ctx.error);
    }
    if (ran == 0) {
        logError("binding: {} has no operation {}", obj->path(), op);
        return false;
    }
    return true;
}

void invokeAll(const std::vector<Binding>& list, const nlohmann::json* dynamicArg) {
    // Copy: a handler may rewrite the list (a component that rebinds its own button).
    auto copy = list;
    for (auto& b : copy) b.invoke(dynamicArg);
}

bool Converter<Binding>::fromJson(const nlohmann::json& j, Binding& v, ResolveContext& ctx) {
    if (!j.is_object()) return ctx.fail("expected a binding {\"target\": \"/path\", \"op\": \"Name\"}");
    Binding b;
    for (auto& [key, val] : j.items()) {
        // Unknown keys are refused, so a misspelt one is reported.
        if (key != "target" && key != "targetName" && key != "op" && key != "arg")
            return ctx.fail("unknown binding key \"" + key + "\"");
    }
    if (!j.contains("op") || !j["op"].is_string() || j["op"].get<std::string>().empty())
        return ctx.fail("binding needs an \"op\" name");
    b.op = j["op"].get<std::string>();
    if (j.contains("target") && !j["target"].is_null()) {
        if (!Converter<Handle<SceneObject>>::fromJson(j["target"], b.target, ctx)) return false;
    }
    if (j.contains("targetName")) {
        if (!j["targetName"].is_string()) return ctx.fail("binding targetName must be a string");
        b.targetName = j["targetName"].get<std::string>();
    }
    if (!b.target && b.targetName.empty()) return ctx.fail("binding needs a \"target\" or a \"targetName\"");
    if (j.contains("arg")) b.arg = j["arg"];
    // Assigned last, so a failed read leaves v unchanged.
    v = std::move(b);
    return true;
}

nlohmann::json Converter<Binding>::toJson(const Binding& v) {
    nlohmann::json j;
    if (!v.targetName.empty())
        j["targetName"] = v.targetName;
    else
        j["target"] = Converter<Handle<SceneObject>>::toJson(v.target);
    j["op"] = v.op;
    if (!v.arg.is_null()) j["arg"] = v.arg;
    return j;
}

} // namespace ws
