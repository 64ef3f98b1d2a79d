#pragma once
// The text of a generated document as committed, so regenerating an unchanged source changes no
// byte.
#include <nlohmann/json.hpp>

#include <string>

namespace ws::content {

// Keys in written order, two-space indent, numbers rounded to 1/1000, arrays of plain values on
// one line, and anything that fits in 110 columns on one line.
std::string documentText(const nlohmann::ordered_json& doc);

} // namespace ws::content
