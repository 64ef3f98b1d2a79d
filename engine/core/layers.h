#pragma once
#include <array>
#include <string>

namespace ws {

// The 32 named layers. Names come from assets/layers.json when present; the first few are fixed.
class Layers {
public:
    static int nameToLayer(const std::string& name); // -1 when no layer has that name
    static const std::string& layerToName(int layer);
    static void setName(int layer, const std::string& name);
    static unsigned mask(std::initializer_list<const char*> names);
    static void loadFromAssets();

private:
    static std::array<std::string, 32>& names();
};

} // namespace ws
