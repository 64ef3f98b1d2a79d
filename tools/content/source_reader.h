#pragma once
// Values read from a source entry, with the file and entry named in every error: the first error
// is kept, so a failing build reports where it first went wrong.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace ws::content {

// Every number in a level source is within this of zero.
constexpr double kMaxSourceNumber = 100000;

struct Reader {
    std::string where;
    std::string& error;

    bool fail(const std::string& msg);
    bool number(const nlohmann::json& j, const char* key, double& out,
                std::optional<double> def = std::nullopt);
    bool text(const nlohmann::json& j, const char* key, std::string& out,
              std::optional<std::string> def = std::nullopt);
    bool flag(const nlohmann::json& j, const char* key, bool& out, bool def);
    bool list(const nlohmann::json& j, const char* key, const nlohmann::json*& out, bool required);
    // A whole number 0 to `most`; left as it is when the key is missing.
    bool count(const nlohmann::json& j, const char* key, int& out, int most);
};

} // namespace ws::content
