#pragma once
// The type registry: every component type declares its scene-set fields and its operations.
// Scene files, button bindings, messages, `dump` and the scenario runner are all built on it.
//
//   types().add<GameController>("GameController")
//       .field("MainCanves", &GameController::MainCanves)
//       .op("PauseBtn", &GameController::PauseBtn);
#include "engine/core/object.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ws {

// What a field value resolves against while a scene or prefab is being read, or an operation is
// being called from a binding.
struct ResolveContext {
    std::string file;       // scene or prefab file, for error messages
    std::string objectPath; // object being read
    std::string field;      // field being read
    SceneObject* self = nullptr;
    // Resolves an object reference ("/a/b" path, "#id", "." for self); nullptr when dangling.
    std::function<SceneObject*(const std::string&)> resolveObject;
    std::string error; // set by a converter on failure

    bool fail(std::string msg) {
        error = std::move(msg);
        return false;
    }
};

// Converts between JSON and field types. Specialise for new field types.
template <class T, class Enable = void>
struct Converter;

// Assets are shared, immutable data loaded by name (clips, materials, prefabs, sprites).
// An asset type provides:  static const char* assetKind();  and a loader registered with Assets.
class Asset {
public:
    virtual ~Asset() = default;
    std::string assetName;
};

class Assets {
public:
    using Loader = std::function<std::shared_ptr<Asset>(const std::string& name, std::string& error)>;
    static void registerKind(const std::string& kind, Loader loader);
    // Loads (once, then cached) the asset of that kind and name; nullptr and `error` on failure.
    static std::shared_ptr<Asset> load(const std::string& kind, const std::string& name, std::string& error);
    template <class T>
    static std::shared_ptr<T> get(const std::string& name) {
        std::string err;
        return std::dynamic_pointer_cast<T>(load(T::assetKind(), name, err));
    }
    static void clearCache();
    // Assets are searched in a list of folders: the game's assets folder first, then any added
    // (the test data of tests and scenarios). Each has the label its files are named by in errors.
    static std::string root();                   // the assets folder, the first searched
    static void setRoot(const std::string& dir); // replaces the first folder (labelled "assets")
    static void addRoot(const std::string& dir, const std::string& label);
    // The file in the first folder that holds it; root() + "/" + relative when none does.
    static std::string path(const std::string& relative);
    // The same file as errors name it: "assets/scenes/Home.json", "tests/data/scenes/TestCore.json".
    static std::string shownPath(const std::string& relative);
};

struct FieldInfo {
    std::string name;
    std::string typeName;
    std::function<bool(Component&, const nlohmann::json&, ResolveContext&)> set;
    std::function<nlohmann::json(const Component&)> get;
    // For reference fields: the object the field (or its element) points at.
    std::function<SceneObject*(const Component&, int index)> target;
    bool isList = false;
};

struct OpInfo {
    std::string name;
    int arity = 0;
    std::string argType;
    std::function<bool(Component&, const nlohmann::json* arg, ResolveContext&)> invoke;
};

// Event hooks of Component that a type overrides; event dispatch skips and bubbles past
// components whose type does not handle an event (a text inside a button, say).
enum EventHook : unsigned {
    HookTriggerEnter = 1u << 0,
    HookTriggerExit = 1u << 1,
    HookContactBegin = 1u << 2,
    HookPointerDown = 1u << 3,
    HookPointerUp = 1u << 4,
    HookPointerClick = 1u << 5,
    HookDrag = 1u << 6,
    HookAll = 0x7fu,
};

namespace detail {
// A hook counts as overridden when &T::hook no longer names Component's own declaration. An
// override that cannot be named from here (private) counts as overridden too.
template <class T>
constexpr unsigned overriddenEventHooks() {
    unsigned m = 0;
#define WS_HOOK_BIT(fn, Arg, bit)                                                                              \
    if constexpr (requires { &T::fn; }) {                                                                      \
        if constexpr (!std::is_same_v<decltype(&T::fn), void (Component::*)(const Arg&)>) m |= bit;            \
    } else {                                                                                                   \
        m |= bit;                                                                                              \
    }
    WS_HOOK_BIT(onTriggerEnter, TriggerInfo, HookTriggerEnter)
    WS_HOOK_BIT(onTriggerExit, TriggerInfo, HookTriggerExit)
    WS_HOOK_BIT(onContactBegin, ContactInfo, HookContactBegin)
    WS_HOOK_BIT(onPointerDown, PointerEvent, HookPointerDown)
    WS_HOOK_BIT(onPointerUp, PointerEvent, HookPointerUp)
    WS_HOOK_BIT(onPointerClick, PointerEvent, HookPointerClick)
    WS_HOOK_BIT(onDrag, PointerEvent, HookDrag)
#undef WS_HOOK_BIT
    return m;
}
} // namespace detail

struct TypeInfo {
    std::string name;
    std::type_index type{typeid(void)};
    const TypeInfo* base = nullptr;
    std::function<std::shared_ptr<Component>()> factory;
    unsigned eventHooks = HookAll;      // EventHook bits the type overrides
    unsigned frameHooks = FrameHookAll; // FrameHook bits the type overrides
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;

    bool handles(EventHook h) const { return (eventHooks & h) != 0; }
    const FieldInfo* findField(const std::string& n) const;
    const OpInfo* findOp(const std::string& n) const;
    bool isA(const TypeInfo* other) const;
};

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class M>
    TypeBuilder& field(const std::string& name, M T::*member) {
        FieldInfo f;
        f.name = name;
        f.typeName = Converter<M>::name();
        f.set = [member](Component& c, const nlohmann::json& j, ResolveContext& ctx) {
            return Converter<M>::fromJson(j, static_cast<T&>(c).*member, ctx);
        };
        f.get = [member](const Component& c) { return Converter<M>::toJson(static_cast<const T&>(c).*member); };
        if constexpr (requires(const M& m) { Converter<M>::target(m, 0); }) {
            f.target = [member](const Component& c, int i) {
                return Converter<M>::target(static_cast<const T&>(c).*member, i);
            };
        }
        if constexpr (requires { Converter<M>::isList; }) f.isList = true;
        info_.fields.push_back(std::move(f));
        return *this;
    }

    TypeBuilder& op(const std::string& name, void (T::*fn)()) {
        OpInfo o;
        o.name = name;
        o.invoke = [fn](Component& c, const nlohmann::json*, ResolveContext&) {
            (static_cast<T&>(c).*fn)();
            return true;
        };
        info_.ops.push_back(std::move(o));
        return *this;
    }

    template <class A>
    TypeBuilder& op(const std::string& name, void (T::*fn)(A)) {
        using Arg = std::remove_cvref_t<A>;
        OpInfo o;
        o.name = name;
        o.arity = 1;
        o.argType = Converter<Arg>::name();
        o.invoke = [fn](Component& c, const nlohmann::json* j, ResolveContext& ctx) {
            Arg value{};
            if (j && !Converter<Arg>::fromJson(*j, value, ctx)) return false;
            (static_cast<T&>(c).*fn)(value);
            return true;
        };
        info_.ops.push_back(std::move(o));
        return *this;
    }

    // An operation implemented by a lambda (for overloads or adapters).
    TypeBuilder& op(const std::string& name, std::function<void(T&)> fn) {
        OpInfo o;
        o.name = name;
        o.invoke = [fn](Component& c, const nlohmann::json*, ResolveContext&) {
            fn(static_cast<T&>(c));
            return true;
        };
        info_.ops.push_back(std::move(o));
        return *this;
    }

private:
    TypeInfo& info_;
};

class TypeRegistry {
public:
    template <class T, class Base = void>
    TypeBuilder<T> add(const std::string& name) {
        TypeInfo& info = entry(name, std::type_index(typeid(T)));
        if constexpr (std::is_base_of_v<Component, T>) info.eventHooks = detail::overriddenEventHooks<T>();
        if constexpr (std::is_base_of_v<Component, T>) info.frameHooks = detail::overriddenFrameHooks<T>();
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
            info.factory = [] { return std::static_pointer_cast<Component>(std::make_shared<T>()); };
        if constexpr (!std::is_void_v<Base>) {
            info.base = find(std::type_index(typeid(Base)));
        }
        return TypeBuilder<T>(info);
    }

    const TypeInfo* find(const std::string& name) const;
    const TypeInfo* find(std::type_index t) const;
    std::shared_ptr<Component> create(const std::string& name) const;
    std::vector<const TypeInfo*> all() const;

    // Field and operation lookup along the base chain.
    static const FieldInfo* field(const TypeInfo* t, const std::string& name);
    static const OpInfo* op(const TypeInfo* t, const std::string& name);
    static std::vector<const FieldInfo*> allFields(const TypeInfo* t);

private:
    TypeInfo& entry(const std::string& name, std::type_index t);
    std::map<std::string, std::unique_ptr<TypeInfo>> byName_; // in name order for all()
    // The same by hash: a scene build looks up a type by name for every component it makes.
    std::unordered_map<std::string, TypeInfo*> byNameHashed_;
    std::map<std::type_index, TypeInfo*> byType_;
};

TypeRegistry& types();

// Whether the component's type handles an event hook. Components of unregistered types are
// assumed to handle every event.
inline bool handlesEvent(const Component& c, EventHook h) { return !c.type() || c.type()->handles(h); }

// Registers the core's own types; each subsystem has one such function, all called from one place.
void registerCoreTypes();

// ---- converters for the common field types -------------------------------------------------

template <>
struct Converter<bool> {
    static const char* name() { return "bool"; }
    static bool fromJson(const nlohmann::json& j, bool& v, ResolveContext& ctx) {
        if (j.is_boolean()) return v = j.get<bool>(), true;
        if (j.is_number_integer()) return v = j != 0, true;
        return ctx.fail("expected a boolean");
    }
    static nlohmann::json toJson(bool v) { return v; }
};

// "expected an integer from MIN to MAX, got J" (out of line: GCC 12 at -O3 reports a string copy
// out of bounds that is not there when the concatenation is inlined into some callers).
bool failIntegerRange(ResolveContext& ctx, const std::string& min, const std::string& max,
                      const nlohmann::json& j);

template <class T>
struct Converter<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static const char* name() { return "int"; }
    static bool fromJson(const nlohmann::json& j, T& v, ResolveContext& ctx) {
        // Out of range is an error, never a wrap: 4294967297 is not layer 1.
        auto outOfRange = [&] {
            return failIntegerRange(ctx, std::to_string(std::numeric_limits<T>::min()),
                                    std::to_string(std::numeric_limits<T>::max()), j);
        };
        if (j.is_number_unsigned()) {
            auto u = j.get<std::uint64_t>();
            return std::in_range<T>(u) ? (v = static_cast<T>(u), true) : outOfRange();
        }
        if (j.is_number_integer()) {
            auto i = j.get<std::int64_t>();
            return std::in_range<T>(i) ? (v = static_cast<T>(i), true) : outOfRange();
        }
        if (j.is_number_float()) {
            double d = j.get<double>();
            if (!std::isfinite(d) || d != std::floor(d))
                return ctx.fail("expected an integer, got " + j.dump());
            if (d < -9.0e18 || d > 9.0e18 || !std::in_range<T>(static_cast<std::int64_t>(d)))
                return outOfRange();
            return v = static_cast<T>(d), true;
        }
        return ctx.fail("expected an integer");
    }
    static nlohmann::json toJson(T v) { return v; }
};

template <class T>
struct Converter<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static const char* name() { return "float"; }
    static bool fromJson(const nlohmann::json& j, T& v, ResolveContext& ctx) {
        if (!j.is_number()) return ctx.fail("expected a number");
        double d = j.get<double>();
        if (!std::isfinite(d) || std::abs(d) > double(std::numeric_limits<T>::max()))
            return ctx.fail("number " + j.dump() + " is out of range");
        return v = static_cast<T>(d), true;
    }
    static nlohmann::json toJson(T v) { return v; }
};

template <>
struct Converter<std::string> {
    static const char* name() { return "string"; }
    static bool fromJson(const nlohmann::json& j, std::string& v, ResolveContext& ctx) {
        if (j.is_string()) return v = j.get<std::string>(), true;
        return ctx.fail("expected a string");
    }
    static nlohmann::json toJson(const std::string& v) { return v; }
};

template <>
struct Converter<Vec2> {
    static const char* name() { return "vec2"; }
    static bool fromJson(const nlohmann::json& j, Vec2& v, ResolveContext& ctx);
    static nlohmann::json toJson(const Vec2& v) { return {v.x, v.y}; }
};
template <>
struct Converter<Vec3> {
    static const char* name() { return "vec3"; }
    static bool fromJson(const nlohmann::json& j, Vec3& v, ResolveContext& ctx);
    static nlohmann::json toJson(const Vec3& v) { return {v.x, v.y, v.z}; }
};
template <>
struct Converter<Quat> {
    static const char* name() { return "rotation"; }
    // [x, y, z] Euler degrees, or [x, y, z, w] quaternion.
    static bool fromJson(const nlohmann::json& j, Quat& v, ResolveContext& ctx);
    static nlohmann::json toJson(const Quat& v);
};
template <>
struct Converter<Color> {
    static const char* name() { return "color"; }
    // [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
    static bool fromJson(const nlohmann::json& j, Color& v, ResolveContext& ctx);
    static nlohmann::json toJson(const Color& v) { return {v.r, v.g, v.b, v.a}; }
};

template <class E>
struct Converter<E, std::enable_if_t<std::is_enum_v<E>>> {
    // Enums are stored as their integer value, or by a name the type lists in `enumNames(E)`.
    static const char* name() { return "enum"; }
    static bool fromJson(const nlohmann::json& j, E& v, ResolveContext& ctx) {
        if (j.is_number_integer()) {
            // Only the values the type names; any other number would be a state no code handles.
            using U = std::underlying_type_t<E>;
            U raw{};
            if (!Converter<U>::fromJson(j, raw, ctx)) return false;
            if constexpr (requires { enumNames(E{}); }) {
                for (auto& [n, e] : enumNames(E{}))
                    if (static_cast<U>(e) == raw) return v = e, true;
                return ctx.fail("unknown enum value " + j.dump());
            }
            return v = static_cast<E>(raw), true;
        }
        if constexpr (requires { enumNames(E{}); }) {
            if (j.is_string()) {
                auto names = enumNames(E{});
                for (size_t i = 0; i < names.size(); ++i)
                    if (names[i].first == j.get<std::string>()) return v = names[i].second, true;
                return ctx.fail("unknown enum value \"" + j.get<std::string>() + "\"");
            }
        }
        return ctx.fail("expected an enum value");
    }
    static nlohmann::json toJson(E v) {
        if constexpr (requires { enumNames(E{}); }) {
            for (auto& [n, e] : enumNames(E{}))
                if (e == v) return n;
        }
        return static_cast<int>(v);
    }
};

template <class T>
struct Converter<std::vector<T>> {
    static constexpr bool isList = true;
    static std::string listName() { return std::string("list<") + Converter<T>::name() + ">"; }
    static const char* name() {
        static const std::string n = listName();
        return n.c_str();
    }
    static bool fromJson(const nlohmann::json& j, std::vector<T>& v, ResolveContext& ctx) {
        if (!j.is_array()) return ctx.fail("expected a list");
        std::vector<T> out;
        out.reserve(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            T item{};
            if (!Converter<T>::fromJson(j[i], item, ctx)) {
                ctx.error = "element " + std::to_string(i) + ": " + ctx.error;
                return false;
            }
            out.push_back(std::move(item));
        }
        v = std::move(out);
        return true;
    }
    static nlohmann::json toJson(const std::vector<T>& v) {
        auto a = nlohmann::json::array();
        for (auto& x : v) a.push_back(Converter<T>::toJson(x));
        return a;
    }
    static SceneObject* target(const std::vector<T>& v, int i) requires requires(const T& t) {
        Converter<T>::target(t, 0);
    }
    {
        if (i < 0 || i >= int(v.size())) return nullptr;
        return Converter<T>::target(v[size_t(i)], 0);
    }
};

// Object references: "/path/from/root", "#id", "." (own object) or null.
template <>
struct Converter<Handle<SceneObject>> {
    static const char* name() { return "object"; }
    static bool fromJson(const nlohmann::json& j, Handle<SceneObject>& v, ResolveContext& ctx);
    static nlohmann::json toJson(const Handle<SceneObject>& v);
    static SceneObject* target(const Handle<SceneObject>& v, int) { return v.get(); }
};

// Component references: an object reference; the first component of the field's type on it.
template <class T>
struct Converter<Handle<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static const char* name() { return "component"; }
    static bool fromJson(const nlohmann::json& j, Handle<T>& v, ResolveContext& ctx) {
        Handle<SceneObject> obj;
        if (!Converter<Handle<SceneObject>>::fromJson(j, obj, ctx)) return false;
        if (!obj) return v = {}, true;
        T* c = obj->getComponent<T>();
        if (!c) return ctx.fail("object " + obj->path() + " has no component of the needed type");
        v = obj->handleOf(c);
        return true;
    }
    static nlohmann::json toJson(const Handle<T>& v) {
        return v ? nlohmann::json(v->object().path()) : nlohmann::json(nullptr);
    }
    static SceneObject* target(const Handle<T>& v, int) { return v ? &v->object() : nullptr; }
};

// Asset references by name.
template <class T>
struct Converter<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<Asset, T>>> {
    static const char* name() { return T::assetKind(); }
    static bool fromJson(const nlohmann::json& j, std::shared_ptr<T>& v, ResolveContext& ctx) {
        if (j.is_null()) return v = nullptr, true;
        if (!j.is_string()) return ctx.fail(std::string("expected the name of a ") + T::assetKind());
        std::string err;
        auto a = Assets::load(T::assetKind(), j.get<std::string>(), err);
        v = std::dynamic_pointer_cast<T>(a);
        if (!v)
            return ctx.fail(err.empty() ? "asset \"" + j.get<std::string>() + "\" has the wrong kind" : err);
        return true;
    }
    static nlohmann::json toJson(const std::shared_ptr<T>& v) {
        return v ? nlohmann::json(v->assetName) : nlohmann::json(nullptr);
    }
};

} // namespace ws
