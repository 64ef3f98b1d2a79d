#pragma once
// Deployment settings: ad identifiers, store links, catalogue and privacy URLs, simulated ad fill,
// the device's package list. The defaults file is the schema: a key exists only if it has a default
// there, and its default fixes its type. Later sources override earlier ones:
//   defaults file < user file < WHISTLESTOP_<KEY> environment variables < --set key=value.
// A bad override (unknown key, wrong type, unreadable file) is reported and skipped; the previous
// value stays, so the game always starts on something sane.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ws {

class Settings {
public:
    enum class Type { String, Int, Float, Bool, StringList };

    static Settings& get(); // process-wide

    Settings();
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // Starts over from the defaults file, then applies the overrides. userFile: nullopt reads
    // defaultUserFile() if it exists; an empty path reads none; any other path must exist.
    // Returns one line per problem, each naming its source, key and expected type; each is also
    // logged as an error. Lines about --set strings begin with "--set ", so a caller can refuse to
    // start on a bad command line while shrugging off a stale user file.
    std::vector<std::string> load(const std::filesystem::path& defaultsToml,
                                  const std::optional<std::filesystem::path>& userFile,
                                  const std::vector<std::string>& setOverrides, bool readEnvironment = true);

    // Overrides one setting at run time (e.g. a scenario's `set`), parsing value as the key's type.
    // On failure the value is unchanged and the reason goes to *error (or to the log without one).
    bool set(const std::string& key, const std::string& value, std::string* error = nullptr);

    bool has(const std::string& key) const;
    // Reading an unknown key, or a key as another type than it has, logs an error and reads as
    // zero/empty. An int setting may be read as a float.
    std::string getString(const std::string& key) const;
    int getInt(const std::string& key) const;
    double getFloat(const std::string& key) const;
    bool getBool(const std::string& key) const;
    std::vector<std::string> getStringList(const std::string& key) const;
    std::optional<Type> typeOf(const std::string& key) const;
    std::vector<std::string> keys() const; // sorted

    // $XDG_CONFIG_HOME/whistlestop/settings.toml, else ~/.config/whistlestop/settings.toml; empty
    // when neither can be formed.
    static std::filesystem::path defaultUserFile();
    // "ads.admob.app_id" -> "WHISTLESTOP_ADS_ADMOB_APP_ID"
    static std::string environmentName(const std::string& key);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

const char* toString(Settings::Type type);

} // namespace ws
