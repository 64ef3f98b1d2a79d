/*
 * Keeps analytics events as rows of one SQLite table and hands them back in the order of their seq
 * numbers. Opening goes through tryOpen, which sets up the journal mode and the table and tells a
 * damaged file from one that merely cannot be opened; open() then moves a damaged file away and
 * tries once more on the freed path. Events go in through push(), are read with oldest() or all(),
 * and leave by seq through remove() or from the old end through trimTo(). These share one
 * connection and a cached row count, which writers must update or reset.
 */
#include "sdk/analytics/event_queue.h"

#include <sqlite3.h>

#include <ctime>
#include <system_error>

namespace ws::analytics {

namespace {

// AUTOINCREMENT keeps SQLite from giving a deleted row's seq to a later event, so a list of seqs
// held by a caller cannot hit a newer row. An existing table with other columns passes this
// statement unchanged; the probe in tryOpen catches it.
constexpr const char* kSchema = "CREATE TABLE IF NOT EXISTS events ("
                                " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
                                " time TEXT NOT NULL, launch TEXT NOT NULL, version TEXT NOT NULL,"
                                " name TEXT NOT NULL, params TEXT NOT NULL)";

struct StatementDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// The stamp is UTC to the second: "queue.db" becomes "queue.db.corrupt-" plus eight date digits, a
// dash and six time digits.
std::string asideName(const std::filesystem::path& file) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    return file.string() + ".corrupt-" + stamp;
}

// A NULL column comes back as a null pointer, which std::string must not be built from, so it
// reads as empty. The copy is needed because SQLite's buffer lasts only until the next step or
// finalize.
std::string text(sqlite3_stmt* s, int col) {
    auto* p = sqlite3_column_text(s, col);
    return p ? reinterpret_cast<const char*>(p) : "";
}

} // namespace

struct EventQueue::Impl {
    sqlite3* db = nullptr;
    std::int64_t count = -1; // cached; -1 = unknown

    // On failure `why` is copied before err is freed; without a message from sqlite3_exec, the
    // connection's own is used. On success `why` is left alone.
    bool exec(const char* sql, std::string& why) {
        char* err = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &err) == SQLITE_OK) return true;
        why = err ? err : sqlite3_errmsg(db);
        sqlite3_free(err);
        return false;
    }
    // Pages in the file: 0 for one just made (or an empty file), -1 when it cannot be read.
    int pageCount() {
        Statement s = prepare("PRAGMA page_count");
        if (!s || sqlite3_step(s.get()) != SQLITE_ROW) return -1;
        return sqlite3_column_int(s.get(), 0);
    }
    // Returns null on an error and leaves the reason in the connection, so callers read
    // sqlite3_errmsg before making another call on db.
    Statement prepare(const char* sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) return nullptr;
        return Statement(s);
    }
    // Also forgets the cached count, so that the next file opened does not inherit it. Calling it
    // on a closed queue does nothing more.
    void closeDb() {
        if (db) sqlite3_close_v2(db);
        db = nullptr;
        count = -1;
    }
    // Opens the file and makes sure it holds our table; false with `why` when it is not usable.
    bool tryOpen(const std::filesystem::path& file, bool readOnly, std::string& why, bool& damaged) {
        damaged = false;
        int flags = readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        // SQLite usually leaves a handle even when opening fails. It holds the message and still
        // has to be closed; it is null only when it could not be allocated.
        if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
            why = db ? sqlite3_errmsg(db) : "out of memory";
            closeDb();
            return false;
        }
        // Set before the first statement, so that the setup below also waits up to two seconds for
        // another connection's lock instead of failing at once.
        sqlite3_busy_timeout(db, 2000);
        auto check = [&](bool ok) {
            if (ok) return true;
            // The low byte is the primary result code: an extended code such as 267 (11 + 256)
            // becomes 11, SQLITE_CORRUPT. It must be read before closeDb() drops the handle. A
            // lock or I/O error leaves `damaged` false, so the file stays where it is.
            int code = sqlite3_errcode(db) & 0xff;
            damaged = code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
            closeDb();
            return false;
        };
        if (!readOnly) {
            // Setting up a new, empty file (its journal mode and table) is not flushed to disk: a
            // crash in the middle leaves a file that the next open finds damaged and moves aside,
            // with no event in it. Events are written with NORMAL from the first; a file that
            // holds anything is switched with NORMAL on.
            const bool empty = pageCount() == 0;
            if (!check(exec(empty ? "PRAGMA synchronous = OFF" : "PRAGMA synchronous = NORMAL", why)))
                return false;
            if (!check(exec("PRAGMA journal_mode = WAL", why))) return false;
            if (!check(exec(kSchema, why))) return false;
            if (empty && !check(exec("PRAGMA synchronous = NORMAL", why))) return false;
        }
        // Preparing is enough to resolve the table and its columns, so this is never stepped.
        // SQLite does not read the file's header on opening, so in read-only mode this is where a
        // file that is no database shows up.
        auto probe = prepare("SELECT seq, time, launch, version, name, params FROM events LIMIT 0");
        if (!probe) {
            why = sqlite3_errmsg(db);
            int code = sqlite3_errcode(db) & 0xff;
            // A database that opened but has another table layout is not ours to keep writing to.
            damaged = code == SQLITE_NOTADB || code == SQLITE_CORRUPT || (!readOnly && code == SQLITE_ERROR);
            closeDb();
            return false;
        }
        return true;
    }
};

EventQueue::EventQueue() : impl_(std::make_unique<Impl>()) {}
// Impl has no destructor that closes db, so the connection must be closed before impl_ goes.
EventQueue::~EventQueue() { close(); }

// A true result can still come with text in `why`: after a damaged file was replaced, it holds the
// first attempt's error and the new name of the old file.
bool EventQueue::open(const std::filesystem::path& file, std::string& why, bool readOnly) {
    close();
    std::error_code ec;
    // An error here is not examined: without the folder, tryOpen cannot create the file and
    // reports that.
    if (!readOnly && file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    bool damaged = false;
    if (impl_->tryOpen(file, readOnly, why, damaged)) return true;
    if (!damaged || readOnly) return false;
    // Keep the damaged file for inspection, with its journal files, and start a new queue.
    std::string aside = asideName(file);
    std::filesystem::rename(file, aside, ec);
    if (ec) {
        why += "; cannot move it aside: " + ec.message();
        return false;
    }
    // SQLite finds these files by the database's name plus the suffix. They must follow the rename
    // for the kept copy to stay complete, and must not lie beside the new database.
    for (const char* suffix : {"-wal", "-shm"}) {
        std::filesystem::path side = file.string() + suffix;
        if (std::filesystem::exists(side, ec)) std::filesystem::rename(side, aside + suffix, ec);
    }
    std::string first = why;
    if (!impl_->tryOpen(file, readOnly, why, damaged)) return false;
    why = first + " (moved aside to " + aside + ")";
    return true;
}

bool EventQueue::isOpen() const { return impl_->db != nullptr; }
void EventQueue::close() { impl_->closeDb(); }

// The INSERT runs outside a transaction, so SQLite commits it by itself before the step returns
// SQLITE_DONE. On failure e.seq keeps its old value.
bool EventQueue::push(QueuedEvent& e, std::string& why) {
    if (!impl_->db) {
        why = "the queue is not open";
        return false;
    }
    auto s =
        impl_->prepare("INSERT INTO events (time, launch, version, name, params) VALUES (?1, ?2, ?3, ?4, ?5)");
    if (!s) {
        why = sqlite3_errmsg(impl_->db);
        return false;
    }
    const std::string* fields[] = {&e.time, &e.launch, &e.version, &e.name, &e.params};
    // Parameters count from 1, so fields[0] goes to ?1. The order of the array must match the
    // column list in the INSERT.
    for (int i = 0; i < 5; ++i)
        sqlite3_bind_text(s.get(), i + 1, fields[i]->data(), static_cast<int>(fields[i]->size()),
                          SQLITE_TRANSIENT);
    if (sqlite3_step(s.get()) != SQLITE_DONE) {
        why = sqlite3_errmsg(impl_->db);
        return false;
    }
    // seq is an INTEGER PRIMARY KEY and therefore the rowid itself.
    e.seq = sqlite3_last_insert_rowid(impl_->db);
    if (impl_->count >= 0) ++impl_->count;
    return true;
}

namespace {

// Columns are read by position, so both SELECTs that feed this must list them in this order.
// Anything but a row ends the loop; an error midway yields the rows read so far.
std::vector<QueuedEvent> readRows(sqlite3_stmt* s) {
    std::vector<QueuedEvent> out;
    while (sqlite3_step(s) == SQLITE_ROW) {
        QueuedEvent e;
        e.seq = sqlite3_column_int64(s, 0);
        e.time = text(s, 1);
        e.launch = text(s, 2);
        e.version = text(s, 3);
        e.name = text(s, 4);
        e.params = text(s, 5);
        out.push_back(std::move(e));
    }
    return out;
}

} // namespace

// SQLite takes a negative LIMIT as no limit, so a negative `n` returns the whole queue.
std::vector<QueuedEvent> EventQueue::oldest(int n) {
    if (!impl_->db) return {};
    auto s =
        impl_->prepare("SELECT seq, time, launch, version, name, params FROM events ORDER BY seq LIMIT ?1");
    if (!s) return {};
    sqlite3_bind_int(s.get(), 1, n);
    return readRows(s.get());
}

std::vector<QueuedEvent> EventQueue::all() {
    if (!impl_->db) return {};
    auto s = impl_->prepare("SELECT seq, time, launch, version, name, params FROM events ORDER BY seq");
    return s ? readRows(s.get()) : std::vector<QueuedEvent>{};
}

// Runs as one transaction, so a failed delete leaves all the rows in place. A seq that is absent
// or listed twice deletes nothing and is no error.
bool EventQueue::remove(const std::vector<std::int64_t>& seqs, std::string& why) {
    if (!impl_->db) {
        why = "the queue is not open";
        return false;
    }
    if (!impl_->exec("BEGIN", why)) return false;
    auto s = impl_->prepare("DELETE FROM events WHERE seq = ?1");
    bool ok = s != nullptr;
    for (auto seq : seqs) {
        if (!ok) break;
        sqlite3_bind_int64(s.get(), 1, seq);
        ok = sqlite3_step(s.get()) == SQLITE_DONE;
        // A stepped statement must be reset before a new value can be bound to it.
        sqlite3_reset(s.get());
    }
    if (!ok) {
        // Taken before ROLLBACK, which replaces the connection's error message.
        why = sqlite3_errmsg(impl_->db);
        std::string ignored;
        impl_->exec("ROLLBACK", ignored);
        return false;
    }
    s.reset();
    if (!impl_->exec("COMMIT", why)) return false;
    // Not lowered by seqs.size(), since absent or repeated seqs would make that wrong; count()
    // asks the table again.
    impl_->count = -1;
    return true;
}

std::int64_t EventQueue::count() {
    if (!impl_->db) return 0;
    if (impl_->count >= 0) return impl_->count;
    auto s = impl_->prepare("SELECT COUNT(*) FROM events");
    impl_->count = s && sqlite3_step(s.get()) == SQLITE_ROW ? sqlite3_column_int64(s.get(), 0) : 0;
    return impl_->count;
}

// With 1050 rows and a cap of 1000, `over` is 50 and the 50 lowest seqs go. Zero means either that
// nothing was over the cap or that the delete failed.
std::int64_t EventQueue::trimTo(std::int64_t cap) {
    std::int64_t over = count() - cap;
    if (over <= 0) return 0;
    auto s = impl_->prepare("DELETE FROM events WHERE seq IN (SELECT seq FROM events ORDER BY seq LIMIT ?1)");
    if (!s) return 0;
    sqlite3_bind_int64(s.get(), 1, over);
    if (sqlite3_step(s.get()) != SQLITE_DONE) return 0;
    impl_->count = -1;
    return over;
}

} // namespace ws::analytics
