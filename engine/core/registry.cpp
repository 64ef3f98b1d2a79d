/*
 * Turns names in JSON data into live types, fields and assets. Types are registered through
 * entry(), after which lookups follow each type's base chain and create() builds components from
 * the stored factory. The converters parse a JSON value into a field and report failure by
 * returning false with a message in the ResolveContext. Asset loading goes from cache to loader,
 * and the loaders, cache and search folders share one process-wide state. A base type has to be
 * registered before its derived types, because add() looks the base up at that moment.
 */
#include "engine/core/registry.h"

#include "engine/core/debug_probe.h"
#include "engine/core/engine.h"

#include <filesystem>
#include <unordered_map>

namespace ws {

// Built on the first call, so it is ready however early a registration runs.
TypeRegistry& types() {
    static TypeRegistry r;
    return r;
}

const FieldInfo* TypeInfo::findField(const std::string& n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}
const OpInfo* TypeInfo::findOp(const std::string& n) const {
    for (auto& o : ops)
        if (o.name == n) return &o;
    return nullptr;
}
// Compares addresses, so a type is also an instance of itself, and a null `other` gives false.
bool TypeInfo::isA(const TypeInfo* other) const {
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == other) return true;
    return false;
}

// Finds or makes the TypeInfo for a name and files it under all three indexes. byName_ owns it
// through a unique_ptr, so its address stays fixed and base links survive a re-registration.
TypeInfo& TypeRegistry::entry(const std::string& name, std::type_index t) {
    auto& slot = byName_[name];
    if (!slot) {
        slot = std::make_unique<TypeInfo>();
        slot->name = name;
        byNameHashed_[name] = slot.get();
    }
    // Re-registration (a second engine in the same process) starts the lists afresh.
    slot->fields.clear();
    // FieldInfo and OpInfo pointers taken before this point dangle afterwards, since both lists
    // are emptied.
    slot->ops.clear();
    slot->type = t;
    byType_[t] = slot.get();
    return *slot;
}

const TypeInfo* TypeRegistry::find(const std::string& name) const {
    auto it = byNameHashed_.find(name);
    return it == byNameHashed_.end() ? nullptr : it->second;
}
const TypeInfo* TypeRegistry::find(std::type_index t) const {
    auto it = byType_.find(t);
    return it == byType_.end() ? nullptr : it->second;
}
// Returns null for an unknown name and for a type without a factory, such as an abstract one.
std::shared_ptr<Component> TypeRegistry::create(const std::string& name) const {
    const TypeInfo* t = find(name);
    if (!t || !t->factory) return nullptr;
    auto c = t->factory();
    c->type_ = t;
    // The hook bits are copied into the behaviour, so a later change to the TypeInfo does not
    // reach components already made.
    if (c->isBehaviour()) static_cast<Behaviour&>(*c).frameHooks_ = t->frameHooks;
    return c;
}
std::vector<const TypeInfo*> TypeRegistry::all() const {
    std::vector<const TypeInfo*> out;
    for (auto& [n, t] : byName_) out.push_back(t.get());
    return out;
}
// Walks from the most derived type up, so a derived field hides a base field of the same name.
const FieldInfo* TypeRegistry::field(const TypeInfo* t, const std::string& name) {
    for (; t; t = t->base)
        if (auto* f = t->findField(name)) return f;
    return nullptr;
}
bool failIntegerRange(ResolveContext& ctx, const std::string& min, const std::string& max,
                      const nlohmann::json& j) {
    return ctx.fail("expected an integer from " + min + " to " + max + ", got " + j.dump());
}

const OpInfo* TypeRegistry::op(const TypeInfo* t, const std::string& name) {
    for (; t; t = t->base)
        if (auto* o = t->findOp(name)) return o;
    return nullptr;
}
std::vector<const FieldInfo*> TypeRegistry::allFields(const TypeInfo* t) {
    std::vector<const TypeInfo*> chain;
    // Inserting at the front puts the root base first, so inherited fields come before a type's
    // own. Unlike field(), a hidden base field is still listed.
    for (; t; t = t->base) chain.insert(chain.begin(), t);
    std::vector<const FieldInfo*> out;
    for (auto* c : chain)
        for (auto& f : c->fields) out.push_back(&f);
    return out;
}

void registerCoreTypes() { registerDebugProbe(); }

// ---- converters -----------------------------------------------------------------------------

namespace {
// Needs exactly n elements and room for n floats at `out`. Elements before a bad one are already
// written when it fails. For [1, "a"] read as a Vec2 the error is "expected [x, y]: expected a
// number".
bool readFloats(const nlohmann::json& j, float* out, size_t n, ResolveContext& ctx, const char* what) {
    if (!j.is_array() || j.size() != n) return ctx.fail(std::string("expected ") + what);
    for (size_t i = 0; i < n; ++i) {
        if (!Converter<float>::fromJson(j[i], out[i], ctx))
            return ctx.fail(std::string("expected ") + what + ": " + ctx.error);
    }
    return true;
}
} // namespace

bool Converter<Vec2>::fromJson(const nlohmann::json& j, Vec2& v, ResolveContext& ctx) {
    return readFloats(j, &v.x, 2, ctx, "[x, y]");
}
bool Converter<Vec3>::fromJson(const nlohmann::json& j, Vec3& v, ResolveContext& ctx) {
    return readFloats(j, &v.x, 3, ctx, "[x, y, z]");
}
bool Converter<Quat>::fromJson(const nlohmann::json& j, Quat& v, ResolveContext& ctx) {
    // The element count picks the form: three are Euler degrees, four a quaternion.
    if (j.is_array() && j.size() == 3) {
        Vec3 e;
        if (!readFloats(j, &e.x, 3, ctx, "[x, y, z] degrees")) return false;
        v = quatFromEuler(e);
        return true;
    }
    float q[4];
    if (!readFloats(j, q, 4, ctx, "[x, y, z] degrees or a quaternion [x, y, z, w]")) return false;
    // JSON order is x, y, z, w but the constructor takes w first. Normalizing lets hand-written
    // values be slightly off unit length.
    v = glm::normalize(Quat(q[3], q[0], q[1], q[2]));
    return true;
}
nlohmann::json Converter<Quat>::toJson(const Quat& v) {
    Vec3 e = eulerFromQuat(v);
    return {e.x, e.y, e.z};
}
bool Converter<Color>::fromJson(const nlohmann::json& j, Color& v, ResolveContext& ctx) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if (s.size() == 7 || s.size() == 9) {
            if (s[0] != '#') return ctx.fail("expected a colour \"#rrggbb\"");
            try {
                unsigned long x = std::stoul(s.substr(1), nullptr, 16);
                // Without alpha digits, an opaque one is appended so both lengths unpack alike:
                // "#ff8000" becomes 0xff8000ff, giving 1, 0.502, 0, 1.
                if (s.size() == 7) x = (x << 8) | 0xff;
                v = {float((x >> 24) & 0xff) / 255.f, float((x >> 16) & 0xff) / 255.f,
                     float((x >> 8) & 0xff) / 255.f, float(x & 0xff) / 255.f};
                return true;
            } catch (...) {
            }
        }
        return ctx.fail("expected a colour \"#rrggbb\" or [r, g, b, a]");
    }
    if (j.is_array() && j.size() == 3) {
        float c[3];
        if (!readFloats(j, c, 3, ctx, "[r, g, b]")) return false;
        v = {c[0], c[1], c[2], 1};
        return true;
    }
    float c[4];
    if (!readFloats(j, c, 4, ctx, "[r, g, b, a]")) return false;
    v = {c[0], c[1], c[2], c[3]};
    return true;
}

bool Converter<Handle<SceneObject>>::fromJson(const nlohmann::json& j, Handle<SceneObject>& v,
                                              ResolveContext& ctx) {
    // Null is a valid empty reference, not an error.
    if (j.is_null()) return v = {}, true;
    if (!j.is_string()) return ctx.fail("expected an object reference (\"/path\", \"#id\" or null)");
    std::string ref = j.get<std::string>();
    SceneObject* o = nullptr;
    if (ref == ".")
        o = ctx.self;
    else if (ctx.resolveObject)
        o = ctx.resolveObject(ref);
    if (!o) return ctx.fail("dangling reference \"" + ref + "\"");
    v = o->handle();
    return true;
}
nlohmann::json Converter<Handle<SceneObject>>::toJson(const Handle<SceneObject>& v) {
    return v ? nlohmann::json(v->path()) : nlohmann::json(nullptr);
}

// ---- assets ---------------------------------------------------------------------------------

namespace {
struct AssetState {
    std::map<std::string, Assets::Loader> loaders;
    // By "kind:name". A scene build asks for every mesh, material and clip its parts name, some
    // five thousand lookups for a level, nearly all of them hits.
    std::unordered_map<std::string, std::shared_ptr<Asset>> cache;
    struct Root {
        std::string dir, label;
    };
    std::vector<Root> roots{{WS_DEFAULT_ASSET_DIR, "assets"}};

    // Checks the disk only when there is a choice of folders; the first match wins, and the first
    // folder is the fallback.
    const Root& holder(const std::string& relative) const {
        if (roots.size() > 1)
            for (auto& r : roots)
                if (std::filesystem::exists(r.dir + "/" + relative)) return r;
        return roots.front();
    }
};
AssetState& assetState() {
    static AssetState s;
    return s;
}
} // namespace

void Assets::registerKind(const std::string& kind, Loader loader) {
    assetState().loaders[kind] = std::move(loader);
}

std::shared_ptr<Asset> Assets::load(const std::string& kind, const std::string& name, std::string& error) {
    auto& s = assetState();
    std::string key;
    key.reserve(kind.size() + 1 + name.size());
    key.append(kind).append(1, ':').append(name);
    // Only successful loads are cached, so a hit can skip the loader and name checks. A failed
    // load is tried again on the next request.
    if (auto it = s.cache.find(key); it != s.cache.end()) return it->second;
    auto lit = s.loaders.find(kind);
    if (lit == s.loaders.end()) {
        error = "no loader for assets of kind " + kind;
        return nullptr;
    }
    // Asset names are plain names inside the assets folder, never paths out of it.
    if (name.empty() || name.find("..") != std::string::npos || name[0] == '/') {
        // The ".." test matches anywhere, so a name like "a..b" is refused too.
        error = "invalid " + kind + " name \"" + name + "\"";
        return nullptr;
    }
    auto a = lit->second(name, error);
    if (!a) {
        // The loader's own message takes priority. The caller should pass `error` in empty, or old
        // text hides this one.
        if (error.empty()) error = kind + " \"" + name + "\" not found";
        return nullptr;
    }
    // Converters write this name back out when saving an asset reference.
    a->assetName = name;
    s.cache[key] = a;
    return a;
}

// Drops only the cache's references: assets still held elsewhere live on, and the next load makes
// a separate object.
void Assets::clearCache() { assetState().cache.clear(); }
std::string Assets::root() { return assetState().roots.front().dir; }
void Assets::setRoot(const std::string& dir) {
    assetState().roots.front() = {dir, "assets"};
    // The same key may now mean a different file.
    clearCache();
}
void Assets::addRoot(const std::string& dir, const std::string& label) {
    assetState().roots.push_back({dir, label});
    clearCache();
}
std::string Assets::path(const std::string& relative) {
    return assetState().holder(relative).dir + "/" + relative;
}
std::string Assets::shownPath(const std::string& relative) {
    return assetState().holder(relative).label + "/" + relative;
}

} // namespace ws
