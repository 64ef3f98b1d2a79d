/*
 * Maps 32 layer indices to names and back through one process-wide table that starts with five
 * preset names. Loading the JSON file overwrites single slots through setName(), so slots it
 * leaves out keep their names.
 */
#include "engine/core/layers.h"

#include "engine/core/json_file.h"
#include "engine/core/registry.h"
#include "engine/log/log.h"

#include <filesystem>

namespace ws {

std::array<std::string, 32>& Layers::names() {
    static std::array<std::string, 32> n = [] {
        std::array<std::string, 32> a;
        a[0] = "Default";
        a[1] = "TransparentFX";
        a[2] = "Ignore Raycast";
        a[4] = "Water";
        a[5] = "UI";
        return a;
    }();
    return n;
}

int Layers::nameToLayer(const std::string& name) {
    // Unnamed slots hold empty strings, so without this test an empty name would match slot 3.
    if (name.empty()) return -1;
    auto& n = names();
    for (int i = 0; i < 32; ++i)
        if (n[size_t(i)] == name) return i;
    return -1;
}

// The reference points into the table, so a later setName() on that slot changes the text it
// shows.
const std::string& Layers::layerToName(int layer) {
    static const std::string none;
    if (layer < 0 || layer >= 32) return none;
    return names()[size_t(layer)];
}

void Layers::setName(int layer, const std::string& name) {
    if (layer >= 0 && layer < 32) names()[size_t(layer)] = name;
}

unsigned Layers::mask(std::initializer_list<const char*> list) {
    unsigned m = 0;
    // Unknown names add no bit; with the presets, {"Water", "UI"} gives 16 | 32 = 48.
    for (const char* n : list)
        if (int l = nameToLayer(n); l >= 0) m |= 1u << l;
    return m;
}

void Layers::loadFromAssets() {
    std::error_code ec;
    if (!std::filesystem::exists(Assets::path("layers.json"), ec)) return;
    nlohmann::json j;
    std::string error;
    if (!readJsonFile(Assets::path("layers.json"), j, error)) {
        logError("{}", error);
        return;
    }
    if (!j.is_object()) {
        logError("assets/layers.json: expected an object of layer index to name");
        return;
    }
    for (auto& [k, v] : j.items()) {
        int idx = -1;
        // These tests keep std::stoi from throwing: "07" reads as 7, while "-1" and "100" leave
        // idx at -1.
        if (!k.empty() && k.size() <= 2 && k.find_first_not_of("0123456789") == std::string::npos)
            idx = std::stoi(k);
        if (idx < 0 || idx >= 32 || !v.is_string()) {
            logError("assets/layers.json: bad entry \"{}\"", k);
            continue;
        }
        setName(idx, v.get<std::string>());
    }
}

} // namespace ws
