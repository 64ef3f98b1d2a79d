#include "engine/prefs/preference_store.h"

#include "engine/log/log.h"

#include <sqlite3.h>

#include <unistd.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <limits>
#include <map>
#include <string_view>
#include <system_error>
#include <thread>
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
constexpr const char* kUpsert = "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3)"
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

// Pages in the file: 0 for one just made (or an empty file), -1 when it cannot be read.
int pageCount(sqlite3* db) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA page_count", -1, &raw, nullptr) != SQLITE_OK) return -1;
    Statement s(raw);
    if (sqlite3_step(s.get()) != SQLITE_ROW) return -1;
    return sqlite3_column_int(s.get(), 0);
}

enum class OpenResult { Ok, Unreadable, Busy, Failed };

// Store errors are the player's progress: they reach stderr even when the log's own stderr sink is
// off (the scenario runner prints the log on stdout).
template <class... A>
void storeError(fmt::format_string<A...> f, A&&... args) {
    std::string text = fmt::format(f, std::forward<A>(args)...);
    logError("{}", text);
    if (!Log::stderrEnabled()) std::fprintf(stderr, "E %s\n", text.c_str());
}

bool isBusy(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// The only objects a store of ours holds; anything else (a view, a trigger, a table without its
// unique key) is not a file this game wrote.
constexpr const char* kExpectedSchema = "index sqlite_autoindex_prefs_1,table prefs,";

std::string uriFor(const std::filesystem::path& p) {
    std::string out = "file:";
    for (unsigned char c : p.string()) {
        if (c == '%' || c == '?' || c == '#' || c < 0x20)
            out += fmt::format("%{:02X}", c);
        else
            out.push_back(char(c));
    }
    return out;
}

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
bool moveAside(const std::filesystem::path& file, std::filesystem::path& aside, std::string& why,
               const char* label = ".corrupt-") {
    std::error_code ec;
    std::string base = label + timestamp();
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
        if (std::filesystem::exists(from, ec)) std::filesystem::rename(from, withSuffix(aside, companion), ec);
    }
    std::filesystem::remove(withSuffix(file, "-shm"), ec);
    return true;
}

std::uint32_t bigEndian32(const unsigned char* b) {
    return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
}

// Why a -wal or -shm beside the store cannot be the store's own, or empty when it may be. SQLite
// replays any valid WAL it finds into the file it opens, whoever wrote it.
std::string strayCompanion(const std::filesystem::path& file, const char* companion) {
    std::error_code ec;
    auto path = withSuffix(file, companion);
    if (!std::filesystem::exists(path, ec)) return {};
    // A live store always has its file, and it has its first page before it has a WAL or WAL index
    // (the switch to WAL writes it, through a rollback journal that may stand beside an empty file).
    const bool journal = std::string_view(companion) == "-journal";
    if (!std::filesystem::exists(file, ec)) return "there is no store beside it";
    if (!journal && std::filesystem::file_size(file, ec) == 0) return "the store beside it is empty";
    if (std::string_view(companion) != "-wal") return {};
    unsigned char walHeader[32] = {}, dbHeader[100] = {};
    std::ifstream wal(path, std::ios::binary), db(file, std::ios::binary);
    wal.read(reinterpret_cast<char*>(walHeader), sizeof walHeader);
    if (wal.gcount() < std::streamsize(sizeof walHeader)) return {}; // too short to replay anything
    db.read(reinterpret_cast<char*>(dbHeader), sizeof dbHeader);
    if (db.gcount() < std::streamsize(sizeof dbHeader)) return {};
    std::uint32_t magic = bigEndian32(walHeader);
    if (magic != 0x377f0682 && magic != 0x377f0683) return {}; // not a WAL SQLite would replay
    std::uint32_t walPage = bigEndian32(walHeader + 8);
    std::uint32_t dbPage = std::uint32_t(dbHeader[16]) << 8 | dbHeader[17];
    if (dbPage == 1) dbPage = 65536;
    if (walPage != dbPage) return fmt::format("its pages are {} bytes, the store's {}", walPage, dbPage);
    return {};
}

const char* columnType(Type t) {
    switch (t) {
    case Type::Int: return "int";
    case Type::Float: return "float";
    case Type::String: return "string";
    case Type::None: break;
    }
    return "none";
}

} // namespace

const char* toString(PreferenceStore::Type type) { return columnType(type); }

struct PreferenceStore::Impl {
    std::unordered_map<std::string, Entry> values;
    Database db;
    Statement upsert;
    std::filesystem::path file;

    bool readOnly = false;
    bool toldReadOnly = false;

    OpenResult openDatabase(const std::filesystem::path& path, std::string& why);
    OpenResult openWithRetry(const std::filesystem::path& path, std::string& why);
    bool exec(const char* sql, std::string& why, int* rcOut = nullptr);
    void loadRows(sqlite3_stmt* select, bool newestWins = false);
    void salvage();
    void moveStrayCompanions();
    // Moves the file aside after salvaging its rows; false (logged) when it cannot be moved.
    bool startFresh(const std::string& why, const char* state);
    bool writeDirty(std::string& why, int* rcOut = nullptr);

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
    upsert.reset();
    db.reset();
    std::error_code ec;
    // A store the player cannot write (a read-only folder or file) is still read.
    readOnly = std::filesystem::exists(path, ec) &&
               (::access(path.c_str(), W_OK) != 0 ||
                ::access((path.has_parent_path() ? path.parent_path() : ".").c_str(), W_OK) != 0);
    sqlite3* raw = nullptr;
    int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    // Read-only in a folder where the WAL index cannot be made: the file as it stands.
    std::string name = readOnly && !std::filesystem::exists(withSuffix(path, "-shm"), ec)
                           ? uriFor(path) + "?immutable=1"
                           : path.string();
    int rc = sqlite3_open_v2(name.c_str(), &raw, flags | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, nullptr);
    db.reset(raw);
    if (rc != SQLITE_OK) {
        why = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
        db.reset();
        return isCorruption(rc) ? OpenResult::Unreadable : isBusy(rc) ? OpenResult::Busy : OpenResult::Failed;
    }
    sqlite3_extended_result_codes(db.get(), 1);
    // Another copy of the game holding the file briefly should not fail the open.
    sqlite3_busy_timeout(db.get(), 5000);

    auto fail = [&](int code) {
        db.reset();
        return isCorruption(code) ? OpenResult::Unreadable
               : isBusy(code)     ? OpenResult::Busy
                                  : OpenResult::Failed;
    };

    // Only reads until the file is known to be ours, so a file moved aside is kept exactly as it was.
    // The first read happens here: a file that is not a database fails at this point, and a truncated
    // or damaged one that passes the header check fails the page check.
    {
        sqlite3_stmt* rawCheck = nullptr;
        // The whole check, indexes against their table: a damaged index passes the quick one and
        // then makes every save insert a second row for its key.
        rc = sqlite3_prepare_v2(db.get(), "PRAGMA integrity_check", -1, &rawCheck, nullptr);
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
            why = "integrity check: " + verdict.substr(0, 200);
            return OpenResult::Unreadable; // left open for salvage
        }
    }

    {
        sqlite3_stmt* rawSchema = nullptr;
        rc = sqlite3_prepare_v2(db.get(), "SELECT type || ' ' || name FROM sqlite_schema ORDER BY 1", -1,
                                &rawSchema, nullptr);
        Statement schema(rawSchema);
        if (rc != SQLITE_OK) {
            why = sqlite3_errmsg(db.get());
            return fail(rc);
        }
        std::string objects;
        while ((rc = sqlite3_step(schema.get())) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(schema.get(), 0);
            objects += std::string(text ? reinterpret_cast<const char*>(text) : "") + ",";
        }
        if (rc != SQLITE_DONE) {
            why = sqlite3_errmsg(db.get());
            return fail(rc);
        }
        if (!objects.empty() && objects != kExpectedSchema) {
            why = "it holds " + objects.substr(0, std::min<size_t>(objects.size() - 1, 200));
            return OpenResult::Unreadable;
        }
    }

    // A table of that name but another shape: not a store this game can use.
    {
        sqlite3_stmt* rawInfo = nullptr;
        rc = sqlite3_prepare_v2(db.get(), "SELECT name FROM pragma_table_info('prefs')", -1, &rawInfo, nullptr);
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
            return OpenResult::Unreadable;
        }
    }

    if (readOnly) {
        sqlite3_stmt* rawSelect = nullptr;
        rc = sqlite3_prepare_v2(db.get(), kSelectAll, -1, &rawSelect, nullptr);
        Statement select(rawSelect);
        if (rc != SQLITE_OK) {
            why = sqlite3_errmsg(db.get());
            return fail(rc);
        }
        loadRows(select.get());
        return OpenResult::Ok;
    }

    // FULL makes every committed save reach the disk before save() returns, WAL or not. Setting up
    // a new, empty file (its journal mode and table) holds no value yet and is not flushed: a
    // crash in the middle leaves a file that the next open finds damaged and replaces. A file that
    // holds anything is switched with FULL on.
    const bool empty = pageCount(db.get()) == 0;
    if (!exec(empty ? "PRAGMA synchronous = OFF" : "PRAGMA synchronous = FULL", why, &rc)) return fail(rc);
    if (!exec("PRAGMA journal_mode = WAL", why, &rc)) return fail(rc);
    if (!exec(kSchema, why, &rc)) return fail(rc);
    if (empty && !exec("PRAGMA synchronous = FULL", why, &rc)) return fail(rc);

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

void PreferenceStore::Impl::loadRows(sqlite3_stmt* select, bool newestWins) {
    std::map<std::string, bool> seen; // salvage: keys taken from the file in this pass
    int rc;
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        const char* keyText = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
        std::string key(keyText ? keyText : "", size_t(sqlite3_column_bytes(select, 0)));
        const char* typeText = reinterpret_cast<const char*>(sqlite3_column_text(select, 1));
        std::string_view type = typeText ? typeText : "";
        // Writes made before the file was opened are newer than the file. Salvaged rows come oldest
        // first, so a key's later row (a duplicate a damaged index let in) wins.
        if (values.count(key) && !(newestWins && seen.count(key))) continue;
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
        if (newestWins) {
            e.dirty = true; // goes to the fresh file
            seen[key] = true;
            values[key] = std::move(e);
        } else {
            values.emplace(std::move(key), std::move(e));
        }
    }
    if (rc != SQLITE_DONE && !newestWins)
        storeError("Preference store \"{}\": reading failed: {}", file.string(), sqlite3_errmsg(db.get()));
}

// Whatever rows of a store that failed its checks can still be read, so moving it aside loses as
// little as possible (all of it, when only an index was damaged).
void PreferenceStore::Impl::salvage() {
    if (!db) return;
    for (const char* sql : {"SELECT key, type, value FROM prefs ORDER BY rowid", kSelectAll}) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(db.get(), sql, -1, &raw, nullptr) != SQLITE_OK) {
            sqlite3_finalize(raw);
            continue;
        }
        Statement select(raw);
        loadRows(select.get(), true);
        return;
    }
}

void PreferenceStore::Impl::moveStrayCompanions() {
    for (const char* companion : {"-wal", "-shm", "-journal"}) {
        std::string why = strayCompanion(file, companion);
        if (why.empty()) continue;
        auto stray = withSuffix(file, companion);
        std::filesystem::path aside;
        std::string moveWhy;
        if (moveAside(stray, aside, moveWhy, ".stray-"))
            storeError("Preference store \"{}\": \"{}\" is not its own ({}): moved to \"{}\"", file.string(),
                       stray.string(), why, aside.string());
        else
            storeError("Preference store \"{}\": \"{}\" is not its own ({}) and could not be moved: {}",
                       file.string(), stray.string(), why, moveWhy);
    }
}

OpenResult PreferenceStore::Impl::openWithRetry(const std::filesystem::path& path, std::string& why) {
    // Two copies of the game starting on a fresh folder race to create the file and switch it to
    // WAL; the loser sees the lock once and would otherwise give up on the file.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        OpenResult r = openDatabase(path, why);
        if (r != OpenResult::Busy || std::chrono::steady_clock::now() > until) return r;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool PreferenceStore::Impl::writeDirty(std::string& why, int* rcOut) {
    if (!exec("BEGIN IMMEDIATE", why, rcOut)) return false;
    sqlite3_stmt* st = upsert.get();
    for (auto& [key, e] : values) {
        if (!e.dirty) continue;
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        sqlite3_bind_text(st, 1, key.data(), int(key.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 2, columnType(e.type), -1, SQLITE_STATIC);
        switch (e.type) {
        case Type::Int: sqlite3_bind_int64(st, 3, e.i); break;
        case Type::Float: sqlite3_bind_double(st, 3, double(e.f)); break;
        case Type::String: sqlite3_bind_text(st, 3, e.s.data(), int(e.s.size()), SQLITE_STATIC); break;
        case Type::None: continue;
        }
        if (int rc = sqlite3_step(st); rc != SQLITE_DONE) {
            if (rcOut) *rcOut = rc;
            why = sqlite3_errmsg(db.get());
            sqlite3_reset(st);
            std::string ignored;
            exec("ROLLBACK", ignored);
            return false;
        }
    }
    sqlite3_reset(st);
    if (!exec("COMMIT", why, rcOut)) {
        std::string ignored;
        exec("ROLLBACK", ignored);
        return false;
    }
    return true;
}

PreferenceStore::PreferenceStore() : impl_(std::make_unique<Impl>()) {}

PreferenceStore::~PreferenceStore() { close(); }

bool PreferenceStore::open(const std::filesystem::path& file) {
    if (isOpen()) close();
    Impl& m = *impl_;
    m.file = file;

    std::error_code ec;
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), ec);
        if (ec) {
            storeError("Preference store \"{}\": cannot create its folder: {}", file.string(), ec.message());
            return false;
        }
    }

    m.moveStrayCompanions();
    std::string why;
    OpenResult result = m.openWithRetry(file, why);
    if (result == OpenResult::Unreadable && !m.startFresh(why, "is unreadable")) return false;
    if (result == OpenResult::Unreadable) result = m.openWithRetry(file, why);
    if (result != OpenResult::Ok) {
        m.db.reset();
        storeError("Preference store \"{}\" could not be opened: {}; keeping preferences in memory only",
                   file.string(), why);
        return false;
    }
    if (m.readOnly) {
        storeError("Preference store \"{}\" is read-only: progress is read but cannot be saved", file.string());
        return true;
    }
    save(); // what was salvaged goes to the fresh file at once
    return true;
}

bool PreferenceStore::Impl::startFresh(const std::string& why, const char* state) {
    salvage();
    upsert.reset();
    db.reset();
    std::filesystem::path aside;
    std::string moveWhy;
    if (!moveAside(file, aside, moveWhy)) {
        storeError("Preference store \"{}\" {} ({}) and could not be moved aside: {}", file.string(), state,
                   why, moveWhy);
        return false;
    }
    storeError("Preference store \"{}\" {} ({}): moved to \"{}\", starting a fresh one", file.string(), state,
               why, aside.string());
    return true;
}

void PreferenceStore::close() {
    Impl& m = *impl_;
    if (m.db) save();
    m.upsert.reset();
    m.db.reset();
    m.values.clear();
}

bool PreferenceStore::isOpen() const { return impl_->db != nullptr; }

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
    for (auto& [key, e] : m.values) anyDirty = anyDirty || e.dirty;
    if (!anyDirty) return;
    if (m.readOnly) {
        if (!m.toldReadOnly)
            storeError("Preference store \"{}\" is read-only: progress not saved", m.file.string());
        m.toldReadOnly = true;
        return;
    }
    std::string why;
    int rc = SQLITE_OK;
    if (!m.writeDirty(why, &rc)) {
        // A file that turns out damaged only when written: aside with everything in memory kept,
        // and written again to a fresh one.
        if (isCorruption(rc) && m.startFresh(why, "is damaged")) {
            for (auto& [key, e] : m.values) e.dirty = e.type != Type::None;
            if (m.openWithRetry(m.file, why) == OpenResult::Ok && m.writeDirty(why, &rc)) {
                for (auto& [key, e] : m.values) e.dirty = false;
                return;
            }
            m.upsert.reset();
            m.db.reset();
        }
        storeError("Preference store \"{}\": save failed: {}", m.file.string(), why);
        return;
    }
    for (auto& [key, e] : m.values) e.dirty = false;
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

PreferenceStore& prefs() { return installedStore ? *installedStore : fallbackStore(); }

void setPrefs(PreferenceStore* store) {
    installedStore = store;
    if (!store) fallbackStore().close();
}

} // namespace ws
