#pragma once
// The persistent key-value store the screens hand their state over through. Reads and writes go to
// an in-memory map; save() writes what changed to an SQLite file in one transaction. Game code
// includes this header, so it names no database type.
#include <filesystem>
#include <memory>
#include <string>

namespace ws {

class PreferenceStore {
public:
    PreferenceStore();
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // Opens (or creates) the store file and loads it; missing folders are created. A file that is
    // not a readable store is renamed aside ("<file>.corrupt-YYYYmmdd-HHMMSS") and a fresh one is
    // started. Writes made while no file was open are kept and go to this file at the next save.
    // On failure the store stays usable in memory and false is returned.
    bool open(const std::filesystem::path& file);
    // Saves pending writes, closes the file and forgets the values (the store is empty again).
    void close();
    bool isOpen() const;

    // A key never written reads as zero. Reading a key with another type than it holds logs an
    // error and reads as zero too.
    int getInt(const std::string& key);
    float getFloat(const std::string& key);
    std::string getString(const std::string& key);

    // Visible to reads at once; persistent after the next save(). Writing a key with another type
    // than it holds logs an error and replaces the value and its type.
    void setInt(const std::string& key, int v);
    void setFloat(const std::string& key, float v);
    void setString(const std::string& key, const std::string& v);

    // Writes every pending write in one transaction; once it returns they survive the process being
    // killed (and a power loss). A failed save is logged and the writes stay pending for the next.
    void save();

    enum class Type { None, Int, Float, String };
    Type typeOf(const std::string& key);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

const char* toString(PreferenceStore::Type type);

// The one store the running game uses (owned by the engine; tests may install their own).
PreferenceStore& prefs();
// nullptr restores the in-memory fallback store, emptied.
void setPrefs(PreferenceStore* store);

// The store has no component types; this registers the scenario commands for settings and
// preferences.
void registerPrefsTypes();

} // namespace ws
