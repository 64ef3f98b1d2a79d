#pragma once
// Scenes and prefabs from JSON files under assets/scenes and assets/prefabs.
//
// A file holds { "objects": [ object, ... ] }. An object:
//   { "name": "GameController", "id": "gc", "tag": "Untagged", "layer": "Default" | 0,
//     "active": true, "position": [x,y,z], "rotation": [x,y,z] degrees | [x,y,z,w],
//     "scale": [x,y,z], "components": [ { "type": "GameController", "enabled": true,
//     "<field>": value, ... } ], "children": [ object, ... ] }
// or a prefab instance: { "prefab": "Coach", "name": ..., "position": ..., "active": ...,
//   "overrides": { "child/path": { "<Type>": { "<field>": value } } }, "children": [...] }.
// References: "/Root/Child" (path from a root of the same file), "#id", "." (own object).
#include "engine/core/engine.h"
#include "engine/core/json_file.h"
#include "engine/core/registry.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>

namespace ws {

class Prefab : public Asset {
public:
    static const char* assetKind() { return "prefab"; }
    nlohmann::json doc;
    std::string file;
    // Creates the prefab's objects under `parent` (or as roots of the active scene) and activates
    // them. Returns the first root, or nullptr after logging the error.
    SceneObject* instantiate(SceneObject* parent = nullptr, std::optional<Vec3> position = std::nullopt,
                             std::optional<Quat> rotation = std::nullopt) const;
};

class SceneLoader {
public:
    // Installs the scene builder and the prefab asset kind into the engine.
    static void install(Engine& engine);

    static std::unique_ptr<Scene> buildScene(const std::string& name, std::string& error);
    // The parsed document of a scene file as it reads now (the last few parsed are kept and
    // reused while their text is unchanged); null with the error naming the file.
    static std::shared_ptr<const nlohmann::json> parsedScene(const std::string& path, std::string& error);
    // Parses a scene's file on another thread, so that its first load finds it parsed (or waits
    // only for the rest of the parse). Nothing is logged: a file that does not parse is reported
    // by its load. Does nothing in the browser build.
    static void prefetch(const std::string& name);
    static std::unique_ptr<Scene> buildSceneFromJson(const std::string& name, const nlohmann::json& doc,
                                                     const std::string& file, std::string& error);
    // Builds the objects of a document without attaching them anywhere (nothing activated).
    static bool buildObjects(const nlohmann::json& doc, const std::string& file,
                             std::vector<std::shared_ptr<SceneObject>>& roots, std::string& error);
    static bool sceneExists(const std::string& name);
    static bool validSceneName(const std::string& name);
    static std::string scenePath(const std::string& name);
};

} // namespace ws
