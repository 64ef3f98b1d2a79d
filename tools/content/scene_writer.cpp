/*
 * Turns a JSON document into text with a recursive writer that decides line breaks value by value.
 * writeText() first renders a value on one line with writeInline(); if that fits it is kept,
 * otherwise the object or list is opened over several lines and its members go through the same
 * test. Numbers from both paths end in writeNumber(), so they look alike.
 */
#include "tools/content/scene_writer.h"

#include "tools/content/scene_parts.h"

#include <fmt/format.h>

#include <cmath>

namespace ws::content {

namespace {

void writeNumber(std::string& out, const Json& v) {
    // Integers skip round3(), so large ones keep all their digits.
    if (v.is_number_integer() || v.is_number_unsigned()) {
        out += v.dump();
        return;
    }
    double d = round3(v.get<double>());
    // A whole double is written without a fraction, 2.0 as 2; the 1e15 limit keeps the cast within
    // the range of long long.
    if (d == std::floor(d) && std::abs(d) < 1e15)
        out += fmt::format("{}", static_cast<long long>(d));
    else
        out += fmt::format("{}", d);
}

// One line, the way the multi-line form would write it without the breaks.
void writeInline(std::string& out, const Json& v) {
    if (v.is_object()) {
        out += "{";
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!first) out += ", ";
            first = false;
            out += Json(it.key()).dump() + ": ";
            writeInline(out, it.value());
        }
        out += "}";
    } else if (v.is_array()) {
        out += "[";
        for (size_t i = 0; i < v.size(); ++i) {
            if (i) out += ", ";
            writeInline(out, v[i]);
        }
        out += "]";
    } else if (v.is_number()) {
        writeNumber(out, v);
    } else {
        out += v.dump();
    }
}

bool isFlat(const Json& a) {
    for (auto& e : a)
        if (e.is_array() || e.is_object()) return false;
    return true;
}

// Values that fit a line are written on one; lists of plain values always are.
void writeText(std::string& out, const Json& v, int indent, size_t column) {
    constexpr size_t kWidth = 110;
    std::string one;
    writeInline(one, v);
    // `column` is where the value starts: under a top-level key "name" that is 10, so up to 100
    // characters still fit. A comma that follows is not counted.
    if (!(v.is_object() || v.is_array()) || v.empty() || column + one.size() <= kWidth ||
        (v.is_array() && isFlat(v))) {
        out += one;
        return;
    }
    std::string pad(size_t(indent), ' ');
    if (v.is_object()) {
        out += "{\n";
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!first) out += ",\n";
            first = false;
            std::string key = pad + "  " + Json(it.key()).dump() + ": ";
            out += key;
            writeText(out, it.value(), indent + 2, key.size());
        }
        out += "\n" + pad + "}";
    } else {
        out += "[\n";
        for (size_t i = 0; i < v.size(); ++i) {
            if (i) out += ",\n";
            out += pad + "  ";
            writeText(out, v[i], indent + 2, size_t(indent) + 2);
        }
        out += "\n" + pad + "]";
    }
}

} // namespace

std::string documentText(const nlohmann::ordered_json& doc) {
    std::string out;
    writeText(out, doc, 0, 0);
    out += "\n";
    return out;
}

} // namespace ws::content
