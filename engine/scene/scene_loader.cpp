#include "engine/scene/scene_loader.h"

#include "engine/core/layers.h"
#include "engine/log/log.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace ws {
namespace fs = std::filesystem;

struct SceneBuild {
    static void setActiveSelf(SceneObject& o, bool v) { o.activeSelf_ = v; }
    static void addComponent(SceneObject& o, std::shared_ptr<Component> c) {
        c->object_ = &o;
        o.components_.push_back(std::move(c));
    }
    static void setEnabled(Component& c, bool v) {
        if (c.isBehaviour()) static_cast<Behaviour&>(c).enabled_ = v;
    }
    static void addChild(SceneObject& parent, std::shared_ptr<SceneObject> child) {
        child->parent_ = &parent;
        parent.children_.push_back(std::move(child));
    }
    static void attachChild(SceneObject& parent, std::shared_ptr<SceneObject> child) {
        parent.addChild(std::move(child));
    }
    static void activate(SceneObject& o) { o.activateTree(); }
    static std::vector<std::shared_ptr<SceneObject>>& roots(Scene& s) { return s.roots_; }
    static const std::vector<std::shared_ptr<Component>>& components(SceneObject& o) { return o.components_; }
};

namespace {

struct PendingField {
    std::shared_ptr<Component> component;
    const FieldInfo* field;
    nlohmann::json value;
    std::string objectPath;
    SceneObject* self;
    std::string typeName;
};

struct BuildState {
    std::string file;
    std::map<std::string, SceneObject*> ids;
    std::vector<PendingField> fields;
    std::vector<std::string> prefabStack;
    std::string error;
    std::shared_ptr<size_t> built = std::make_shared<size_t>(0); // objects so far, shared with prefabs

    bool fail(const std::string& objectPath, const std::string& msg) {
        error = file + ": " + (objectPath.empty() ? "" : "object " + objectPath + ": ") + msg;
        return false;
    }
};

std::string childPath(const std::string& parentPath, const std::string& name) {
    return parentPath + "/" + name;
}

// Positions and scales far beyond any level break physics and the renderer long before they
// overflow a float.
constexpr float kMaxCoordinate = 1e6f;
// Prefabs inside prefabs: the chain, and what a scene builds in all, are bounded so that a few
// small files cannot make millions of objects.
constexpr size_t kMaxPrefabNesting = 16;
constexpr size_t kMaxObjects = 100000;

bool readPlacement(const nlohmann::json& j, Vec3& v, ResolveContext& ctx) {
    if (!Converter<Vec3>::fromJson(j, v, ctx)) return false;
    for (int i = 0; i < 3; ++i)
        if (std::abs(v[i]) > kMaxCoordinate)
            return ctx.fail(fmt::format("{} is beyond +-{:.0f}", j[size_t(i)].dump(), kMaxCoordinate));
    return true;
}

bool applyObjectHeader(const nlohmann::json& j, SceneObject& obj, const std::string& path, BuildState& st) {
    static const char* known[] = {"name",     "id",        "tag",    "layer",      "active",
                                  "position", "rotation",  "scale",  "components", "children",
                                  "prefab",   "overrides", "comment"};
    for (auto& [k, v] : j.items()) {
        bool ok = false;
        for (auto* n : known) ok = ok || k == n;
        if (!ok) return st.fail(path, "unknown object key \"" + k + "\"");
    }
    ResolveContext ctx;
    if (j.contains("tag")) {
        if (!j["tag"].is_string()) return st.fail(path, "tag: expected a string");
        obj.setTag(j["tag"].get<std::string>());
    }
    if (j.contains("layer")) {
        auto& l = j["layer"];
        int layer = -1;
        if (l.is_number_integer() && l >= 0 && l <= 31)
            layer = l.get<int>();
        else if (l.is_string())
            layer = Layers::nameToLayer(l.get<std::string>());
        if (layer < 0 || layer > 31) return st.fail(path, "layer: unknown layer " + l.dump());
        obj.setLayer(layer);
    }
    if (j.contains("active")) {
        if (!j["active"].is_boolean()) return st.fail(path, "active: expected true or false");
        SceneBuild::setActiveSelf(obj, j["active"].get<bool>());
    }
    if (j.contains("id")) {
        if (!j["id"].is_string()) return st.fail(path, "id: expected a string");
        obj.setId(j["id"].get<std::string>());
        st.ids[obj.id()] = &obj;
    }
    auto& t = obj.transform();
    Vec3 position = t.localPosition(), scale = t.localScale();
    Quat rotation = t.localRotation();
    if (j.contains("position")) {
        if (!readPlacement(j["position"], position, ctx)) return st.fail(path, "position: " + ctx.error);
        t.setLocalPosition(position);
    }
    if (j.contains("rotation")) {
        if (!Converter<Quat>::fromJson(j["rotation"], rotation, ctx))
            return st.fail(path, "rotation: " + ctx.error);
        t.setLocalRotation(rotation);
    }
    if (j.contains("scale")) {
        if (!readPlacement(j["scale"], scale, ctx)) return st.fail(path, "scale: " + ctx.error);
        t.setLocalScale(scale);
    }
    return true;
}

bool addComponents(const nlohmann::json& list, SceneObject& obj, const std::string& path, BuildState& st);
bool resolveFields(BuildState& st, const std::vector<std::shared_ptr<SceneObject>>& roots);
std::shared_ptr<SceneObject> buildObject(const nlohmann::json& j, const std::string& parentPath,
                                         BuildState& st);

bool setComponentFields(const nlohmann::json& cj, Component& comp, std::shared_ptr<Component> keep,
                        SceneObject& obj, const std::string& path, BuildState& st) {
    const TypeInfo* t = comp.type();
    for (auto& [k, v] : cj.items()) {
        if (k == "type" || k == "comment") continue;
        if (k == "enabled") {
            if (!v.is_boolean()) return st.fail(path, t->name + ".enabled: expected true or false");
            SceneBuild::setEnabled(comp, v.get<bool>());
            continue;
        }
        const FieldInfo* f = TypeRegistry::field(t, k);
        if (!f) return st.fail(path, "component " + t->name + ": unknown field \"" + k + "\"");
        st.fields.push_back({keep, f, v, path, &obj, t->name});
    }
    return true;
}

bool addComponents(const nlohmann::json& list, SceneObject& obj, const std::string& path, BuildState& st) {
    if (!list.is_array()) return st.fail(path, "components: expected a list");
    for (auto& cj : list) {
        if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
            return st.fail(path, "component without a \"type\"");
        std::string type = cj["type"].get<std::string>();
        auto comp = types().create(type);
        if (!comp) return st.fail(path, "unknown component type \"" + type + "\"");
        SceneBuild::addComponent(obj, comp);
        if (!setComponentFields(cj, *comp, comp, obj, path, st)) return false;
    }
    return true;
}

bool applyOverrides(const nlohmann::json& ov, SceneObject& root, const std::string& path, BuildState& st) {
    if (!ov.is_object()) return st.fail(path, "overrides: expected an object");
    for (auto& [childPathStr, byType] : ov.items()) {
        SceneObject* target =
            childPathStr.empty() || childPathStr == "." ? &root : root.findChild(childPathStr);
        if (!target) return st.fail(path, "overrides: no child \"" + childPathStr + "\"");
        if (!byType.is_object()) return st.fail(path, "overrides: expected { type: { field: value } }");
        for (auto& [typeName, fields] : byType.items()) {
            Component* comp = nullptr;
            std::shared_ptr<Component> keep;
            for (auto& c : SceneBuild::components(*target))
                if (c->type() && c->type()->name == typeName) {
                    comp = c.get();
                    keep = c;
                    break;
                }
            if (!comp) return st.fail(target->path(), "overrides: no component " + typeName);
            if (!setComponentFields(fields, *comp, keep, *target, target->path(), st)) return false;
        }
    }
    return true;
}

std::shared_ptr<SceneObject> buildObject(const nlohmann::json& j, const std::string& parentPath,
                                         BuildState& st) {
    if (!j.is_object()) {
        st.fail(parentPath, "expected an object");
        return nullptr;
    }
    if (++*st.built > kMaxObjects) {
        st.fail(parentPath, fmt::format("more than {} objects", kMaxObjects));
        return nullptr;
    }
    std::shared_ptr<SceneObject> obj;
    std::string path;
    if (j.contains("prefab")) {
        if (!j["prefab"].is_string()) {
            st.fail(parentPath, "prefab: expected a name");
            return nullptr;
        }
        std::string pname = j["prefab"].get<std::string>();
        if (st.prefabStack.size() >= kMaxPrefabNesting) {
            st.fail(parentPath, fmt::format("prefabs nested more than {} deep", kMaxPrefabNesting));
            return nullptr;
        }
        for (auto& p : st.prefabStack)
            if (p == pname) {
                st.fail(parentPath, "prefab \"" + pname + "\" contains itself");
                return nullptr;
            }
        std::string err;
        auto pre = std::dynamic_pointer_cast<Prefab>(Assets::load("prefab", pname, err));
        if (!pre) {
            st.fail(parentPath, err);
            return nullptr;
        }
        // The prefab's own references resolve inside the prefab.
        BuildState inner;
        inner.file = pre->file;
        inner.prefabStack = st.prefabStack;
        inner.prefabStack.push_back(pname);
        inner.built = st.built;
        std::vector<std::shared_ptr<SceneObject>> roots;
        const nlohmann::json& doc = pre->doc;
        static const nlohmann::json none;
        const nlohmann::json& objs = doc.is_object() && doc.contains("objects") ? doc["objects"] : none;
        if (!objs.is_array() || objs.size() != 1) {
            st.fail(parentPath, pre->file + ": a prefab holds exactly one root object");
            return nullptr;
        }
        obj = buildObject(objs[0], "", inner);
        if (!obj) {
            st.error = inner.error;
            return nullptr;
        }
        roots.push_back(obj);
        // The prefab's fields resolve against its own tree, before the instance may rename it.
        if (!resolveFields(inner, roots)) {
            st.error = inner.error;
            return nullptr;
        }
        if (j.contains("name")) {
            if (!j["name"].is_string()) {
                st.fail(parentPath, "name: expected a string");
                return nullptr;
            }
            obj->setName(j["name"].get<std::string>());
        }
        path = childPath(parentPath, obj->name());
        Vec3 keepScale = obj->transform().localScale();
        if (!applyObjectHeader(j, *obj, path, st)) return nullptr;
        if (!j.contains("scale")) obj->transform().setLocalScale(keepScale);
        if (j.contains("overrides") && !applyOverrides(j["overrides"], *obj, path, st)) return nullptr;
    } else {
        if (!j.contains("name") || !j["name"].is_string()) {
            st.fail(parentPath, "object without a \"name\"");
            return nullptr;
        }
        obj = std::make_shared<SceneObject>(j["name"].get<std::string>());
        path = childPath(parentPath, obj->name());
        if (!applyObjectHeader(j, *obj, path, st)) return nullptr;
    }
    if (j.contains("components") && !addComponents(j["components"], *obj, path, st)) return nullptr;
    if (j.contains("children")) {
        if (!j["children"].is_array()) {
            st.fail(path, "children: expected a list");
            return nullptr;
        }
        for (auto& cj : j["children"]) {
            auto ch = buildObject(cj, path, st);
            if (!ch) return nullptr;
            SceneBuild::addChild(*obj, ch);
        }
    }
    return obj;
}

SceneObject* resolveIn(const std::vector<std::shared_ptr<SceneObject>>& roots, const std::string& ref,
                       const std::map<std::string, SceneObject*>& ids, SceneObject* self) {
    if (ref.empty()) return nullptr;
    if (ref[0] == '#') {
        auto it = ids.find(ref.substr(1));
        return it == ids.end() ? nullptr : it->second;
    }
    if (ref == ".") return self;
    if (ref.rfind("./", 0) == 0) return self ? self->findChild(ref.substr(2)) : nullptr;
    std::string p = ref[0] == '/' ? ref.substr(1) : ref;
    size_t slash = p.find('/');
    std::string rootName = p.substr(0, slash);
    for (auto& r : roots) {
        if (r->name() != rootName) continue;
        if (slash == std::string::npos) return r.get();
        if (auto* o = r->findChild(p.substr(slash + 1))) return o;
    }
    return nullptr;
}

bool resolveFields(BuildState& st, const std::vector<std::shared_ptr<SceneObject>>& roots) {
    for (auto& pf : st.fields) {
        ResolveContext ctx;
        ctx.file = st.file;
        ctx.objectPath = pf.objectPath;
        ctx.field = pf.field->name;
        ctx.self = pf.self;
        ctx.resolveObject = [&](const std::string& ref) { return resolveIn(roots, ref, st.ids, pf.self); };
        if (!pf.field->set(*pf.component, pf.value, ctx)) {
            st.error = st.file + ": object " + pf.objectPath + ": " + pf.typeName + "." + pf.field->name +
                       ": " + ctx.error;
            return false;
        }
    }
    st.fields.clear();
    return true;
}

} // namespace

bool SceneLoader::buildObjects(const nlohmann::json& doc, const std::string& file,
                               std::vector<std::shared_ptr<SceneObject>>& roots, std::string& error) {
    BuildState st;
    st.file = file;
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
        error = file + ": expected { \"objects\": [ ... ] }";
        return false;
    }
    try {
        for (auto& j : doc["objects"]) {
            auto o = buildObject(j, "", st);
            if (!o) {
                error = st.error;
                return false;
            }
            roots.push_back(o);
        }
        if (!resolveFields(st, roots)) {
            error = st.error;
            return false;
        }
    } catch (const std::exception& e) {
        // A reader that let a library error through still names the file, and the scene stays.
        error = file + ": " + e.what();
        roots.clear();
        return false;
    }
    return true;
}

bool SceneLoader::validSceneName(const std::string& name) {
    // Scene names are names inside assets/scenes (sub-folders allowed, as in "bench/Workload"),
    // never paths out of it.
    if (name.empty() || name.front() == '/' || name.back() == '/' || name.find("..") != std::string::npos ||
        name.find("//") != std::string::npos)
        return false;
    for (unsigned char c : name)
        if (!(std::isalnum(c) || c == ' ' || c == '_' || c == '-' || c == '/')) return false;
    return true;
}

std::string SceneLoader::scenePath(const std::string& name) { return Assets::path("scenes/" + name + ".json"); }

bool SceneLoader::sceneExists(const std::string& name) {
    if (!validSceneName(name)) return false;
    return fs::exists(scenePath(name));
}

std::unique_ptr<Scene> SceneLoader::buildSceneFromJson(const std::string& name, const nlohmann::json& doc,
                                                       const std::string& file, std::string& error) {
    auto scene = std::make_unique<Scene>(name);
    std::vector<std::shared_ptr<SceneObject>> roots;
    if (!buildObjects(doc, file, roots, error)) return nullptr;
    for (auto& r : roots) SceneBuild::roots(*scene).push_back(r);
    return scene;
}

std::unique_ptr<Scene> SceneLoader::buildScene(const std::string& name, std::string& error) {
    if (!validSceneName(name)) {
        error = "invalid scene name \"" + name + "\"";
        return nullptr;
    }
    std::string path = scenePath(name);
    std::shared_ptr<const nlohmann::json> doc = parsedScene(path, error);
    if (!doc) return nullptr;
    return buildSceneFromJson(name, *doc, Assets::shownPath("scenes/" + name + ".json"), error);
}

// Scene files are read at every load, but parsed again only when their text changed: a level
// start loads the same large gameplay scene each time. The last few files parsed are kept.
std::shared_ptr<const nlohmann::json> SceneLoader::parsedScene(const std::string& path, std::string& error) {
    struct Parsed {
        std::string path, text;
        std::shared_ptr<const nlohmann::json> doc;
    };
    static std::deque<Parsed> kept;
    constexpr size_t kKept = 4;
    const JsonLimits limits;
    std::string text, why;
    if (!readSmallFile(path, limits.maxBytes, text, why)) {
        error = path + ": " + why;
        return nullptr;
    }
    for (auto it = kept.begin(); it != kept.end(); ++it)
        if (it->path == path && it->text == text) {
            auto doc = it->doc;
            std::rotate(kept.begin(), it, it + 1); // the most recent first
            return doc;
        }
    auto doc = std::make_shared<nlohmann::json>();
    if (!parseJsonText(text, *doc, why, limits)) {
        error = path + ": " + why;
        return nullptr;
    }
    if (kept.size() == kKept) kept.pop_back();
    kept.push_front(Parsed{path, std::move(text), doc});
    return doc;
}

void SceneLoader::install(Engine& engine) {
    engine.setSceneBuilder([](const std::string& name, std::string& error) { return buildScene(name, error); });
    Assets::registerKind("prefab", [](const std::string& name, std::string& error) -> std::shared_ptr<Asset> {
        auto p = std::make_shared<Prefab>();
        p->file = Assets::shownPath("prefabs/" + name + ".json");
        if (!readJsonFile(Assets::path("prefabs/" + name + ".json"), p->doc, error)) return nullptr;
        return p;
    });
}

SceneObject* Prefab::instantiate(SceneObject* parent, std::optional<Vec3> position,
                                 std::optional<Quat> rotation) const {
    std::vector<std::shared_ptr<SceneObject>> roots;
    std::string error;
    nlohmann::json wrapper = {{"objects", nlohmann::json::array({{{"prefab", assetName}}})}};
    if (!SceneLoader::buildObjects(wrapper, file, roots, error)) {
        logError("prefab {} not instantiated: {}", assetName, error);
        return nullptr;
    }
    auto& eng = Engine::get();
    SceneObject* first = roots.front().get();
    for (auto& r : roots) {
        if (position) r->transform().setLocalPosition(*position);
        if (rotation) r->transform().setLocalRotation(*rotation);
        if (parent) {
            SceneBuild::attachChild(*parent, r);
            if (parent->activeInHierarchy()) SceneBuild::activate(*r);
        } else {
            eng.activeScene().addRoot(r);
            SceneBuild::activate(*r);
        }
    }
    return first;
}

} // namespace ws
