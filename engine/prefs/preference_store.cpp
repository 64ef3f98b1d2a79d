#include "engine/prefs/preference_store.h"

#include "engine/log/log.h"

#include <sqlite3.h>

#include <bit>
#include <cstdint>
#include <ctime>
#include <limits>
#include <string_view>
#include <system_error>
#include <unordered_map>

namespace ws {
namespace {

using Type = PreferenceStore::Type;

struct Entry {
    Type type = Type::None;
    int i = 0;
    float f = 0.0f;
    std::string s;
    bool dirty = false; // written since the last successful save
};

// One row per key; `value` has no declared type so SQLite keeps each value in the form it was bound.
constexpr const char* kSchema = "CREATE TABLE IF NOT EXISTS prefs ("
                                " key TEXT PRIMARY KEY NOT NULL,"
                                " type TEXT NOT NULL CHECK (type IN ('int', 'float', 'string')),"
                                " value)";
constexpr const char* kUpsert =
    "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3)"
    " ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value";
constexpr const char* kSelectAll = "SELECT key, type, value FROM prefs";

struct StatementDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

struct DatabaseDeleter {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); } // v2: statements may outlive it briefly
};
using Database = std::unique_ptr<sqlite3, DatabaseDeleter>;

enum class OpenResult { Ok, Unreadable, Failed };

bool isCorruption(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
    return buf;
}

std::filesystem::path withSuffix(const std::filesystem::path& p, std::string_view suffix) {
    std::filesystem::path out = p;
    out += std::string(suffix);
    return out;
}

// Renames an unreadable store out of the way so the player's file is kept for inspection. Its WAL
// goes along (a stale WAL must never be replayed into the fresh file); the shared-memory index is
// derived data and is dropped.
bool moveAside(const std::filesystem::path& file, std::filesystem::path& aside, std::string& why) {
    std::error_code ec;
    std::string base = ".corrupt-" + timestamp();
    aside = withSuffix(file, base);
    for (int n = 2; std::filesystem::exists(aside, ec) && n < 1000; ++n)
        aside = withSuffix(file, base + "-" + std::to_string(n));
    std::filesystem::rename(file, aside, ec);
    if (ec) {
        why = ec.message();
        return false;
    }
    for (const char* companion : {"-wal", "-journal"}) {
        auto from = withSuffix(file, companion);
        if (std::filesystem::exists(from, ec))
            std::filesystem::rename(from, withSuffix(aside, companion), ec);
    }
    std::filesystem::remove(withSuffix(file, "-shm"), ec);
    return true;
}

const char* columnType(Type t) {
    switch (t) {
    case Type::Int:
        return "int";
    case Type::Float:
        return "float";
    case Type::String:
        return "string";
    case Type::None:
        break;
    }
    return "none";
}

} // namespace

const char* toString(PreferenceStore::Type type) {
    return columnType(type);
}

struct PreferenceStore::Impl {
    std::unordered_map<std::string, Entry> values;
    Database db;
    Statement upsert;
    std::filesystem::path file;

    OpenResult openDatabase(const std::filesystem::path& path, std::string& why);
    bool exec(const char* sql, std::string& why, int* rcOut = nullptr);
    void loadRows(sqlite3_stmt* select);
    bool writeDirty(std::string& why);

    Entry* find(const std::string& key, Type wanted) {
        auto it = values.find(key);
        if (it == values.end()) return nullptr;
        if (it->second.type != wanted) {
            logError("Preference \"{}\" holds {}, read as {}", key, columnType(it->second.type),
                     columnType(wanted));
            return nullptr;
        }
        return &it->second;
    }

    Entry& prepareWrite(const std::string& key, Type type) {
        Entry& e = values[key];
        if (e.type != Type::None && e.type != type) {
            logError("Preference \"{}\" holds {}, written as {}: replacing it", key, columnType(e.type),
                     columnType(type));
            e = Entry{};
        }
        return e;
    }
};

bool PreferenceStore::Impl::exec(const char* sql, std::string& why, int* rcOut) {
    char* message = nullptr;
    int rc = sqlite3_exec(db.get(), sql, nullptr, nullptr, &message);
    if (rcOut) *rcOut = rc;
    if (rc == SQLITE_OK) return true;
    why = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    return false;
}

OpenResult PreferenceStore::Impl::openDatabase(const std::filesystem::path& path, std::string& why) {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    db.reset(raw);
    if (rc != SQLITE_OK) {
        why = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
        db.reset();
        return isCorruption(rc) ? OpenResult::Unreadable : OpenResult::Failed;
    }
    sqlite3_extended_result_codes(db.get(), 1);
    // Another copy of the game holding the file briefly should not fail the open.
    sqlite3_busy_timeout(db.get(), 1000);

    auto fail = [&](int code) {
        db.reset();
        return isCorruption(code) ? OpenResult::Unreadable : OpenResult::Failed;
    };

    // Only reads until the file is known to be ours, so a file moved aside is kept exactly as it was.
    // The first read happens here: a file that is not a database fails at this point, and a truncated
    // or damaged one that passes the header check fails the page check.
    {
        sqlite3_stmt* rawCheck = nullptr;
        rc = sqlite3_prepare_v2(db.get(), "PRAGMA quick_check", -1, &rawCheck, nullptr);
        Statement check(rawCheck);
        if (rc != SQLITE_OK) {
            why = sqlite3_errmsg(db.get());
            return fail(rc);
        }
        std::string verdict;
        while ((rc = sqlite3_step(check.get())) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(check.get(), 0);
            if (!verdict.empty()) verdict += "; ";
            verdict += text ? reinterpret_cast<const char*>(text) : "";
        }
        if (rc != SQLITE_DONE) {
            why = sqlite3_errmsg(db.get());
            return fail(rc);
        }
        if (verdict != "ok") {
            why = "integrity check: " + verdict;
            db.reset();
            return OpenResult::Unreadable;
        }
    }

    // A table of that name but another shape: not a store this game can use.
    {
        sqlite3_stmt* rawInfo = nullptr;
        rc = sqlite3_prepare_v2(db.get(), "SELECT name FROM pragma_table_info('prefs')", -1, &rawInfo,
                                nullptr);
        Statement info(rawInfo);
        if (rc != SQLITE_OK) {
            why = sqlite3_errmsg(db.get());
            return fail(rc);
        }
        std::string columns;
        while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(info.get(), 0);
            columns += std::string(text ? reinterpret_cast<const char*>(text) : "") + ",";
        }
        if (rc != SQLITE_DONE) {
            why = sqlite3_errmsg(db.get());
            return fail(rc);
        }
        if (!columns.empty() && columns != "key,type,value,") {
            why = "its prefs table has the columns " + columns.substr(0, columns.size() - 1);
            db.reset();
            return OpenResult::Unreadable;
        }
    }

    // FULL makes every committed save reach the disk before save() returns, WAL or not.
    if (!exec("PRAGMA journal_mode = WAL", why, &rc)) return fail(rc);
    if (!exec("PRAGMA synchronous = FULL", why, &rc)) return fail(rc);
    if (!exec(kSchema, why, &rc)) return fail(rc);

    sqlite3_stmt* rawSelect = nullptr;
    rc = sqlite3_prepare_v2(db.get(), kSelectAll, -1, &rawSelect, nullptr);
    Statement select(rawSelect);
    sqlite3_stmt* rawUpsert = nullptr;
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db.get(), kUpsert, -1, &rawUpsert, nullptr);
    upsert.reset(rawUpsert);
    if (rc != SQLITE_OK) {
        why = sqlite3_errmsg(db.get());
        upsert.reset();
        return fail(rc);
    }
    loadRows(select.get());
    return OpenResult::Ok;
}

void PreferenceStore::Impl::loadRows(sqlite3_stmt* select) {
    int rc;
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        const char* keyText = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
        std::string key(keyText ? keyText : "", size_t(sqlite3_column_bytes(select, 0)));
        const char* typeText = reinterpret_cast<const char*>(sqlite3_column_text(select, 1));
        std::string_view type = typeText ? typeText : "";
        // Writes made before the file was opened are newer than the file.
        if (values.count(key)) continue;
        Entry e;
        if (type == "int") {
            sqlite3_int64 v = sqlite3_column_int64(select, 2);
            if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
                logError("Preference \"{}\" in \"{}\" holds {}, outside the int range: skipped", key,
                         file.string(), v);
                continue;
            }
            e.type = Type::Int;
            e.i = int(v);
        } else if (type == "float") {
            e.type = Type::Float;
            // SQLite stores NaN as NULL.
            e.f = sqlite3_column_type(select, 2) == SQLITE_NULL ? std::numeric_limits<float>::quiet_NaN()
                                                                : float(sqlite3_column_double(select, 2));
        } else if (type == "string") {
            e.type = Type::String;
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 2));
            e.s.assign(text ? text : "", size_t(sqlite3_column_bytes(select, 2)));
        } else {
            continue; // the CHECK constraint keeps other types out
        }
        values.emplace(std::move(key), std::move(e));
    }
    if (rc != SQLITE_DONE)
        logError("Preference store \"{}\": reading failed: {}", file.string(), sqlite3_errmsg(db.get()));
}

bool PreferenceStore::Impl::writeDirty(std::string& why) {
    if (!exec("BEGIN IMMEDIATE", why)) return false;
    sqlite3_stmt* st = upsert.get();
    for (auto& [key, e] : values) {
        if (!e.dirty) continue;
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        sqlite3_bind_text(st, 1, key.data(), int(key.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 2, columnType(e.type), -1, SQLITE_STATIC);
        switch (e.type) {
        case Type::Int:
            sqlite3_bind_int64(st, 3, e.i);
            break;
        case Type::Float:
            sqlite3_bind_double(st, 3, double(e.f));
            break;
        case Type::String:
            sqlite3_bind_text(st, 3, e.s.data(), int(e.s.size()), SQLITE_STATIC);
            break;
        case Type::None:
            continue;
        }
        if (sqlite3_step(st) != SQLITE_DONE) {
            why = sqlite3_errmsg(db.get());
            sqlite3_reset(st);
            std::string ignored;
            exec("ROLLBACK", ignored);
            return false;
        }
    }
    sqlite3_reset(st);
    if (!exec("COMMIT", why)) {
        std::string ignored;
        exec("ROLLBACK", ignored);
        return false;
    }
    return true;
}

PreferenceStore::PreferenceStore() : impl_(std::make_unique<Impl>()) {}

PreferenceStore::~PreferenceStore() {
    close();
}

bool PreferenceStore::open(const std::filesystem::path& file) {
    if (isOpen()) close();
    Impl& m = *impl_;
    m.file = file;

    std::error_code ec;
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), ec);
        if (ec) {
            logError("Preference store \"{}\": cannot create its folder: {}", file.string(), ec.message());
            return false;
        }
    }

    std::string why;
    OpenResult result = m.openDatabase(file, why);
    if (result == OpenResult::Unreadable) {
        std::filesystem::path aside;
        std::string moveWhy;
        if (!moveAside(file, aside, moveWhy)) {
            logError("Preference store \"{}\" is unreadable ({}) and could not be moved aside: {}",
                     file.string(), why, moveWhy);
            return false;
        }
        logError("Preference store \"{}\" is unreadable ({}): moved to \"{}\", starting a fresh one",
                 file.string(), why, aside.string());
        result = m.openDatabase(file, why);
    }
    if (result != OpenResult::Ok) {
        logError("Preference store \"{}\" could not be opened: {}; keeping preferences in memory only",
                 file.string(), why);
        return false;
    }
    return true;
}

void PreferenceStore::close() {
    Impl& m = *impl_;
    if (m.db) save();
    m.upsert.reset();
    m.db.reset();
    m.values.clear();
}

bool PreferenceStore::isOpen() const {
    return impl_->db != nullptr;
}

int PreferenceStore::getInt(const std::string& key) {
    const Entry* e = impl_->find(key, Type::Int);
    return e ? e->i : 0;
}

float PreferenceStore::getFloat(const std::string& key) {
    const Entry* e = impl_->find(key, Type::Float);
    return e ? e->f : 0.0f;
}

std::string PreferenceStore::getString(const std::string& key) {
    const Entry* e = impl_->find(key, Type::String);
    return e ? e->s : std::string();
}

void PreferenceStore::setInt(const std::string& key, int v) {
    Entry& e = impl_->prepareWrite(key, Type::Int);
    if (e.type == Type::Int && e.i == v) return;
    e.type = Type::Int;
    e.i = v;
    e.dirty = true;
}

void PreferenceStore::setFloat(const std::string& key, float v) {
    Entry& e = impl_->prepareWrite(key, Type::Float);
    // Bitwise, so -0.0 over 0.0 and NaN writes are not taken for "unchanged".
    if (e.type == Type::Float && std::bit_cast<std::uint32_t>(e.f) == std::bit_cast<std::uint32_t>(v)) return;
    e.type = Type::Float;
    e.f = v;
    e.dirty = true;
}

void PreferenceStore::setString(const std::string& key, const std::string& v) {
    Entry& e = impl_->prepareWrite(key, Type::String);
    if (e.type == Type::String && e.s == v) return;
    e.type = Type::String;
    e.s = v;
    e.dirty = true;
}

void PreferenceStore::save() {
    Impl& m = *impl_;
    if (!m.db) return; // in memory only: pending writes wait for a file
    bool anyDirty = false;
    for (auto& [key, e] : m.values)
        anyDirty = anyDirty || e.dirty;
    if (!anyDirty) return;
    std::string why;
    if (!m.writeDirty(why)) {
        logError("Preference store \"{}\": save failed: {}", m.file.string(), why);
        return;
    }
    for (auto& [key, e] : m.values)
        e.dirty = false;
}

PreferenceStore::Type PreferenceStore::typeOf(const std::string& key) {
    auto it = impl_->values.find(key);
    return it == impl_->values.end() ? Type::None : it->second.type;
}

namespace {

PreferenceStore& fallbackStore() {
    static PreferenceStore store;
    return store;
}

PreferenceStore* installedStore = nullptr;

} // namespace

PreferenceStore& prefs() {
    return installedStore ? *installedStore : fallbackStore();
}

void setPrefs(PreferenceStore* store) {
    installedStore = store;
    if (!store) fallbackStore().close();
}

} // namespace ws
