/*
 * Holds a table of typed values under dotted keys and applies several sources to it in turn. load
 * empties the table, lets the defaults file create the entries and fix their types, then runs the
 * user file, the environment and the key=value strings over it; those later sources can replace a
 * value but not add a key. TOML values are converted by fromNode and plain text by fromText. Both
 * build a new Value aside and return an empty string on success or the reason on failure, so a
 * refused value leaves the old one in place. The getters share Impl::find, which checks that the
 * key exists and has a fitting type.
 */
#include "engine/settings/settings.h"

#include "engine/core/json_file.h"
#include "engine/log/log.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>

namespace ws {
namespace {

using Type = Settings::Type;

// One setting. type says which member holds the value: s, i, f, b or list; the others stay at
// their defaults. The converters copy type from the entry they replace, so an override cannot
// change it.
struct Value {
    Type type = Type::String;
    std::string s;
    long long i = 0;
    double f = 0.0;
    bool b = false;
    std::vector<std::string> list;
};

// "int" is the one name from toString(Type) that starts with a vowel; a new type named like that
// needs adding here.
const char* article(Type t) { return t == Type::Int ? "an" : "a"; }

// First half of a conversion error. The converters append what they found, giving for example:
// setting "x" expects an int, got a string.
std::string expects(const std::string& key, Type t) {
    return fmt::format("setting \"{}\" expects {} {}", key, article(t), toString(t));
}

const char* nodeTypeName(toml::node_type t) {
    switch (t) {
    case toml::node_type::table: return "a table";
    case toml::node_type::array: return "an array";
    case toml::node_type::string: return "a string";
    case toml::node_type::integer: return "an integer";
    case toml::node_type::floating_point: return "a float";
    case toml::node_type::boolean: return "a boolean";
    case toml::node_type::date: return "a date";
    case toml::node_type::time: return "a time";
    case toml::node_type::date_time: return "a date-time";
    case toml::node_type::none: break;
    }
    return "nothing";
}

// TOML and from_chars deliver 64-bit integers while getInt returns int. Both converters check
// here, so 2147483648 is refused instead of being cut down later.
bool fitsInt(long long v) {
    return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
}

// Leaves of a TOML document under their dotted keys, in file order (so errors read top to bottom);
// arrays are leaves.
void collectLeaves(const toml::table& table, const std::string& prefix,
                   std::vector<std::pair<std::string, const toml::node*>>& out) {
    for (auto&& [k, node] : table) {
        // Under [ads.admob] the entry app_id is reached with prefix "ads.admob" and becomes
        // "ads.admob.app_id"; at the root the prefix is empty and no dot is added.
        std::string key = prefix.empty() ? std::string(k.str()) : prefix + "." + std::string(k.str());
        if (const toml::table* sub = node.as_table())
            collectLeaves(*sub, key, out);
        else
            out.emplace_back(std::move(key), &node);
    }
}

// Calls leaf once for each non-table value. The collected pointers refer to nodes inside table, so
// the document must stay alive and unchanged until this returns.
void flatten(const toml::table& table, const std::function<void(const std::string&, const toml::node&)>& leaf) {
    std::vector<std::pair<std::string, const toml::node*>> leaves;
    collectLeaves(table, "", leaves);
    // toml++ iterates a table in key order, not in the order written, so the leaves are sorted by
    // line and then by column.
    std::stable_sort(leaves.begin(), leaves.end(), [](const auto& a, const auto& b) {
        const auto& pa = a.second->source().begin;
        const auto& pb = b.second->source().begin;
        return pa.line != pb.line ? pa.line < pb.line : pa.column < pb.column;
    });
    for (auto& [key, node] : leaves) leaf(key, *node);
}

// Accepts only arrays made up wholly of strings; an empty array gives an empty list. On false, out
// may hold the items before the offending one, so the caller must drop it.
bool stringList(const toml::array& array, std::vector<std::string>& out) {
    out.clear();
    for (const toml::node& n : array) {
        const auto* s = n.as_string();
        if (!s) return false;
        out.push_back(s->get());
    }
    return true;
}

// A value written in a TOML file, taken as the type the key already has. Returns the problem, or
// an empty string when it fits.
std::string fromNode(const std::string& key, const toml::node& node, Value& v) {
    // Filled aside while v still holds the old value. Every error path returns before the move at
    // the end, which is what keeps the previous setting intact.
    Value out;
    out.type = v.type;
    bool ok = false;
    switch (v.type) {
    case Type::String:
        if (const auto* s = node.as_string()) out.s = s->get(), ok = true;
        break;
    case Type::Int:
        if (const auto* n = node.as_integer()) {
            // Reported apart from a wrong type, because the node is an integer and "got an
            // integer" would explain nothing.
            if (!fitsInt(n->get()))
                return expects(key, v.type) + fmt::format(", got {} (out of range)", n->get());
            out.i = n->get(), ok = true;
        }
        break;
    // A whole number is accepted for a float key, so 1 is stored as 1.0. The reverse does not
    // hold: 1.0 for an int key is refused.
    case Type::Float:
        if (const auto* n = node.as_floating_point())
            out.f = n->get(), ok = true;
        else if (const auto* n = node.as_integer())
            out.f = double(n->get()), ok = true;
        break;
    case Type::Bool:
        if (const auto* n = node.as_boolean()) out.b = n->get(), ok = true;
        break;
    case Type::StringList:
        if (const auto* a = node.as_array()) {
            if (!stringList(*a, out.list)) return expects(key, v.type) + ", got an array holding other values";
            ok = true;
        }
        break;
    }
    if (!ok) return expects(key, v.type) + ", got " + nodeTypeName(node.type());
    v = std::move(out);
    return {};
}

// Returns a view into the caller's text, which must outlive it. The casts matter because isspace
// is undefined for negative char values, such as bytes of UTF-8 text.
std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// One TOML string at the front of `s`: basic ("..." with escapes) or literal ('...'), on one line.
bool takeTomlString(std::string_view& s, std::string& out) {
    out.clear();
    // The caller must have checked that s starts with a quote, since front() on an empty view is
    // undefined. On success s is left just after the closing quote; on failure both s and out are
    // left half processed.
    const char quote = s.front();
    s.remove_prefix(1);
    while (!s.empty()) {
        char c = s.front();
        s.remove_prefix(1);
        if (c == quote) return true;
        if (c == '\n' || c == '\r') return false;
        // Literal strings have no escapes, so a backslash between single quotes is copied as it
        // stands.
        if (c != '\\' || quote == '\'') {
            out.push_back(c);
            continue;
        }
        if (s.empty()) return false;
        char e = s.front();
        s.remove_prefix(1);
        switch (e) {
        case 'n': out.push_back('\n'); break;
        case 't': out.push_back('\t'); break;
        case 'r': out.push_back('\r'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case 'u':
        case 'U': {
            size_t n = e == 'u' ? 4 : 8;
            if (s.size() < n) return false;
            unsigned long cp = 0;
            auto [end, ec] = std::from_chars(s.data(), s.data() + n, cp, 16);
            // The end check refuses a non-hex character among the digits. Surrogates and values
            // above 0x10FFFF are not characters and have no valid UTF-8 form.
            if (ec != std::errc() || end != s.data() + n || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
                return false;
            s.remove_prefix(n);
            // UTF-8
            if (cp < 0x80) {
                out.push_back(char(cp));
            } else if (cp < 0x800) {
                out.push_back(char(0xC0 | (cp >> 6)));
                out.push_back(char(0x80 | (cp & 0x3F)));
            } else if (cp < 0x10000) {
                out.push_back(char(0xE0 | (cp >> 12)));
                out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
                out.push_back(char(0x80 | (cp & 0x3F)));
            } else {
                out.push_back(char(0xF0 | (cp >> 18)));
                out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
                out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
                out.push_back(char(0x80 | (cp & 0x3F)));
            }
            break;
        }
        default: return false;
        }
    }
    // The text ended before the closing quote.
    return false;
}

// ["a", 'b', ] as written in a TOML file, and nothing after the closing bracket.
bool parseStringArray(std::string_view t, std::vector<std::string>& out) {
    out.clear();
    // Skips spaces and tabs only; a line break is not skipped, so an array spread over lines is
    // refused.
    auto skip = [&] {
        while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    };
    t.remove_prefix(1); // '['
    skip();
    // Each pass reads one string and then needs a comma or the closing bracket. ["a",] passes,
    // because after the comma the loop sees the bracket and stops; ["a" "b"] and [,] fail.
    while (!t.empty() && t.front() != ']') {
        if (t.front() != '"' && t.front() != '\'') return false;
        std::string item;
        if (!takeTomlString(t, item)) return false;
        out.push_back(std::move(item));
        skip();
        if (!t.empty() && t.front() == ',') {
            t.remove_prefix(1);
            skip();
        } else if (t.empty() || t.front() != ']') {
            return false;
        }
    }
    // Reached with nothing left when the bracket was never closed, as in ["a", with its comma
    // last.
    if (t.empty()) return false;
    t.remove_prefix(1); // ']'
    skip();
    return t.empty();
}

// A value given as text (environment, --set, run time), taken as the key's type.
std::string fromText(const std::string& key, const std::string& text, Value& v) {
    Value out;
    out.type = v.type;
    // Reads v.type when called, which still works because v is not touched until the conversion
    // has succeeded.
    auto bad = [&] { return expects(key, v.type) + fmt::format(", got \"{}\"", text); };
    std::string_view t = trim(text);
    switch (v.type) {
    // Strings take the text untrimmed, so surrounding spaces are kept; the other types work on the
    // trimmed view t.
    case Type::String: out.s = text; break;
    case Type::Int: {
        // from_chars does not accept a leading plus sign, so it is removed first and "+5" reads as
        // 5.
        if (!t.empty() && t.front() == '+') t.remove_prefix(1);
        long long n = 0;
        auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
        // The end check refuses trailing text: "12px" parses as 12 but stops before the p. A
        // number too big for long long sets ec.
        if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !fitsInt(n)) return bad();
        out.i = n;
        break;
    }
    case Type::Float: {
        if (!t.empty() && t.front() == '+') t.remove_prefix(1);
        double d = 0.0;
        auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
        // from_chars also reads "inf" and "nan", which are refused here so that no text override
        // stores a non-finite number.
        if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !std::isfinite(d)) return bad();
        out.f = d;
        break;
    }
    case Type::Bool: {
        // Lowercased first, so "TRUE" and "True" work as well as "true" and "1"; other words such
        // as "yes" are refused.
        std::string l = lower(t);
        if (l == "true" || l == "1")
            out.b = true;
        else if (l == "false" || l == "0")
            out.b = false;
        else
            return bad();
        break;
    }
    case Type::StringList:
        if (!t.empty() && t.front() == '[') {
            // Written as a TOML array of strings, ["a", 'b']; read as that value alone, never as a
            // document (which would take extra lines and nested keys along).
            if (!parseStringArray(t, out.list)) return bad();
        } else {
            // Or as plain comma-separated names: a,b
            std::string_view rest = t;
            // With "a, b" the first pass takes "a" and leaves " b"; the second finds no comma,
            // takes "b" and stops. Empty text skips the loop and gives an empty list.
            while (!rest.empty()) {
                size_t comma = rest.find(',');
                std::string_view item = trim(rest.substr(0, comma));
                // Refuses an empty name between commas, as in "a,,b", or before the first one.
                if (item.empty()) return bad();
                out.list.emplace_back(item);
                if (comma == std::string_view::npos) break;
                rest.remove_prefix(comma + 1);
                // Without this check "a," would leave nothing to read and end the loop as if the
                // comma were not there.
                if (trim(rest).empty()) return bad();
            }
        }
        break;
    }
    v = std::move(out);
    return {};
}

// The TOML library recurses once per dotted key part and nesting level; a settings file needs a
// handful, so anything deeper is refused before the library sees it.
constexpr size_t kMaxSettingsFileBytes = 1u << 20;
constexpr int kMaxSettingsNesting = 16;

// Deepest dotted key or bracket nesting on any line, outside strings and comments.
int nestingOf(std::string_view text) {
    // Depth is open brackets plus dots in the current key. For [a.b.c] the bracket counts 1 and
    // the two dots raise it to 3. A dot inside a number counts too, so the result can be higher
    // than the real depth.
    int deepest = 0, brackets = 0, dots = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '#') {
            while (i < text.size() && text[i] != '\n') ++i;
            // The inner loop stops on the newline and the outer ++i steps over it, so the newline
            // branch below does not run for this line and the reset is done here.
            dots = 0;
        } else if (c == '"' || c == '\'') {
            // Three equal quotes open a multi-line string, which may contain newlines and single
            // quotes of its kind. An empty "" followed by something else is not mistaken for one.
            bool multi = text.substr(i, 3) == std::string(3, c);
            std::string_view close =
                multi ? std::string_view(c == '"' ? "\"\"\"" : "\'\'\'") : text.substr(i, 1);
            size_t j = i + close.size();
            // Looks for the closing quotes. In basic strings the character after a backslash is
            // skipped, so \" does not end the string; a one-line string left open ends at the
            // newline.
            while (j < text.size() && text.substr(j, close.size()) != close) {
                if (c == '"' && text[j] == '\\')
                    ++j;
                else if (!multi && text[j] == '\n')
                    break;
                ++j;
            }
            // Lands on the last character of the string, as the outer loop adds one. The min keeps
            // an unclosed string from running past the end.
            i = std::min(text.size(), j + close.size()) - 1;
        } else if (c == '.') {
            deepest = std::max(deepest, ++dots + brackets);
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++brackets + dots);
        } else if (c == ']' || c == '}') {
            // Kept at zero or above, so a stray closing bracket cannot hide the depth of what
            // follows.
            brackets = std::max(0, brackets - 1);
        } else if (c == '\n' || c == '=' || c == ',') {
            // A key ends here, so its dots no longer count; brackets stay open across lines.
            dots = 0;
        }
    }
    return deepest;
}

// Returns nullopt with the reason in problem; load puts the source's name in front. The nesting
// check must come before toml::parse, which is what it protects from deep recursion.
std::optional<toml::table> parseFile(const std::filesystem::path& path, std::string& problem) {
    std::string text;
    if (!readSmallFile(path.string(), kMaxSettingsFileBytes, text, problem)) return std::nullopt;
    if (nestingOf(text) > kMaxSettingsNesting) {
        problem = fmt::format("keys or values nested deeper than {} levels", kMaxSettingsNesting);
        return std::nullopt;
    }
    try {
        return toml::parse(text, path.string());
    } catch (const toml::parse_error& e) {
        problem = fmt::format("line {}, column {}: {}", e.source().begin.line, e.source().begin.column,
                              e.description());
        return std::nullopt;
    }
}

} // namespace

const char* toString(Settings::Type type) {
    switch (type) {
    case Type::String: return "string";
    case Type::Int: return "int";
    case Type::Float: return "float";
    case Type::Bool: return "bool";
    case Type::StringList: return "string list";
    }
    // Reached only by a value outside the enum.
    return "?";
}

// The map keeps keys sorted, which keys() relies on. Entries are created only by load from the
// defaults file.
struct Settings::Impl {
    std::map<std::string, Value> values;

    // Logs and returns null on an unknown key or a wrong type. When an int is read as a float the
    // returned Value still has type Int, so the caller must take i, not f. The pointer is valid
    // until the next load clears the map.
    const Value* find(const std::string& key, Type wanted) const {
        auto it = values.find(key);
        if (it == values.end()) {
            logError("Setting \"{}\" does not exist", key);
            return nullptr;
        }
        const Value& v = it->second;
        if (v.type != wanted && !(wanted == Type::Float && v.type == Type::Int)) {
            logError("Setting \"{}\" is {} {}, read as {} {}", key, article(v.type), toString(v.type),
                     article(wanted), toString(wanted));
            return nullptr;
        }
        return &v;
    }

    // Shared by the environment, --set and run-time overrides.
    std::string applyText(const std::string& key, const std::string& text) {
        auto it = values.find(key);
        if (it == values.end()) return fmt::format("unknown setting \"{}\"", key);
        return fromText(key, text, it->second);
    }
};

Settings& Settings::get() {
    static Settings settings;
    return settings;
}

Settings::Settings() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares that type.
Settings::~Settings() = default;

std::vector<std::string> Settings::load(const std::filesystem::path& defaultsToml,
                                        const std::optional<std::filesystem::path>& userFile,
                                        const std::vector<std::string>& setOverrides, bool readEnvironment) {
    std::vector<std::string> errors;
    auto& values = impl_->values;
    // Also drops earlier run-time overrides. If the defaults file then cannot be read the table
    // stays empty, so the user file and --set entries are reported as unknown.
    values.clear();

    std::string problem;
    const std::string defaultsSource = fmt::format("defaults file \"{}\"", defaultsToml.string());
    if (auto doc = parseFile(defaultsToml, problem)) {
        flatten(*doc, [&](const std::string& key, const toml::node& node) {
            Value v;
            // The way a default is written decides the type: 1 makes an int key, which later
            // refuses 1.5, while 1.0 makes a float key that accepts both.
            switch (node.type()) {
            case toml::node_type::string: v.type = Type::String; break;
            case toml::node_type::integer: v.type = Type::Int; break;
            case toml::node_type::floating_point: v.type = Type::Float; break;
            case toml::node_type::boolean: v.type = Type::Bool; break;
            case toml::node_type::array: v.type = Type::StringList; break;
            default:
                errors.push_back(fmt::format("{}: setting \"{}\" is {}, which settings cannot hold",
                                             defaultsSource, key, nodeTypeName(node.type())));
                return;
            }
            // The type fits by now, but an integer outside int or an array holding non-strings is
            // still refused, and then the key does not exist at all.
            std::string why = fromNode(key, node, v);
            if (!why.empty()) {
                errors.push_back(defaultsSource + ": " + why);
                return;
            }
            values.emplace(key, std::move(v));
        });
    } else {
        errors.push_back(defaultsSource + ": " + problem);
    }

    std::filesystem::path user;
    bool mustExist = false;
    if (userFile) {
        user = *userFile;
        // Only a non-empty path given by the caller has to exist; a missing default user file is
        // normal and passes silently.
        mustExist = !user.empty();
    } else {
        user = defaultUserFile();
    }
    std::error_code ec;
    // The overload with an error code does not throw; a path that cannot be examined counts as
    // absent.
    if (!user.empty() && (mustExist || std::filesystem::exists(user, ec))) {
        const std::string source = fmt::format("user file \"{}\"", user.string());
        if (!std::filesystem::exists(user, ec)) {
            errors.push_back(source + ": not found");
        } else if (auto doc = parseFile(user, problem)) {
            // All or nothing per key: a bad key leaves the default, the others still apply.
            flatten(*doc, [&](const std::string& key, const toml::node& node) {
                auto it = values.find(key);
                if (it == values.end()) {
                    errors.push_back(fmt::format("{}: unknown setting \"{}\"", source, key));
                    return;
                }
                // Converts straight into the stored entry, which is safe to do because fromNode
                // changes it only on success.
                std::string why = fromNode(key, node, it->second);
                if (!why.empty()) errors.push_back(source + ": " + why);
            });
        } else {
            errors.push_back(source + ": " + problem + "; none of its settings were applied");
        }
    }

    if (readEnvironment) {
        // Goes from known keys to variable names, so a variable that matches no key is not
        // noticed. A variable set to nothing still counts: it empties a string or list and is an
        // error for a number or bool.
        for (auto& [key, value] : values) {
            std::string name = environmentName(key);
            if (const char* text = std::getenv(name.c_str())) {
                std::string why = fromText(key, text, value);
                if (!why.empty()) errors.push_back(fmt::format("environment variable {}: {}", name, why));
            }
        }
    }

    for (const std::string& item : setOverrides) {
        const std::string source = fmt::format("--set \"{}\"", item);
        // Splits at the first equals sign, so the value may contain more: url=a=b sets url to
        // "a=b".
        size_t eq = item.find('=');
        if (eq == std::string::npos) {
            errors.push_back(source + ": expected key=value");
            continue;
        }
        // Only the key is trimmed here; whether spaces in the value matter depends on its type,
        // which fromText decides.
        std::string why =
            impl_->applyText(std::string(trim(std::string_view(item).substr(0, eq))), item.substr(eq + 1));
        if (!why.empty()) errors.push_back(source + ": " + why);
    }

    for (const std::string& e : errors) logError("Settings: {}", e);
    return errors;
}

bool Settings::set(const std::string& key, const std::string& value, std::string* error) {
    std::string why = impl_->applyText(key, value);
    if (why.empty()) return true;
    if (error)
        *error = why;
    else
        logError("Settings: {}", why);
    return false;
}

bool Settings::has(const std::string& key) const { return impl_->values.count(key) != 0; }

std::string Settings::getString(const std::string& key) const {
    const Value* v = impl_->find(key, Type::String);
    return v ? v->s : std::string();
}

int Settings::getInt(const std::string& key) const {
    const Value* v = impl_->find(key, Type::Int);
    // The cast loses nothing, as both converters have checked the range with fitsInt.
    return v ? int(v->i) : 0;
}

double Settings::getFloat(const std::string& key) const {
    const Value* v = impl_->find(key, Type::Float);
    if (!v) return 0.0;
    // An int entry keeps its number in i and has 0 in f, so the type is checked before choosing.
    return v->type == Type::Int ? double(v->i) : v->f;
}

bool Settings::getBool(const std::string& key) const {
    const Value* v = impl_->find(key, Type::Bool);
    return v && v->b;
}

std::vector<std::string> Settings::getStringList(const std::string& key) const {
    const Value* v = impl_->find(key, Type::StringList);
    return v ? v->list : std::vector<std::string>();
}

// Logs nothing for an unknown key, so it can be used to probe, unlike the typed getters.
std::optional<Settings::Type> Settings::typeOf(const std::string& key) const {
    auto it = impl_->values.find(key);
    if (it == impl_->values.end()) return std::nullopt;
    return it->second.type;
}

std::vector<std::string> Settings::keys() const {
    std::vector<std::string> out;
    out.reserve(impl_->values.size());
    for (auto& [key, value] : impl_->values) out.push_back(key);
    return out;
}

std::filesystem::path Settings::defaultUserFile() {
    // Relative XDG paths are invalid and ignored, as the base-directory rules say.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute())
        return std::filesystem::path(xdg) / "whistlestop" / "settings.toml";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::filesystem::path(home) / ".config" / "whistlestop" / "settings.toml";
    // With an empty path load skips the user file without an error.
    return {};
}

std::string Settings::environmentName(const std::string& key) {
    std::string name = "WHISTLESTOP_";
    for (char c : key)
        name.push_back(c == '.' || c == '-' ? '_' : char(std::toupper(static_cast<unsigned char>(c))));
    return name;
}

} // namespace ws
