/*
 * Exercises a key/value store kept in a SQLite file, from plain reads and writes to damaged files,
 * competing processes and folders that cannot be written. The tests share a fixture that gives
 * each one a private temporary folder and collects the error log lines, so a test can check both
 * what the store returns and what it reports. A typical test writes and saves through one store,
 * then opens the file again, since only a reopened store shows what really reached the disk.
 * Helpers that damage a file go around the store with raw bytes or raw SQL, and they must run
 * while the folder already exists. Tests that need a real process death or a race fork children
 * and read the result from their exit status.
 */
#include "engine/prefs/preference_store.h"

#include "engine/log/log.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <limits>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace ws {
namespace {

namespace fs = std::filesystem;
using Type = PreferenceStore::Type;

// Binary mode keeps the bytes exact, which the before and after comparisons rely on. A file that
// cannot be opened yields an empty string rather than an error.
std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole content. It does not create folders, so the parent must exist beforehand.
void writeBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

class PreferenceStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so it needs a writable buffer, and the
        // string holds the real folder name afterwards.
        std::string pattern = (fs::temp_directory_path() / "ws-prefs-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        // The "data" folder is deliberately not created here: open() has to make it, and tests
        // that place a file there themselves must create it first.
        file = dir / "data" / "prefs.sqlite3";
        Log::setStderrEnabled(false);
        // The callback captures this fixture, so it must be unsubscribed before the fixture goes
        // away. Only messages of kind Error are kept, in the order they arrive.
        subscription = Log::subscribe([this](const LogMessage& m) {
            if (m.kind == LogKind::Error) errors.push_back(m.text);
        });
    }
    void TearDown() override {
        Log::unsubscribe(subscription);
        Log::setStderrEnabled(true);
        // With an error code, a failed removal does not throw out of the teardown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // True if a single message contains all the given parts; parts spread over two messages do not
    // count. An omitted part is the empty string, which is found in every message and so demands
    // nothing.
    bool errorMentions(const std::string& a, const std::string& b = {}, const std::string& c = {}) const {
        for (auto& e : errors)
            if (e.find(a) != std::string::npos && e.find(b) != std::string::npos &&
                e.find(c) != std::string::npos)
                return true;
        return false;
    }

    // The store's folder must exist, because directory_iterator throws on a missing path.
    std::vector<fs::path> asideFiles() const {
        std::vector<fs::path> out;
        for (auto& entry : fs::directory_iterator(file.parent_path()))
            if (entry.path().filename().string().find(".corrupt-") != std::string::npos)
                out.push_back(entry.path());
        return out;
    }

    fs::path dir;
    fs::path file;
    std::vector<std::string> errors;
    int subscription = 0;
};

TEST_F(PreferenceStoreTest, UnwrittenKeysReadAsZeroInMemoryAndFromAFreshFile) {
    PreferenceStore memory;
    PreferenceStore onDisk;
    ASSERT_TRUE(onDisk.open(file));
    EXPECT_TRUE(fs::exists(file)); // folders were created
    for (PreferenceStore* s : {&memory, &onDisk}) {
        EXPECT_EQ(s->getInt("Level"), 0);
        EXPECT_EQ(s->getFloat("Score"), 0.0f);
        EXPECT_EQ(s->getString("LevelEnd"), "");
        EXPECT_EQ(s->typeOf("Level"), Type::None);
    }
    EXPECT_FALSE(memory.isOpen());
    EXPECT_TRUE(onDisk.isOpen());
    // The streamed part is evaluated only when the expectation fails, so front() is never called
    // on an empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(PreferenceStoreTest, WritesAreVisibleAtOnceButReachTheFileOnlyOnSave) {
    PreferenceStore writer;
    ASSERT_TRUE(writer.open(file));
    writer.setInt("Level", 4);
    writer.setString("LevelEnd", "complete");
    writer.setFloat("Score", 2.5f);
    EXPECT_EQ(writer.getInt("Level"), 4);
    EXPECT_EQ(writer.getString("LevelEnd"), "complete");
    EXPECT_EQ(writer.getFloat("Score"), 2.5f);
    writer.setInt("Level", 5); // a second write replaces the first
    EXPECT_EQ(writer.getInt("Level"), 5);

    {
        // This second connection opens while the writer still holds unsaved values, so seeing 0
        // and None proves that they live only in the writer's memory.
        PreferenceStore reader;
        ASSERT_TRUE(reader.open(file));
        EXPECT_EQ(reader.getInt("Level"), 0);
        EXPECT_EQ(reader.typeOf("LevelEnd"), Type::None);
    }
    writer.save();
    {
        PreferenceStore reader;
        ASSERT_TRUE(reader.open(file));
        EXPECT_EQ(reader.getInt("Level"), 5);
        EXPECT_EQ(reader.getString("LevelEnd"), "complete");
        EXPECT_EQ(reader.getFloat("Score"), 2.5f);
    }
    // Only what changed since the last save is written: the other connection's value is not undone.
    {
        // The writer still remembers "complete" for LevelEnd. If its next save wrote every value
        // it knows instead of just Level, it would overwrite the "GameOver" stored here.
        PreferenceStore other;
        ASSERT_TRUE(other.open(file));
        other.setString("LevelEnd", "GameOver");
        other.save();
    }
    writer.setInt("Level", 6);
    writer.save();
    PreferenceStore reader;
    ASSERT_TRUE(reader.open(file));
    EXPECT_EQ(reader.getInt("Level"), 6);
    EXPECT_EQ(reader.getString("LevelEnd"), "GameOver");
}

TEST_F(PreferenceStoreTest, ValuesSurviveCloseAndReopen) {
    // The two limits check that the full int range survives, with no narrowing or detour through a
    // float on the way.
    const std::vector<int> ints = {
        0, 1, -1, 10, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()};
    // Values that a conversion through text or a rounding step would easily change: negative zero,
    // a fraction with no exact binary form, a very small and a very large number, and infinity.
    const std::vector<float> floats = {0.0f,      -0.0f, 0.1f,
                                       -3.75e-7f, 1e30f, std::numeric_limits<float>::infinity()};
    // The explicit length 10 keeps the zero byte and the text after it (3 + 1 + 6 characters);
    // without it the string would end at "nul".
    const std::vector<std::string> strings = {"",
                                              "GameOver",
                                              "AircraftPropellerred",
                                              std::string("nul\0inside", 10),
                                              "\xc3\xa9t\xc3\xa9 \xe2\x86\x92 gare",
                                              std::string(5000, 'x')};
    {
        PreferenceStore s;
        ASSERT_TRUE(s.open(file));
        for (size_t i = 0; i < ints.size(); ++i) s.setInt(fmt::format("i{}", i), ints[i]);
        for (size_t i = 0; i < floats.size(); ++i) s.setFloat(fmt::format("f{}", i), floats[i]);
        for (size_t i = 0; i < strings.size(); ++i) s.setString(fmt::format("s{}", i), strings[i]);
        s.save();
        s.setInt("closedUnsaved", 7); // close() saves what is pending
        s.close();
        EXPECT_FALSE(s.isOpen());
        // i1 was saved as 1, so a 0 here can only mean that close() dropped the values held in
        // memory.
        EXPECT_EQ(s.getInt("i1"), 0) << "a closed store forgets the file's values";
    }
    PreferenceStore s;
    ASSERT_TRUE(s.open(file));
    for (size_t i = 0; i < ints.size(); ++i) {
        EXPECT_EQ(s.typeOf(fmt::format("i{}", i)), Type::Int);
        EXPECT_EQ(s.getInt(fmt::format("i{}", i)), ints[i]) << i;
    }
    for (size_t i = 0; i < floats.size(); ++i) {
        float got = s.getFloat(fmt::format("f{}", i));
        // Compares bits, not values, because -0.0f == 0.0f would hide a lost sign.
        EXPECT_EQ(std::memcmp(&got, &floats[i], sizeof got), 0) << i << ": " << got;
    }
    for (size_t i = 0; i < strings.size(); ++i) EXPECT_EQ(s.getString(fmt::format("s{}", i)), strings[i]) << i;
    EXPECT_EQ(s.getInt("closedUnsaved"), 7);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(PreferenceStoreTest, WritesMadeBeforeOpenGoToTheFileAndWinOverIt) {
    {
        PreferenceStore s;
        ASSERT_TRUE(s.open(file));
        s.setInt("Level", 2);
        s.setInt("tutorial", 1);
        s.save();
    }
    // Starts with no file behind it. The pending Level 9 must beat the 2 already stored, while
    // tutorial, which was not written here, still comes from the file.
    PreferenceStore s;
    s.setInt("Level", 9);
    s.save(); // nothing to write to yet; the write stays pending
    ASSERT_TRUE(s.open(file));
    EXPECT_EQ(s.getInt("Level"), 9);
    EXPECT_EQ(s.getInt("tutorial"), 1);
    s.save();
    s.close();
    // Opening the same object again reads the value back from the file, so 9 is now proven to be
    // stored and not merely remembered.
    ASSERT_TRUE(s.open(file));
    EXPECT_EQ(s.getInt("Level"), 9);
}

TEST_F(PreferenceStoreTest, ASavedWriteSurvivesTheProcessBeingKilled) {
    // The child uses this pipe to say that its save is done; killing it any earlier would test
    // nothing.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Child: save, make one more write without saving, then wait to be killed mid-run.
        close(ready[0]);
        PreferenceStore s;
        // _exit ends the child at once, without running the exit handlers and stream flushes it
        // inherited from the test process.
        if (!s.open(file)) _exit(2);
        s.setInt("Level", 7);
        s.setString("SelectedCArs", "AircraftPropelleryello");
        s.setFloat("Score", 12.5f);
        s.save();
        s.setInt("unsaved", 1);
        char byte = 1;
        if (write(ready[1], &byte, 1) != 1) _exit(3);
        // Never returns, so the store's destructor cannot run and save the pending write; the
        // child ends only by the signal.
        for (;;) pause();
    }
    // The parent must drop its own write end. Otherwise, if the child died early, the read below
    // would wait forever instead of returning 0.
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1) << "child did not get to its save";
    close(ready[0]);
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Confirms that the signal ended the child, not one of its early exits with status 2 or 3.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    PreferenceStore s;
    ASSERT_TRUE(s.open(file));
    EXPECT_EQ(s.getInt("Level"), 7);
    EXPECT_EQ(s.getString("SelectedCArs"), "AircraftPropelleryello");
    EXPECT_EQ(s.getFloat("Score"), 12.5f);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// "prefs.sqlite3.corrupt-YYYYmmdd-HHMMSS"
bool isTimestampedAside(const std::string& name) {
    const std::string prefix = "prefs.sqlite3.corrupt-";
    // Each d stands for one digit and any other character for itself. A full name is therefore 22
    // + 15 = 37 characters long.
    const std::string shape = "dddddddd-dddddd";
    if (name.size() != prefix.size() + shape.size() || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (size_t i = 0; i < shape.size(); ++i) {
        char c = name[prefix.size() + i];
        // The cast is needed because isdigit is undefined for negative values, which a plain char
        // may hold.
        if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(c)) : c != shape[i]) return false;
    }
    return true;
}

// One way of spoiling the store file, with the name it carries in the test output.
struct CorruptCase {
    const char* name;
    // Fills the store file (the folder exists) with something that is not a usable store.
    void (*make)(const fs::path& file);
};
// Googletest finds this by argument lookup and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const CorruptCase& c, std::ostream* os) { *os << c.name; }

// The formula gives the same bytes on every run, starting 13, 252, so a failure can be repeated.
void garbageBytes(const fs::path& file) {
    std::string bytes;
    for (int i = 0; i < 8192; ++i) bytes.push_back(char((i * 7919 + 13) & 0xff));
    writeBytes(file, bytes);
}

void truncatedDatabase(const fs::path& file) {
    {
        // The scope closes the store before the file is measured and cut. 400 values of 200
        // characters make it far larger than the 16384 bytes asserted below.
        PreferenceStore s;
        ASSERT_TRUE(s.open(file));
        for (int i = 0; i < 400; ++i)
            s.setString("key" + std::to_string(i), std::string(200, char('a' + i % 26)));
        s.save();
    }
    auto size = fs::file_size(file);
    ASSERT_GT(size, 16384u);
    // The extra 100 bytes put the cut inside a page rather than on a page boundary.
    fs::resize_file(file, size / 2 + 100);
}

void badHeader(const fs::path& file) {
    {
        PreferenceStore s;
        ASSERT_TRUE(s.open(file));
        s.setInt("Level", 2);
        s.save();
    }
    std::string bytes = readBytes(file);
    ASSERT_GT(bytes.size(), 16u);
    // A SQLite file starts with a fixed 16-byte signature. Only that is overwritten, with a
    // replacement of exactly 16 bytes, so everything behind it stays intact and in place.
    bytes.replace(0, 16, std::string("NotAStoreFile!!\0", 16));
    writeBytes(file, bytes);
}

void foreignTable(const fs::path& file) {
    // A sound database, but its "prefs" table has another shape than ours.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    int rc = sqlite3_exec(
        db, "CREATE TABLE prefs (id INTEGER PRIMARY KEY, data BLOB); INSERT INTO prefs VALUES (1, x'00')",
        nullptr, nullptr, &message);
    // Cleaning up comes before the assertion on rc, which would leave the function and leak the
    // handle. Freeing a null message does nothing.
    sqlite3_free(message);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK);
}

// Runs SQL on the file through a connection of its own, bypassing the store. A failed assertion
// returns only from this function, so callers have to check HasFatalFailure() before going on.
void rawExec(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    // The text is copied because the message is freed before it is used in the assertion.
    std::string why = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << why;
}

// Our columns, but no unique key: every save's upsert would fail.
void tableWithoutItsKey(const fs::path& file) {
    rawExec(file, "CREATE TABLE prefs (key TEXT NOT NULL, type TEXT NOT NULL, value)");
}

// The column names match the store's own, yet SQLite refuses inserts into a plain view, so reads
// would work and saves would not.
void viewNamedPrefs(const fs::path& file) {
    rawExec(file, "CREATE TABLE t (a, b, c); CREATE VIEW prefs (key, type, value) AS SELECT a, b, c FROM t");
}

// The table itself has the right shape, but each inserted row makes the trigger empty it: a save
// would report success and keep nothing.
void triggerOnPrefs(const fs::path& file) {
    rawExec(file, "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value);"
                  "CREATE TRIGGER eat AFTER INSERT ON prefs BEGIN DELETE FROM prefs; END");
}

// A store whose key index no longer matches its table: the quick check passes it.
void damagedIndex(const fs::path& file) {
    {
        PreferenceStore s;
        ASSERT_TRUE(s.open(file));
        s.setInt("Level", 2);
        s.save();
    }
    std::string bytes = readBytes(file);
    ASSERT_EQ(bytes.size(), 3u * 4096) << "schema, table and index pages";
    // The search starts at byte 8192, the third page, to find the index's copy of the key and
    // leave the one in the table page alone.
    size_t at = bytes.find("Level", 2 * 4096);
    ASSERT_NE(at, std::string::npos);
    bytes[at + 4] = 'r'; // the index now holds "Lever"
    writeBytes(file, bytes);
}

// Takes WithParamInterface instead of TestWithParam, as the fixture already derives from Test and
// a second such base would be ambiguous.
class CorruptStoreTest : public PreferenceStoreTest, public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(CorruptStoreTest, IsMovedAsideWithAnErrorAndAFreshStoreStarts) {
    fs::create_directories(file.parent_path());
    GetParam().make(file);
    // An assertion that fails inside make() only ends make(), so the test has to stop itself here.
    ASSERT_FALSE(HasFatalFailure());
    // Taken after the damage and before the open, so it is exactly what the file set aside must
    // contain.
    const std::string original = readBytes(file);
    errors.clear();

    PreferenceStore s;
    ASSERT_TRUE(s.open(file));
    EXPECT_TRUE(errorMentions(file.string(), "unreadable", "moved")) << (errors.empty() ? "" : errors.front());

    auto aside = asideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(isTimestampedAside(aside[0].filename().string())) << aside[0];
    // Comparing inside EXPECT_TRUE keeps a failure from printing the whole binary file.
    EXPECT_TRUE(readBytes(aside[0]) == original) << "the player's file is kept as it was";

    EXPECT_EQ(s.getInt("key1"), 0);
    // A value of 3 cannot be mistaken for the 2 that some of the damaged files were made with.
    s.setInt("Level", 3);
    s.save();
    s.close();
    errors.clear();
    ASSERT_TRUE(s.open(file));
    EXPECT_EQ(s.getInt("Level"), 3);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

INSTANTIATE_TEST_SUITE_P(Files, CorruptStoreTest,
                         ::testing::Values(CorruptCase{"GarbageBytes", garbageBytes},
                                           CorruptCase{"TruncatedDatabase", truncatedDatabase},
                                           CorruptCase{"BadHeader", badHeader},
                                           CorruptCase{"ForeignTable", foreignTable},
                                           CorruptCase{"TableWithoutItsKey", tableWithoutItsKey},
                                           CorruptCase{"ViewNamedPrefs", viewNamedPrefs},
                                           CorruptCase{"TriggerOnPrefs", triggerOnPrefs},
                                           CorruptCase{"DamagedIndex", damagedIndex}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PreferenceStoreTest, ADamagedIndexLosesNoSave) {
    fs::create_directories(file.parent_path());
    damagedIndex(file);
    ASSERT_FALSE(HasFatalFailure());
    PreferenceStore s;
    ASSERT_TRUE(s.open(file));
    // One report for the damage and nothing more: carrying the rows over must not raise errors of
    // its own.
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(s.getInt("Level"), 2) << "the table's rows are carried over to the fresh file";
    s.setInt("Level", 3);
    s.save();
    s.close();
    errors.clear();
    ASSERT_TRUE(s.open(file));
    EXPECT_EQ(s.getInt("Level"), 3);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(PreferenceStoreTest, AFileFoundDamagedAtASaveIsMovedAsideAndTheSaveLandsInAFreshOne) {
    PreferenceStore s;
    ASSERT_TRUE(s.open(file));
    s.setInt("Level", 2);
    s.setString("SelectedCArs", "AircraftPropellerred");
    s.save();
    s.close();
    ASSERT_TRUE(s.open(file));
    // The offsets below depend on this layout. After the close and reopen the main file holds all
    // three pages, so the index page starts at byte 8192.
    ASSERT_EQ(fs::file_size(file), 3u * 4096) << "schema, table and index pages";
    // The key index is damaged under the open store; another connection's commit of the table
    // alone makes the store read its pages again.
    {
        std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
        // The first byte of a b-tree page states its type, so overwriting this one makes the whole
        // index unreadable while the table page stays good.
        f.seekp(2 * 4096);
        f.put(char(0xff)); // no such page type
    }
    // NOT INDEXED makes SQLite scan the table, as looking the key up through the broken index
    // would fail. The value is set to what it already was, so the expectations at the end still
    // hold.
    rawExec(file, "UPDATE prefs NOT INDEXED SET value = 'AircraftPropellerred' WHERE key = 'SelectedCArs';"
                  "PRAGMA wal_checkpoint(TRUNCATE)");
    ASSERT_FALSE(HasFatalFailure());
    errors.clear();
    // A key the table does not have yet, so the save must add an index entry and thereby meets the
    // damaged page.
    s.setInt("unlocking_no_pref", 3);
    s.save();
    ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors.back());
    EXPECT_TRUE(errorMentions(file.string(), "is damaged", "moved")) << errors.front();
    EXPECT_EQ(asideFiles().size(), 1u);
    s.close();
    errors.clear();
    ASSERT_TRUE(s.open(file));
    EXPECT_TRUE(errors.empty()) << errors.front();
    // The first two values come from the damaged file's rows and the third is the write that was
    // pending when the damage was found; the fresh file must hold them all.
    EXPECT_EQ(s.getInt("Level"), 2);
    EXPECT_EQ(s.getString("SelectedCArs"), "AircraftPropellerred");
    EXPECT_EQ(s.getInt("unlocking_no_pref"), 3);
}

TEST_F(PreferenceStoreTest, CopiesStartedTogetherOnAFreshFolderAllKeepTheirSaves) {
    constexpr int kRounds = 8, kCopies = 6;
    for (int round = 0; round < kRounds; ++round) {
        fs::path f = dir / ("round" + std::to_string(round)) / "prefs.sqlite3";
        // Serves as a starting gate. Nothing is ever written to it: a read returns 0 once every
        // write end is closed, which frees all the children at the same moment.
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        std::vector<pid_t> kids;
        for (int k = 0; k < kCopies; ++k) {
            pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                // Each child closes its inherited write end, or the pipe would never reach its end
                // and the children would wait forever.
                close(go[1]);
                char byte;
                if (read(go[0], &byte, 1) != 0) _exit(4); // released together when the pipe closes
                PreferenceStore s;
                if (!s.open(f)) _exit(2);
                // Each copy writes a key of its own with a value from 1 up, so a lost save shows
                // as 0 and names the copy that lost it.
                s.setInt("copy" + std::to_string(k), k + 1);
                s.save();
                s.close();
                _exit(0);
            }
            kids.push_back(pid);
        }
        close(go[0]);
        close(go[1]);
        for (pid_t pid : kids) {
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "round " << round << ": a copy fell back to memory";
        }
        PreferenceStore s;
        ASSERT_TRUE(s.open(f));
        for (int k = 0; k < kCopies; ++k)
            EXPECT_EQ(s.getInt("copy" + std::to_string(k)), k + 1) << "round " << round;
    }
}

TEST_F(PreferenceStoreTest, AReadOnlyStoreIsReadAndSaysItCannotSave) {
    {
        PreferenceStore s;
        ASSERT_TRUE(s.open(file));
        s.setInt("unlocking_no_pref", 6);
        s.save();
    }
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // The folder loses its write permission too, so SQLite cannot create its side files there
    // either.
    fs::permissions(file.parent_path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                            fs::perms::group_exec | fs::perms::others_read |
                                            fs::perms::others_exec);
    // mkdtemp makes the folder for its owner alone; others need the execute bit to pass through it
    // once the child has changed user.
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    // Root may write anything: the check runs as an ordinary user then.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group goes first, because a process that has given up root may no longer change its
        // group.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(5);
        std::vector<std::string> seen;
        // Collects every kind of message, unlike the fixture's list, since the count below must
        // also catch extra lines that are not errors.
        int sub = Log::subscribe([&](const LogMessage& m) { seen.push_back(m.text); });
        PreferenceStore s;
        if (!s.open(file)) _exit(2);
        if (s.getInt("unlocking_no_pref") != 6) _exit(3);
        s.setInt("Level", 4);
        s.save();
        // The second save must stay silent, so that a game saving regularly does not fill the log.
        s.save();
        Log::unsubscribe(sub);
        if (s.getInt("Level") != 4) _exit(6);
        // One line at the open, one at the first save that could not happen.
        if (seen.size() != 2 || seen[0].find("read-only") == std::string::npos ||
            seen[1].find("not saved") == std::string::npos)
            _exit(7);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Permissions come back before the checks on the exit status, so that TearDown can delete the
    // folder even if those fail.
    fs::permissions(file.parent_path(), fs::perms::owner_all);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: not opened, 3: not read, 6: write lost in memory, 7: wrong lines";
    PreferenceStore s;
    ASSERT_TRUE(s.open(file));
    EXPECT_EQ(s.getInt("Level"), 0) << "nothing was written to the read-only file";
}

TEST_F(PreferenceStoreTest, AnotherFilesWalIsNeverReplayedIntoTheStore) {
    // A second store, open with its last save still in its WAL.
    fs::path other = dir / "other" / "prefs.sqlite3";
    PreferenceStore b;
    ASSERT_TRUE(b.open(other));
    b.setInt("Level", 9);
    b.setString("SelectedCArs", "AircraftPropellerred");
    b.save();
    // A WAL begins with a 32-byte header, so a larger file holds at least one page written by the
    // save. The store b stays open to keep it that way.
    ASSERT_GT(fs::file_size(fs::path(other.string() + "-wal")), 32u);

    struct Case {
        const char* what;
        bool storeExists;
    };
    for (const Case& c : {Case{"no store yet", false}, Case{"beside a store with larger pages", true}}) {
        SCOPED_TRACE(c.what);
        fs::remove_all(file.parent_path());
        fs::create_directories(file.parent_path());
        if (c.storeExists) {
            // The page size has to be set before the first table is created. With 8192 it differs
            // from the 4096 used by the store the WAL belongs to.
            rawExec(file, "PRAGMA page_size = 8192; PRAGMA journal_mode = WAL;"
                          "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL "
                          "CHECK (type IN ('int', 'float', 'string')), value);"
                          "INSERT INTO prefs VALUES ('Level', 'int', 2)");
            ASSERT_FALSE(HasFatalFailure());
        }
        fs::copy_file(other.string() + "-wal", file.string() + "-wal");
        errors.clear();
        PreferenceStore s;
        ASSERT_TRUE(s.open(file));
        // Reading 9 would mean that the other store's save had been replayed here.
        EXPECT_EQ(s.getInt("Level"), c.storeExists ? 2 : 0);
        EXPECT_EQ(s.getString("SelectedCArs"), "");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_TRUE(errorMentions("-wal", "is not its own", ".stray-")) << errors.front();
    }
}

TEST_F(PreferenceStoreTest, AnUnopenableLocationLeavesAWorkingInMemoryStore) {
    fs::create_directories(dir);
    writeBytes(dir / "blocker", "a file where a folder should be");
    PreferenceStore s;
    // The parent of the requested file is itself a regular file, so no folder can be created
    // there, whatever the user's rights.
    EXPECT_FALSE(s.open(dir / "blocker" / "prefs.sqlite3"));
    EXPECT_FALSE(s.isOpen());
    EXPECT_TRUE(errorMentions("blocker")) << (errors.empty() ? "" : errors.front());
    s.setInt("Level", 2);
    s.save();
    EXPECT_EQ(s.getInt("Level"), 2);
}

TEST_F(PreferenceStoreTest, ReadingWithAnotherTypeLogsAndReadsZeroWritingReplaces) {
    PreferenceStore s;
    ASSERT_TRUE(s.open(file));
    s.setInt("Level", 4);
    s.setString("LevelEnd", "complete");

    EXPECT_EQ(s.getString("Level"), "");
    // The message must name the key in quotes along with the stored type and the requested one.
    EXPECT_TRUE(errorMentions("\"Level\"", "int", "string")) << (errors.empty() ? "" : errors.front());
    errors.clear();
    EXPECT_EQ(s.getFloat("LevelEnd"), 0.0f);
    EXPECT_TRUE(errorMentions("\"LevelEnd\"", "string", "float"));
    errors.clear();
    EXPECT_EQ(s.getInt("Level"), 4) << "a wrong read leaves the value alone";
    EXPECT_TRUE(errors.empty());

    s.setString("Level", "five");
    // Changing the type by a write is reported as well, but unlike the wrong read it takes effect.
    EXPECT_TRUE(errorMentions("\"Level\"", "int", "string"));
    EXPECT_EQ(s.typeOf("Level"), Type::String);
    EXPECT_EQ(s.getString("Level"), "five");
    s.save();
    s.close();
    ASSERT_TRUE(s.open(file));
    EXPECT_EQ(s.typeOf("Level"), Type::String);
    EXPECT_EQ(s.getString("Level"), "five");
    EXPECT_EQ(s.getString("LevelEnd"), "complete");
}

TEST_F(PreferenceStoreTest, KeysAndValuesWithSqlMetacharactersAreStoredVerbatim) {
    // Beyond quotes and comment marks, the list covers LIKE wildcards, parameter names, the empty
    // key, an embedded zero byte, and two keys that differ only in case and must stay separate.
    const std::vector<std::string> keys = {"'",
                                           "\"",
                                           "''",
                                           "Robert'); DROP TABLE prefs;--",
                                           "x' OR '1'='1",
                                           "%",
                                           "_",
                                           "a%b_c",
                                           "[brackets]",
                                           "key with spaces",
                                           "semi;colon",
                                           "back\\slash",
                                           "?1",
                                           ":name",
                                           "@v",
                                           "$v",
                                           "",
                                           std::string("k\0z", 3),
                                           "\xe2\x9c\x93",
                                           "line\nbreak",
                                           "LevelEnd",
                                           "levelend"};
    {
        PreferenceStore s;
        ASSERT_TRUE(s.open(file));
        for (size_t i = 0; i < keys.size(); ++i) {
            // The value contains its key, so two keys that were confused would be noticed. The
            // second entry does the same for ints, under the key with "#n" added.
            s.setString(keys[i], "v:" + keys[i]);
            s.setInt(keys[i] + "#n", int(i));
        }
        s.save();
    }
    PreferenceStore s;
    ASSERT_TRUE(s.open(file));
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(s.getString(keys[i]), "v:" + keys[i]) << i;
        EXPECT_EQ(s.getInt(keys[i] + "#n"), int(i)) << i;
    }
    // This is a stored key without its final "--"; it must not match, as keys are compared whole.
    EXPECT_EQ(s.typeOf("Robert'); DROP TABLE prefs;"), Type::None);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(PreferenceStoreTest, TheGameStoreIsTheInstalledOneOrAnEmptiedFallback) {
    // No store is installed yet, so this lands in the fallback, where it must be gone at the end.
    prefs().setInt("Level", 3);
    PreferenceStore mine;
    setPrefs(&mine);
    EXPECT_EQ(&prefs(), &mine);
    EXPECT_EQ(prefs().getInt("Level"), 0);
    // Must happen before mine goes out of scope, since prefs() returns a reference to the
    // installed store itself.
    setPrefs(nullptr);
    EXPECT_NE(&prefs(), &mine);
    EXPECT_EQ(prefs().getInt("Level"), 0) << "the fallback starts empty again";
}

} // namespace
} // namespace ws
