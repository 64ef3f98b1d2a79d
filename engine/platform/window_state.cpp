/*
 * Turns the remembered window state into a small JSON object and back; the reader checks syntax,
 * types and range in turn, and the first failed check sets `why`.
 */
#include "engine/platform/window_state.h"

#include "engine/platform/platform_services.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace ws {

bool readRememberedWindow(const std::filesystem::path& file, RememberedWindow& out, std::string& why) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        why = "cannot be read";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    if (text.str().size() > 4096) {
        why = "too long";
        return false;
    }
    // With exceptions off, malformed text gives a discarded value, so bad JSON ends in a false
    // return, not a throw.
    nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        why = "not a JSON object";
        return false;
    }
    auto w = j.find("width"), h = j.find("height"), f = j.find("fullscreen");
    if (w == j.end() || h == j.end() || !w->is_number_integer() || !h->is_number_integer()) {
        why = "no whole-number width and height";
        return false;
    }
    // Taken wide so the range test comes before the narrowing to int: 4294967297 is refused here
    // instead of becoming 1.
    const long long width = w->get<long long>(), height = h->get<long long>();
    if (width < 1 || height < 1 || width > 100000 || height > 100000) {
        why = "the size is out of range";
        return false;
    }
    if (f != j.end() && !f->is_boolean()) {
        why = "fullscreen is not true or false";
        return false;
    }
    // `out` is written only after the last check; a missing "fullscreen" reads as false.
    out.width = int(width);
    out.height = int(height);
    out.fullscreen = f != j.end() && f->get<bool>();
    return true;
}

bool writeRememberedWindow(const std::filesystem::path& file, const RememberedWindow& state, std::string& why) {
    nlohmann::json j = {{"width", state.width}, {"height", state.height}, {"fullscreen", state.fullscreen}};
    return DataFolder::writeWhole(file, j.dump(2) + "\n", why);
}

} // namespace ws
