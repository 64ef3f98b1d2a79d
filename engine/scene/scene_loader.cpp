/*
 * Turns scene and prefab JSON into trees of scene objects, and keeps recently parsed scene
 * documents for reuse. A build has two passes: buildObject creates objects and components
 * recursively while queueing their field values in a BuildState, then resolveFields sets those
 * values once the tree stands, so a reference may point at an object that comes later in the file.
 * A prefab is built and resolved in a BuildState of its own before the instance's header and
 * overrides are laid over it. Failures leave a message in the BuildState and unwind as false or
 * null. Scene documents come through parsedScene, which first waits for a prefetch of the same
 * path.
 */
#include "engine/scene/scene_loader.h"

#include "engine/core/layers.h"
#include "engine/log/log.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <sstream>
#include <unordered_map>

namespace ws {
namespace fs = std::filesystem;

// Writes the members of scene objects, components and scenes directly, so that a tree can be
// assembled piece by piece and activated only when it is whole.
struct SceneBuild {
    static void setActiveSelf(SceneObject& o, bool v) { o.activeSelf_ = v; }
    // The back pointer and the list entry are set together; the object's list holds the component
    // from here on, so a plain reference to it stays good while the object lives.
    static void addComponent(SceneObject& o, std::shared_ptr<Component> c) {
        c->object_ = &o;
        o.components_.push_back(std::move(c));
    }
    // On a component that is not a Behaviour this does nothing, so "enabled" in its JSON is
    // accepted without effect. The isBehaviour test is also what makes the static_cast valid.
    static void setEnabled(Component& c, bool v) {
        if (c.isBehaviour()) static_cast<Behaviour&>(c).enabled_ = v;
    }
    // Adds to the present size because an instance of a prefab may already have the prefab's
    // children: 3 there and 2 listed on the instance reserve room for 5.
    static void reserveChildren(SceneObject& parent, size_t n) {
        parent.children_.reserve(parent.children_.size() + n);
    }
    // Links parent and child with two plain writes and activates nothing; used while the tree is
    // still being built.
    static void addChild(SceneObject& parent, std::shared_ptr<SceneObject> child) {
        child->parent_ = &parent;
        parent.children_.push_back(std::move(child));
    }
    // Goes through SceneObject's own addChild, unlike the function above; used to hang a finished
    // instance on a parent that is already in use.
    static void attachChild(SceneObject& parent, std::shared_ptr<SceneObject> child) {
        parent.addChild(std::move(child));
    }
    static void activate(SceneObject& o) { o.activateTree(); }
    static std::vector<std::shared_ptr<SceneObject>>& roots(Scene& s) { return s.roots_; }
    static const std::vector<std::shared_ptr<Component>>& components(SceneObject& o) { return o.components_; }
};

namespace {

// A field value read once the whole tree stands, so references can point anywhere in it. The
// value stays in the document (the scene's or a prefab's, both alive for the whole build), the
// path in the build's list of paths, and the component in its object.
struct PendingField {
    Component* component;
    const FieldInfo* field;
    const nlohmann::json* value;
    const std::string* objectPath;
    // Where "." and "./child" references in the value start from.
    SceneObject* self;
};

// What one document's build gathers. Each prefab instance gets a fresh one, so ids and pending
// fields never mix between a prefab and the document that uses it; only the prefab stack (copied)
// and the object count (shared) carry over.
struct BuildState {
    std::string file;
    // The pointers do not own. If two objects in one document share an id, the later one built
    // takes the entry.
    std::unordered_map<std::string, SceneObject*> ids;
    std::vector<PendingField> fields;
    std::deque<std::string> paths; // of the objects with pending fields; a deque keeps them in place
    // Names of the prefabs being built around this document, outermost first; empty for a scene.
    std::vector<std::string> prefabStack;
    std::string error;
    std::shared_ptr<size_t> built = std::make_shared<size_t>(0); // objects so far, shared with prefabs

    // Records the message and returns false so that callers can write "return st.fail(...)". With
    // file "a.json" and path "/Door" the text starts "a.json: object /Door: "; with an empty path,
    // as for a root that has no name yet, the object part is left out.
    bool fail(const std::string& objectPath, const std::string& msg) {
        error = file + ": " + (objectPath.empty() ? "" : "object " + objectPath + ": ") + msg;
        return false;
    }
};

// Each path starts with a slash, as the parent of a root is the empty string: "" and "Door" give
// "/Door", then "Lock" gives "/Door/Lock".
std::string childPath(const std::string& parentPath, const std::string& name) {
    std::string p;
    p.reserve(parentPath.size() + 1 + name.size());
    p.append(parentPath).append(1, '/').append(name);
    return p;
}

// A member of a JSON object, or null; `j` must be an object.
const nlohmann::json* member(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

// Positions and scales far beyond any level break physics and the renderer long before they
// overflow a float.
constexpr float kMaxCoordinate = 1e6f;
// Prefabs inside prefabs: the chain, and what a scene builds in all, are bounded so that a few
// small files cannot make millions of objects.
constexpr size_t kMaxPrefabNesting = 16;
// The count goes up before it is compared, so object 100000 is accepted and the next one ends the
// build.
constexpr size_t kMaxObjects = 100000;

// Reads a position or scale and refuses it when the size of any axis passes the limit: -1000000 is
// still accepted, 1000001 is not. Rotations do not pass through here.
bool readPlacement(const nlohmann::json& j, Vec3& v, ResolveContext& ctx) {
    if (!Converter<Vec3>::fromJson(j, v, ctx)) return false;
    for (int i = 0; i < 3; ++i)
        if (std::abs(v[i]) > kMaxCoordinate)
            return ctx.fail(fmt::format("{} is beyond +-{:.0f}", j[size_t(i)].dump(), kMaxCoordinate));
    return true;
}

// The keys of an object, found in one pass over its members; the first unknown key is kept for
// the header's error.
struct ObjectKeys {
    // Null means that the key is absent. The pointers lead into the JSON given to the constructor,
    // which must outlive this struct.
    const nlohmann::json *name = nullptr, *id = nullptr, *tag = nullptr, *layer = nullptr, *active = nullptr,
                         *position = nullptr, *rotation = nullptr, *scale = nullptr, *components = nullptr,
                         *children = nullptr, *prefab = nullptr, *overrides = nullptr, *comment = nullptr;
    const std::string* unknown = nullptr;

    explicit ObjectKeys(const nlohmann::json& j) {
        // Pairs each key with the member that receives it. A key added here must also be handled
        // by applyObjectHeader or buildObject, otherwise it is accepted and ignored, as "comment"
        // is on purpose.
        static const std::pair<std::string_view, const nlohmann::json * ObjectKeys::*> known[] = {
            {"name", &ObjectKeys::name},
            {"id", &ObjectKeys::id},
            {"tag", &ObjectKeys::tag},
            {"layer", &ObjectKeys::layer},
            {"active", &ObjectKeys::active},
            {"position", &ObjectKeys::position},
            {"rotation", &ObjectKeys::rotation},
            {"scale", &ObjectKeys::scale},
            {"components", &ObjectKeys::components},
            {"children", &ObjectKeys::children},
            {"prefab", &ObjectKeys::prefab},
            {"overrides", &ObjectKeys::overrides},
            {"comment", &ObjectKeys::comment}};
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& k = it.key();
            bool found = false;
            for (auto& [n, m] : known)
                if (k == n) {
                    this->*m = &*it;
                    found = true;
                    break;
                }
            // The scan goes on after an unknown key; the constructor cannot fail, so
            // applyObjectHeader turns this into the error.
            if (!found && !unknown) unknown = &k;
        }
    }
};

// Applies only the keys that are present. A plain object keeps its defaults for the others, and a
// prefab instance keeps what the prefab gave it. Name, components, children, prefab and overrides
// are left to buildObject.
bool applyObjectHeader(const ObjectKeys& h, SceneObject& obj, const std::string& path, BuildState& st) {
    if (h.unknown) return st.fail(path, "unknown object key \"" + *h.unknown + "\"");
    ResolveContext ctx;
    if (h.tag) {
        if (!h.tag->is_string()) return st.fail(path, "tag: expected a string");
        obj.setTag(h.tag->get<std::string>());
    }
    if (h.layer) {
        auto& l = *h.layer;
        // Stays -1 for a number outside 0 to 31, for a fraction such as 2.5 and for other JSON
        // types, so one check below reports them all; the range of a looked-up name is checked
        // there too.
        int layer = -1;
        if (l.is_number_integer() && l >= 0 && l <= 31)
            layer = l.get<int>();
        else if (l.is_string())
            layer = Layers::nameToLayer(l.get<std::string>());
        if (layer < 0 || layer > 31) return st.fail(path, "layer: unknown layer " + l.dump());
        obj.setLayer(layer);
    }
    if (h.active) {
        if (!h.active->is_boolean()) return st.fail(path, "active: expected true or false");
        SceneBuild::setActiveSelf(obj, h.active->get<bool>());
    }
    if (h.id) {
        if (!h.id->is_string()) return st.fail(path, "id: expected a string");
        obj.setId(h.id->get<std::string>());
        // Registered in the state of the document that wrote the id, so a scene can refer by "#id"
        // to a prefab instance it named, while ids inside the prefab file stay in the inner state.
        st.ids[obj.id()] = &obj;
    }
    auto& t = obj.transform();
    Vec3 position = t.localPosition(), scale = t.localScale();
    Quat rotation = t.localRotation();
    if (h.position) {
        if (!readPlacement(*h.position, position, ctx)) return st.fail(path, "position: " + ctx.error);
        t.setLocalPosition(position);
    }
    if (h.rotation) {
        if (!Converter<Quat>::fromJson(*h.rotation, rotation, ctx))
            return st.fail(path, "rotation: " + ctx.error);
        t.setLocalRotation(rotation);
    }
    if (h.scale) {
        if (!readPlacement(*h.scale, scale, ctx)) return st.fail(path, "scale: " + ctx.error);
        t.setLocalScale(scale);
    }
    return true;
}

bool addComponents(const nlohmann::json& list, SceneObject& obj, const std::string& path, BuildState& st);
bool resolveFields(BuildState& st, const std::vector<std::shared_ptr<SceneObject>>& roots);
std::shared_ptr<SceneObject> buildObject(const nlohmann::json& j, const std::string& parentPath,
                                         BuildState& st);

// The path of an object with pending fields, kept for the build; `kept` remembers it per object.
const std::string* keptPath(const std::string& path, const std::string*& kept, BuildState& st) {
    // Stored at the first pending field, so an object without fields costs no string. Later fields
    // of the object share the pointer, which holds because adding to the end of a deque does not
    // move its elements.
    if (!kept) kept = &st.paths.emplace_back(path);
    return kept;
}

// Queues the fields of one component for resolveFields instead of setting them; only "enabled"
// takes effect at once. Serves both component lists and overrides.
bool setComponentFields(const nlohmann::json& cj, Component& comp, SceneObject& obj, const std::string& path,
                        const std::string*& kept, BuildState& st) {
    const TypeInfo* t = comp.type();
    for (auto& [k, v] : cj.items()) {
        if (k == "type" || k == "comment") continue;
        if (k == "enabled") {
            if (!v.is_boolean()) return st.fail(path, t->name + ".enabled: expected true or false");
            SceneBuild::setEnabled(comp, v.get<bool>());
            continue;
        }
        // The name is checked now, so a misspelt field fails in the first pass, before any field
        // of this document has been set.
        const FieldInfo* f = TypeRegistry::field(t, k);
        if (!f) return st.fail(path, "component " + t->name + ": unknown field \"" + k + "\"");
        // Keeps addresses into the document and the tree, so neither may be freed or rebuilt until
        // resolveFields has run. Fields are set in the order queued here.
        st.fields.push_back({&comp, f, &v, keptPath(path, kept, st), &obj});
    }
    return true;
}

bool addComponents(const nlohmann::json& list, SceneObject& obj, const std::string& path, BuildState& st) {
    if (!list.is_array()) return st.fail(path, "components: expected a list");
    // One per object, so all of its components share a single stored path.
    const std::string* kept = nullptr;
    for (auto& cj : list) {
        // Stays null when the entry is not an object, has no "type" or has one that is not a
        // string; the three cases share one error.
        const nlohmann::json* type = nullptr;
        if (cj.is_object())
            if (auto it = cj.find("type"); it != cj.end() && it->is_string()) type = &*it;
        if (!type) return st.fail(path, "component without a \"type\"");
        const std::string& name = type->get_ref<const std::string&>();
        auto comp = types().create(name);
        if (!comp) return st.fail(path, "unknown component type \"" + name + "\"");
        // Taken before the pointer is moved away; the component itself does not move, and the
        // object now keeps it alive.
        Component& c = *comp;
        SceneBuild::addComponent(obj, std::move(comp));
        if (!setComponentFields(cj, c, obj, path, kept, st)) return false;
    }
    return true;
}

// Lays an instance's changes over a built prefab, in the form { child: { type: { field: value } }
// }. For example { "Lid": { "Light": { "range": 4 } } } queues range on the Light component of
// child Lid. An empty key or "." means the prefab's root.
bool applyOverrides(const nlohmann::json& ov, SceneObject& root, const std::string& path, BuildState& st) {
    if (!ov.is_object()) return st.fail(path, "overrides: expected an object");
    for (auto& [childPathStr, byType] : ov.items()) {
        SceneObject* target =
            childPathStr.empty() || childPathStr == "." ? &root : root.findChild(childPathStr);
        if (!target) return st.fail(path, "overrides: no child \"" + childPathStr + "\"");
        if (!byType.is_object()) return st.fail(path, "overrides: expected { type: { field: value } }");
        // Reset for each target, so types overridden on the same child share one path.
        const std::string* kept = nullptr;
        std::string targetPath;
        for (auto it = byType.begin(); it != byType.end(); ++it) {
            const std::string& typeName = it.key();
            Component* comp = nullptr;
            // Takes the first component with this type name; when an object has two of a type, the
            // second cannot be reached by an override.
            for (auto& c : SceneBuild::components(*target))
                if (c->type() && c->type()->name == typeName) {
                    comp = c.get();
                    break;
                }
            if (targetPath.empty()) targetPath = target->path();
            if (!comp) return st.fail(targetPath, "overrides: no component " + typeName);
            // Queued in the state of the document that uses the prefab. The prefab's own values
            // are already set by then, so the override wins, and its references resolve in the
            // outer tree.
            if (!setComponentFields(*it, *comp, *target, targetPath, kept, st)) return false;
        }
    }
    return true;
}

// Builds one object and everything below it, from a prefab or from scratch; returns null with
// st.error set on failure. The result is not yet attached, activated or, for fields queued in
// `st`, filled in. Until the object has a name, errors give the parent's path.
std::shared_ptr<SceneObject> buildObject(const nlohmann::json& j, const std::string& parentPath,
                                         BuildState& st) {
    if (!j.is_object()) {
        st.fail(parentPath, "expected an object");
        return nullptr;
    }
    // A prefab instance counts twice, once for the entry that names it and once for the prefab's
    // root: an entry whose prefab has a root with two children adds 4.
    if (++*st.built > kMaxObjects) {
        st.fail(parentPath, fmt::format("more than {} objects", kMaxObjects));
        return nullptr;
    }
    std::shared_ptr<SceneObject> obj;
    std::string path;
    const ObjectKeys keys(j);
    const nlohmann::json* name = keys.name;
    if (const nlohmann::json* prefab = keys.prefab) {
        if (!prefab->is_string()) {
            st.fail(parentPath, "prefab: expected a name");
            return nullptr;
        }
        const std::string& pname = prefab->get_ref<const std::string&>();
        // A chain of 16 prefabs is accepted and a 17th refused. The stack holds only those around
        // this entry, so siblings do not add up.
        if (st.prefabStack.size() >= kMaxPrefabNesting) {
            st.fail(parentPath, fmt::format("prefabs nested more than {} deep", kMaxPrefabNesting));
            return nullptr;
        }
        // Catches indirect loops as well: if A holds B and B holds A, the stack is A, B when A
        // comes up again.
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
        // The same counter, not a copy, so objects made inside the prefab count toward the whole
        // build.
        inner.built = st.built;
        std::vector<std::shared_ptr<SceneObject>> roots;
        const nlohmann::json& doc = pre->doc;
        const nlohmann::json* objs = doc.is_object() ? member(doc, "objects") : nullptr;
        if (!objs || !objs->is_array() || objs->size() != 1) {
            st.fail(parentPath, pre->file + ": a prefab holds exactly one root object");
            return nullptr;
        }
        // The parent path is empty, so messages from inside give paths that start at the prefab's
        // root, next to the prefab's file name.
        obj = buildObject((*objs)[0], "", inner);
        if (!obj) {
            // Taken over as it stands, because it already names the file and object where the
            // failure lies.
            st.error = inner.error;
            return nullptr;
        }
        roots.push_back(obj);
        // The prefab's fields resolve against its own tree, before the instance may rename it.
        if (!resolveFields(inner, roots)) {
            st.error = inner.error;
            return nullptr;
        }
        if (name) {
            if (!name->is_string()) {
                st.fail(parentPath, "name: expected a string");
                return nullptr;
            }
            obj->setName(name->get<std::string>());
        }
        // Worked out after the rename, so messages about the instance show the name it has in this
        // document.
        path = childPath(parentPath, obj->name());
        Vec3 keepScale = obj->transform().localScale();
        if (!applyObjectHeader(keys, *obj, path, st)) return nullptr;
        if (!keys.scale) obj->transform().setLocalScale(keepScale);
        // Runs before the instance's own components and children are added, so overrides reach
        // only what the prefab itself contains.
        if (keys.overrides && !applyOverrides(*keys.overrides, *obj, path, st)) return nullptr;
    } else {
        if (!name || !name->is_string()) {
            st.fail(parentPath, "object without a \"name\"");
            return nullptr;
        }
        obj = std::make_shared<SceneObject>(name->get<std::string>());
        path = childPath(parentPath, obj->name());
        if (!applyObjectHeader(keys, *obj, path, st)) return nullptr;
    }
    // Shared by both branches: on a prefab instance these components and the children below come
    // in addition to the prefab's own.
    if (keys.components && !addComponents(*keys.components, *obj, path, st)) return nullptr;
    if (const nlohmann::json* children = keys.children) {
        if (!children->is_array()) {
            st.fail(path, "children: expected a list");
            return nullptr;
        }
        SceneBuild::reserveChildren(*obj, children->size());
        for (auto& cj : *children) {
            auto ch = buildObject(cj, path, st);
            if (!ch) return nullptr;
            SceneBuild::addChild(*obj, std::move(ch));
        }
    }
    return obj;
}

// Finds the object that a reference names, or null. "#door" looks up an id, "." is the object
// holding the field, "./Lock" searches below it, and "Door/Lock" or "/Door/Lock" starts at a root
// named Door.
SceneObject* resolveIn(const std::vector<std::shared_ptr<SceneObject>>& roots, const std::string& ref,
                       const std::unordered_map<std::string, SceneObject*>& ids, SceneObject* self) {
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
    // Roots may share a name. If two are called Door and only the second has a Lock, "Door/Lock"
    // moves past the first and finds it; a bare "Door" gives the first.
    for (auto& r : roots) {
        if (r->name() != rootName) continue;
        if (slash == std::string::npos) return r.get();
        if (auto* o = r->findChild(p.substr(slash + 1))) return o;
    }
    return nullptr;
}

// The second pass: sets each queued field and stops at the first that fails, leaving earlier ones
// set, so a failed tree has to be dropped. The document and the roots must still be alive.
bool resolveFields(BuildState& st, const std::vector<std::shared_ptr<SceneObject>>& roots) {
    // One context for all fields: only what a field reads changes from one to the next.
    ResolveContext ctx;
    ctx.file = st.file;
    SceneObject* self = nullptr;
    // Captures `self` by reference, so assigning it in the loop is enough to make relative
    // references start from each field's own object.
    ctx.resolveObject = [&](const std::string& ref) { return resolveIn(roots, ref, st.ids, self); };
    for (auto& pf : st.fields) {
        ctx.objectPath = *pf.objectPath;
        ctx.field = pf.field->name;
        ctx.self = self = pf.self;
        ctx.error.clear();
        if (!pf.field->set(*pf.component, *pf.value, ctx)) {
            st.error = st.file + ": object " + *pf.objectPath + ": " + pf.component->type()->name + "." +
                       pf.field->name + ": " + ctx.error;
            return false;
        }
    }
    // Both lists are emptied together, since the fields point into the paths.
    st.fields.clear();
    st.paths.clear();
    return true;
}

} // namespace

// Builds and resolves all the objects of a document, adding them to `roots` without activating
// them. After a false return `roots` may still hold objects built before the failure, so the
// caller must not use it.
bool SceneLoader::buildObjects(const nlohmann::json& doc, const std::string& file,
                               std::vector<std::shared_ptr<SceneObject>>& roots, std::string& error) {
    BuildState st;
    st.file = file;
    // These checks come before the doc["objects"] below, because that operator on a const document
    // requires the key to exist.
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
        // Waits until all roots are built, so the first object in the file can refer to the last.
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
    // Unsigned because std::isalnum is undefined for negative values, which bytes of non-ASCII
    // text can be as plain char.
    for (unsigned char c : name)
        if (!(std::isalnum(c) || c == ' ' || c == '_' || c == '-' || c == '/')) return false;
    return true;
}

std::string SceneLoader::scenePath(const std::string& name) { return Assets::path("scenes/" + name + ".json"); }

// An invalid name counts as a missing scene, and the disk is not touched for it.
bool SceneLoader::sceneExists(const std::string& name) {
    if (!validSceneName(name)) return false;
    return fs::exists(scenePath(name));
}

// The scene receives its roots only after the whole build has succeeded, so a failure returns null
// and no half-filled scene. Nothing is activated here.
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
    // Held for the whole call: pending fields point into the document, and the cache may drop its
    // own reference meanwhile.
    std::shared_ptr<const nlohmann::json> doc = parsedScene(path, error);
    if (!doc) return nullptr;
    return buildSceneFromJson(name, *doc, Assets::shownPath("scenes/" + name + ".json"), error);
}

// Scene files are read at every load, but parsed again only when their text changed: a level
// start loads the same large gameplay scene each time. The last few files parsed are kept, and a
// file may be parsed ahead on another thread (prefetch); a load of it waits for that parse.
namespace {

// The full text is kept beside the result because it is what tells whether the file has changed.
struct ParsedScene {
    std::string path, text;
    std::shared_ptr<const nlohmann::json> doc;
};

// Shared by loading threads and prefetch threads; `lock` guards both containers. `ahead` is
// declared last so that it is destroyed first: the last future from std::async waits for its
// thread, which still needs `lock` and `kept`.
struct ParseCache {
    static constexpr size_t kKept = 8; // the game's start-up prefetches five
    std::mutex lock;
    std::deque<ParsedScene> kept;                          // the most recent first
    std::map<std::string, std::shared_future<void>> ahead; // parses under way, by path

    void keep(ParsedScene p) {
        std::lock_guard g(lock);
        // An older parse of the same path goes first, so a changed file replaces its own entry.
        // With eight kept, one of them this path, seven remain and no other file is pushed out.
        std::erase_if(kept, [&](const ParsedScene& k) { return k.path == p.path; });
        if (kept.size() == kKept) kept.pop_back();
        kept.push_front(std::move(p));
    }
    // A hit needs the same path and the same text, and moves to the front so that it is dropped
    // last.
    std::shared_ptr<const nlohmann::json> find(const std::string& path, const std::string& text) {
        std::lock_guard g(lock);
        for (auto it = kept.begin(); it != kept.end(); ++it)
            if (it->path == path && it->text == text) {
                // Copied before the rotate, after which `it` refers to a different entry.
                auto doc = it->doc;
                // Moves just this entry to the front and keeps the order of the rest: A, B, C with
                // a hit on C becomes C, A, B.
                std::rotate(kept.begin(), it, it + 1);
                return doc;
            }
        return nullptr;
    }
    // Waits for a parse of `path` under way, if there is one.
    void settle(const std::string& path) {
        std::shared_future<void> f;
        {
            std::lock_guard g(lock);
            auto it = ahead.find(path);
            if (it == ahead.end()) return;
            f = it->second;
            // Removed so that a later prefetch of this path can start a new parse.
            ahead.erase(it);
        }
        // Waits with the lock released, because the parsing thread needs it in keep() to finish;
        // holding it here would deadlock.
        f.wait();
    }
};

ParseCache& parseCache() {
    static ParseCache c;
    return c;
}

} // namespace

// Returns the parsed document of a scene file, from the cache when the text matches. The result is
// shared and const: it outlives its cache entry, and no caller may change it for the others.
std::shared_ptr<const nlohmann::json> SceneLoader::parsedScene(const std::string& path, std::string& error) {
    auto& cache = parseCache();
    // Must come before the lookup, or a load that overtakes its prefetch would parse the same file
    // a second time.
    cache.settle(path);
    const JsonLimits limits;
    std::string text, why;
    // Read even when the path is cached, since only the text shows whether the kept parse still
    // holds.
    if (!readSmallFile(path, limits.maxBytes, text, why)) {
        error = path + ": " + why;
        return nullptr;
    }
    if (auto doc = cache.find(path, text)) return doc;
    auto doc = std::make_shared<nlohmann::json>();
    if (!parseJsonText(text, *doc, why, limits)) {
        error = path + ": " + why;
        return nullptr;
    }
    // Reached only after a good parse, so a broken file is never kept and a corrected one loads
    // the next time.
    cache.keep(ParsedScene{path, std::move(text), doc});
    return doc;
}

// Starts a parse on another thread and returns at once; an invalid name is ignored. The load that
// follows collects the result through settle() and find().
void SceneLoader::prefetch(const std::string& name) {
#ifndef __EMSCRIPTEN__ // the browser build runs on one thread
    if (!validSceneName(name)) return;
    std::string path = scenePath(name);
    auto& cache = parseCache();
    // Held from the checks to the insertion, so two calls for one path cannot both start a parse.
    std::lock_guard g(cache.lock);
    // The entry stays after its parse has ended, until a load settles it, so repeated calls before
    // that load do nothing.
    if (cache.ahead.count(path)) return;
    for (auto& k : cache.kept)
        if (k.path == path) return;
    // Only a good parse is kept; a file that fails is read again by its load, which reports why.
    cache.ahead[path] =
        std::async(std::launch::async, [path, &cache] {
            // Nothing reads an exception from this future, as settle() only waits, so errors end
            // here and the load meets them again on its own thread.
            try {
                const JsonLimits limits;
                std::string text, why;
                auto doc = std::make_shared<nlohmann::json>();
                if (readSmallFile(path, limits.maxBytes, text, why) && parseJsonText(text, *doc, why, limits))
                    cache.keep(ParsedScene{path, std::move(text), std::move(doc)});
            } catch (const std::exception&) {
                // out of memory: the load parses it again and says so
            }
        }).share();
#else
    (void)name;
#endif
}

// Hooks the loader into the engine: scenes are built by name through buildScene, and assets of
// kind "prefab" are read as JSON. Must run before a scene or prefab is asked for.
void SceneLoader::install(Engine& engine) {
    engine.setSceneBuilder([](const std::string& name, std::string& error) { return buildScene(name, error); });
    // Only parses the file; its objects are built anew for each instance, so a mistake in them
    // shows at the first use and not here.
    Assets::registerKind("prefab", [](const std::string& name, std::string& error) -> std::shared_ptr<Asset> {
        auto p = std::make_shared<Prefab>();
        p->file = Assets::shownPath("prefabs/" + name + ".json");
        if (!readJsonFile(Assets::path("prefabs/" + name + ".json"), p->doc, error)) return nullptr;
        return p;
    });
}

// Makes a live copy under `parent`, or as a root of the active scene when `parent` is null.
// Position and rotation are local and replace the prefab's own when given. On failure it logs and
// returns null. The returned pointer does not own the object; the parent or the scene does.
SceneObject* Prefab::instantiate(SceneObject* parent, std::optional<Vec3> position,
                                 std::optional<Quat> rotation) const {
    std::vector<std::shared_ptr<SceneObject>> roots;
    std::string error;
    // A document with a single entry that names this prefab, so an instance made at run time
    // follows the same path, limits and loop check as one written in a scene.
    nlohmann::json wrapper = {{"objects", nlohmann::json::array({{{"prefab", assetName}}})}};
    if (!SceneLoader::buildObjects(wrapper, file, roots, error)) {
        logError("prefab {} not instantiated: {}", assetName, error);
        return nullptr;
    }
    auto& eng = Engine::get();
    SceneObject* first = roots.front().get();
    for (auto& r : roots) {
        // Placement comes before attaching and activating, so that components wake up with the
        // object already where it belongs.
        if (position) r->transform().setLocalPosition(*position);
        if (rotation) r->transform().setLocalRotation(*rotation);
        if (parent) {
            SceneBuild::attachChild(*parent, r);
            // Below an inactive parent the instance is attached but not activated here.
            if (parent->activeInHierarchy()) SceneBuild::activate(*r);
        } else {
            eng.activeScene().addRoot(r);
            SceneBuild::activate(*r);
        }
    }
    return first;
}

} // namespace ws
