/*
 * Reads typed values out of a JSON entry by key. The readers look for the key first, then check
 * the type and, for numbers, the range; on success they return true, otherwise they hand a message
 * to fail(), which writes it to the error string the Reader refers to.
 */
#include "tools/content/source_reader.h"

#include <fmt/format.h>

#include <cmath>

namespace ws::content {

// Returns false in every case, so a reader can report and leave in one statement.
bool Reader::fail(const std::string& msg) {
    if (error.empty()) error = where + ": " + msg;
    return false;
}

bool Reader::number(const nlohmann::json& j, const char* key, double& out, std::optional<double> def) {
    if (!j.contains(key)) {
        // A default is taken as given, without the range check below.
        if (def) return out = *def, true;
        return fail(std::string("missing \"") + key + "\"");
    }
    if (!j[key].is_number()) return fail(std::string("\"") + key + "\" must be a number");
    // `out` is set before the range check, so after a failure it can hold the refused number. The
    // negated comparison also refuses NaN.
    out = j[key].get<double>();
    // Sizes, places and counts beyond any level make the builder run away (a point at 1e7 once
    // grew to 17 GB); a level is a few thousand units across.
    if (!(std::abs(out) <= kMaxSourceNumber))
        return fail(fmt::format("\"{}\" is {}, beyond +-{:g}", key, j[key].dump(), kMaxSourceNumber));
    return true;
}

bool Reader::text(const nlohmann::json& j, const char* key, std::string& out, std::optional<std::string> def) {
    if (!j.contains(key)) {
        if (def) return out = *def, true;
        return fail(std::string("missing \"") + key + "\"");
    }
    if (!j[key].is_string()) return fail(std::string("\"") + key + "\" must be a string");
    out = j[key].get<std::string>();
    return true;
}

bool Reader::flag(const nlohmann::json& j, const char* key, bool& out, bool def) {
    if (!j.contains(key)) return out = def, true;
    if (!j[key].is_boolean()) return fail(std::string("\"") + key + "\" must be true or false");
    out = j[key].get<bool>();
    return true;
}

bool Reader::list(const nlohmann::json& j, const char* key, const nlohmann::json*& out, bool required) {
    // Static, so the pointer handed out for a missing key stays valid and a caller can loop over
    // it.
    static const nlohmann::json empty = nlohmann::json::array();
    if (!j.contains(key)) {
        out = &empty;
        return required ? fail(std::string("missing \"") + key + "\"") : true;
    }
    if (!j[key].is_array()) return fail(std::string("\"") + key + "\" must be a list");
    // Points into `j`, so it lasts only as long as that entry does.
    out = &j[key];
    return true;
}

bool Reader::count(const nlohmann::json& j, const char* key, int& out, int most) {
    if (!j.contains(key)) return true;
    if (!j[key].is_number_integer()) return fail(std::string("\"") + key + "\" is a whole number");
    // Compared as JSON numbers first, so 4294967297 is not taken for 1.
    if (j[key] < 0 || j[key] > most) return fail(fmt::format("\"{}\" is 0 to {}", key, most));
    out = j[key].get<int>();
    return true;
}

} // namespace ws::content
