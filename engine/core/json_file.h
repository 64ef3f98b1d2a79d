#pragma once
// Reading JSON data from outside the program (scenes, prefabs, materials, clips, level sources,
// downloaded catalogues). Every document goes through these limits before any reader sees it, so a
// damaged or hostile file is refused with one message instead of exhausting the stack or memory.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ws {

struct JsonLimits {
    std::size_t maxBytes = 16u << 20;  // whole document
    int maxDepth = 64;                 // nested objects and arrays
    std::size_t maxString = 64u << 10; // bytes of one string or key
    std::size_t maxElements = 100000;  // members of one object or elements of one array
};

// Parses a document held in memory. On failure `error` says what is wrong (no file name).
bool parseJsonText(std::string_view text, nlohmann::json& out, std::string& error,
                   const JsonLimits& limits = {});

// Reads a JSON document from a regular file. On error names the file: "<path>: file not found",
// "<path>: not a regular file", "<path>: larger than N bytes", "<path>: malformed JSON: ...".
bool readJsonFile(const std::string& path, nlohmann::json& out, std::string& error,
                  const JsonLimits& limits = {});
// The same, naming the file in errors as `shownAs` (an asset's path inside the assets folder).
bool readJsonFile(const std::string& path, const std::string& shownAs, nlohmann::json& out, std::string& error,
                  const JsonLimits& limits = {});

// Parses these files ahead on other threads, for a caller that knows what will be read soon (the
// game at start-up: its prefabs, models and materials). A later readJsonFile of one of them with
// the default limits takes the parse made ahead, once, when the file still holds the text that was
// parsed (it is read again to compare); otherwise, and after a failed parse ahead, it reads and
// parses as always and reports as always. A read that comes while its file is being parsed waits
// for that parse; one that comes before a worker reached the file parses it itself. Paths are
// compared as given: pass them as the readers will (Assets::path).
// The browser build runs on one thread and ignores this.
void prefetchJsonFiles(const std::vector<std::string>& paths, int threads = 2);
// Waits until every parse ahead asked for so far is over (their results stay to be taken).
void settleJsonPrefetch();

// Reads a whole regular file of at most maxBytes; a folder, a device or a larger file is refused.
// `error` says why, without the path.
bool readSmallFile(const std::string& path, std::size_t maxBytes, std::string& text, std::string& error);

// A member of a data file's object that is present but of the wrong type. Readers let it rise to
// their loader, which names the file in front of it.
struct JsonFieldError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Optional members of an object: the fallback when absent, else the value, which must have the
// type asked for (a float must be finite and fit a float). Throws JsonFieldError naming the key.
std::string jsonMember(const nlohmann::json& obj, const char* key, const std::string& fallback);
float jsonMember(const nlohmann::json& obj, const char* key, float fallback);
// A list member: empty when absent.
const nlohmann::json& jsonList(const nlohmann::json& obj, const char* key);
// A number as a float: finite and within the float range, else JsonFieldError.
float jsonFloat(const nlohmann::json& v, const char* what);

} // namespace ws
