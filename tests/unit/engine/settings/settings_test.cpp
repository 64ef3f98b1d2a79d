/*
 * Checks how settings are put together from a defaults file, a user file, environment variables
 * and key=value items, each source overriding the one before. The defaults act as the schema: they
 * fix which keys exist and what type each has, and a later value that does not fit is reported and
 * skipped. Most tests write small files into a temporary directory, load them into a new Settings
 * object, then compare the returned errors and the values read back. The fixture also collects
 * logged errors, because some failures show up only there. The last test loads the real defaults
 * file instead.
 */
#include "engine/settings/settings.h"

#include "engine/log/log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace ws {
namespace {

namespace fs = std::filesystem;

// A schema with one key of every kind; the names are this test's own so no real environment
// variable of the game can leak in.
constexpr const char* kDefaults = R"(# test schema
[test]
name = "default"
level = 1
speed = 0.5
fill = true
packages = []

[test.deep.er]
link = "https://example.invalid/"
)";

// Gives each test its own directory with a fresh defaults file. The user file is only named here,
// not created, and a named file that is missing is an error, so a test that passes it to load
// writes it first.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "ws-settings-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // string, and it holds the real path only after the call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        defaults = dir / "defaults.toml";
        userFile = dir / "user.toml";
        write(defaults, kDefaults);
        Log::setStderrEnabled(false);
        // The callback captures this, so it must be removed in TearDown before the fixture is
        // destroyed.
        subscription = Log::subscribe([this](const LogMessage& m) {
            if (m.kind == LogKind::Error) logged.push_back(m.text);
        });
    }
    void TearDown() override {
        // The environment belongs to the whole process, so a variable left behind would reach the
        // tests that follow. A name recorded twice, or already unset by the test, does no harm
        // here.
        for (auto& name : envSet) unsetenv(name.c_str());
        Log::unsubscribe(subscription);
        Log::setStderrEnabled(true);
        std::error_code ec;
        // The error_code overload keeps a failed clean-up from throwing out of TearDown.
        fs::remove_all(dir, ec);
    }

    // Truncates, so a test can call it again in a loop and the file holds just the newest text.
    static void write(const fs::path& p, const std::string& text) {
        std::ofstream out(p, std::ios::trunc);
        out << text;
    }
    // Replaces an existing value and notes the name for TearDown. Tests go through this instead of
    // setenv so that nothing outlives them.
    void setEnv(const std::string& name, const std::string& value) {
        setenv(name.c_str(), value.c_str(), 1);
        envSet.push_back(name);
    }

    fs::path dir, defaults, userFile;
    std::vector<std::string> logged;
    std::vector<std::string> envSet;
    int subscription = 0;
};

::testing::AssertionResult oneErrorMentioning(const std::vector<std::string>& errors,
                                              std::initializer_list<std::string> parts) {
    // The count is checked first: a second, unexpected error fails the test even if the wanted one
    // is there, and all of them are printed. It also means errors[0] below exists.
    if (errors.size() != 1) {
        auto r = ::testing::AssertionFailure() << errors.size() << " errors:";
        for (auto& e : errors) r << "\n  " << e;
        return r;
    }
    for (auto& p : parts)
        if (errors[0].find(p) == std::string::npos)
            return ::testing::AssertionFailure() << "\"" << errors[0] << "\" does not mention \"" << p << "\"";
    return ::testing::AssertionSuccess();
}

// The eight rows are all the combinations of the three optional sources. Each source has its own
// name and level, so the result shows which one won: with user and env both on, level is 3 and not
// 2.
TEST_F(SettingsTest, LaterSourcesWinDefaultsUserFileEnvironmentSet) {
    struct Row {
        bool user, env, set;
        const char* name;
        int level;
    };
    const Row rows[] = {
        {false, false, false, "default", 1}, {true, false, false, "user", 2}, {false, true, false, "env", 3},
        {false, false, true, "set", 4},      {true, true, false, "env", 3},   {true, false, true, "set", 4},
        {false, true, true, "set", 4},       {true, true, true, "set", 4},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << "user " << r.user << " env " << r.env << " set " << r.set);
        // With the user source off the file is emptied, not removed, because load reports a named
        // file that does not exist.
        write(userFile, r.user ? "[test]\nname = \"user\"\nlevel = 2\n" : "");
        if (r.env) {
            setEnv("WHISTLESTOP_TEST_NAME", "env");
            setEnv("WHISTLESTOP_TEST_LEVEL", "3");
        } else {
            // The rows share one environment, so a row without env has to clear what an earlier
            // row set.
            unsetenv("WHISTLESTOP_TEST_NAME");
            unsetenv("WHISTLESTOP_TEST_LEVEL");
        }
        std::vector<std::string> sets;
        if (r.set) sets = {"test.name=set", "test.level=4"};

        Settings s;
        auto errors = s.load(defaults, userFile, sets);
        // The streamed part is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(errors.empty()) << errors.front();
        EXPECT_EQ(s.getString("test.name"), r.name);
        EXPECT_EQ(s.getInt("test.level"), r.level);
        EXPECT_EQ(s.getFloat("test.speed"), 0.5) << "untouched keys keep their defaults";
    }
}

TEST_F(SettingsTest, EveryKindOfValueIsReadFromEverySource) {
    // The dotted key must stand before the table header; after it, the line would belong to
    // test.deep.er.
    write(userFile, "test.speed = 3\n" // an integer is fine for a float
                    "[test.deep.er]\nlink = \"https://user.invalid/?a=b\"\n");
    setEnv("WHISTLESTOP_TEST_FILL", "false");
    // Outside TOML a list may be plain text split at commas, with the blanks around the items
    // dropped.
    setEnv("WHISTLESTOP_TEST_PACKAGES", "com.a.one, com.b.two");
    Settings s;
    auto errors = s.load(defaults, userFile, {"test.name=a=b c", "test.level=-7"});
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(s.getFloat("test.speed"), 3.0);
    EXPECT_EQ(s.getString("test.deep.er.link"), "https://user.invalid/?a=b");
    EXPECT_FALSE(s.getBool("test.fill"));
    EXPECT_EQ(s.getStringList("test.packages"), (std::vector<std::string>{"com.a.one", "com.b.two"}));
    EXPECT_EQ(s.getString("test.name"), "a=b c") << "only the first = splits";
    EXPECT_EQ(s.getInt("test.level"), -7);

    std::string error;
    // The bracketed form is for items that contain a comma themselves: "x,y" stays one item, where
    // the plain form would make two.
    EXPECT_TRUE(s.set("test.packages", R"(["x,y", "z"])", &error)) << error;
    EXPECT_EQ(s.getStringList("test.packages"), (std::vector<std::string>{"x,y", "z"}));
    // Empty text is a valid value for a list and clears it, while for an int it is refused, as the
    // table of wrong types further down shows.
    EXPECT_TRUE(s.set("test.packages", "", &error)) << error;
    EXPECT_TRUE(s.getStringList("test.packages").empty());
    EXPECT_TRUE(s.set("test.speed", "1e-3", &error)) << error;
    EXPECT_EQ(s.getFloat("test.speed"), 1e-3);
    EXPECT_TRUE(s.set("test.fill", "TRUE", &error)) << error;
    EXPECT_TRUE(s.getBool("test.fill"));
    // Keys come back in alphabetical order with their full dotted names, whichever source last set
    // them.
    EXPECT_EQ(s.keys(), (std::vector<std::string>{"test.deep.er.link", "test.fill", "test.level", "test.name",
                                                  "test.packages", "test.speed"}));
}

TEST_F(SettingsTest, UnknownKeysAreReportedPerSourceAndSkipped) {
    write(userFile, "[test]\nlevel = 2\nnope = 1\n");
    Settings s;
    auto errors = s.load(defaults, userFile, {"test.name=ok", "ads.nothing=1", "noequals"}, false);
    // Errors follow the order of the sources, the user file first and then the --set items as
    // given, so each can be checked by index.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_TRUE(
        oneErrorMentioning({errors[0]}, {"user file", userFile.string(), "unknown setting", "\"test.nope\""}));
    EXPECT_TRUE(
        oneErrorMentioning({errors[1]}, {"--set \"ads.nothing=1\"", "unknown setting", "\"ads.nothing\""}));
    EXPECT_TRUE(oneErrorMentioning({errors[2]}, {"--set \"noequals\"", "key=value"}));
    // rfind with position 0 can match only at the start, so this tests that the message begins
    // with the source.
    EXPECT_EQ(errors[1].rfind("--set ", 0), 0u);
    EXPECT_EQ(s.getInt("test.level"), 2) << "the good lines still apply";
    EXPECT_EQ(s.getString("test.name"), "ok");
    EXPECT_FALSE(s.has("test.nope"));
    EXPECT_FALSE(s.has("ads.nothing"));
    EXPECT_EQ(logged.size(), 3u) << "each error is logged too";
}

// Puts one bad value at a time into one source. The single error must name the source, the quoted
// key and the expected type, and the value from the sources before it must survive.
TEST_F(SettingsTest, AWrongTypeNamesSourceKeyAndTypeAndKeepsThePreviousValue) {
    struct Case {
        const char* source; // "user", "env" or "set"
        const char* key;
        const char* text; // TOML for the user file, else the raw text
        const char* expectedType;
    };
    // The limits of an int are those of 32 bits: 4294967296 is 2 to the power 32 and would become
    // 0 if its upper bits were cut off. An int is taken for a float, but 3.0 is not taken for an
    // int.
    const Case cases[] = {
        {"set", "test.level", "abc", "an int"},
        {"set", "test.level", "2.5", "an int"},
        {"set", "test.level", "99999999999", "an int"},
        {"set", "test.level", "", "an int"},
        {"env", "test.level", "7 apples", "an int"},
        {"set", "test.speed", "fast", "a float"},
        {"env", "test.speed", "nan", "a float"},
        {"set", "test.fill", "maybe", "a bool"},
        {"set", "test.packages", "a,,b", "a string list"},
        {"set", "test.packages", "[1, 2]", "a string list"},
        {"user", "test.level", "\"abc\"", "an int"},
        {"user", "test.level", "3.0", "an int"},
        {"user", "test.level", "4294967296", "an int"},
        {"user", "test.name", "5", "a string"},
        {"user", "test.fill", "\"yes\"", "a bool"},
        {"user", "test.packages", "[\"a\", 2]", "a string list"},
        {"user", "test.packages", "\"a\"", "a string list"},
        // A list is one value: never a document with more lines or keys after it.
        {"set", "test.packages", "[\"a\"]\nx = 1", "a string list"},
        {"env", "test.packages", "[\"a\"] [b]", "a string list"},
        {"set", "test.packages", "[\"a\" \"b\"]", "a string list"},
        {"set", "test.packages", "[\"a\", [\"b\"]]", "a string list"},
        {"set", "test.packages", "[\"unterminated]", "a string list"},
        {"set", "test.packages", "[\"bad escape \\q\"]", "a string list"},
        {"set", "test.level", "12abc", "an int"},
        {"set", "test.speed", "1e999", "a float"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.source << " " << c.key << " = " << c.text);
        std::string source;
        std::vector<std::string> sets;
        // A good value from an earlier source comes first: the bad one must leave it in place.
        std::string user = "test.level = 5\ntest.name = \"earlier\"\n";
        if (std::string(c.source) == "user") {
            // Here the bad line replaces the good ones, since the user file is itself the source
            // under test. Only the defaults come before it, so they are what must remain.
            user = std::string(c.key) + " = " + c.text + "\n";
            source = "user file \"" + userFile.string() + "\"";
        } else if (std::string(c.source) == "env") {
            setEnv(Settings::environmentName(c.key), c.text);
            source = "environment variable " + Settings::environmentName(c.key);
        } else {
            sets.push_back(std::string(c.key) + "=" + c.text);
            // The message is expected to quote the whole item as given, line break included.
            source = "--set \"" + sets.back() + "\"";
        }
        write(userFile, user);

        Settings s;
        auto errors = s.load(defaults, userFile, sets);
        EXPECT_TRUE(oneErrorMentioning(errors, {source, std::string("\"") + c.key + "\"", c.expectedType}));
        if (std::string(c.source) == "user") {
            // An object loaded from the defaults alone supplies the expected values, so they need
            // not be repeated here.
            Settings fresh;
            EXPECT_TRUE(fresh.load(defaults, fs::path(), {}, false).empty());
            EXPECT_EQ(s.getInt("test.level"), fresh.getInt("test.level"));
            EXPECT_EQ(s.getString("test.name"), fresh.getString("test.name"));
            EXPECT_EQ(s.getBool("test.fill"), fresh.getBool("test.fill"));
            EXPECT_EQ(s.getStringList("test.packages"), fresh.getStringList("test.packages"));
        } else {
            // The 5 comes from the user file, which shows that the failed later source fell back
            // to it and not to the default 1. The other keys were in no user file and keep their
            // defaults.
            EXPECT_EQ(s.getInt("test.level"), 5);
            EXPECT_EQ(s.getFloat("test.speed"), 0.5);
            EXPECT_TRUE(s.getBool("test.fill"));
            EXPECT_TRUE(s.getStringList("test.packages").empty());
        }
        // A bad variable left set would add a second error to each later case and break the count
        // of one.
        unsetenv(Settings::environmentName(c.key).c_str());
    }
}

TEST_F(SettingsTest, StringListsAreReadAsTomlArraysOfStrings) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {R"([])", {}},
        {R"([ "a" , 'b\c', ])", {"a", "b\\c"}},
        {R"(["tab\tquote\"", "\u00e9"])", {"tab\tquote\"", "\xc3\xa9"}},
    };
    for (auto& [text, want] : cases) {
        Settings s;
        ASSERT_TRUE(s.load(defaults, fs::path(), {}, false).empty());
        std::string error;
        EXPECT_TRUE(s.set("test.packages", text, &error)) << text << ": " << error;
        EXPECT_EQ(s.getStringList("test.packages"), want) << text;
    }
}

TEST_F(SettingsTest, DeepNestingIsRefusedBeforeTheTomlReaderRecursesIntoIt) {
    std::string deep = "a";
    // Gives a key of 50001 parts, far past the limit of 16, so a reader that recursed once per
    // part would go very deep.
    for (int i = 0; i < 50000; ++i) deep += ".a";
    struct Case {
        std::string user;               // user file text
        std::vector<std::string> sets;  // --set items
        std::vector<std::string> parts; // the one error mentions these
    };
    // Depth can come from a dotted key, from open brackets or from a table header, and each has
    // its own case. The --set case hides the deep key on a second line after a valid list, and is
    // refused as a malformed list.
    const Case cases[] = {
        {deep + " = 1\n", {}, {"user file", "nested deeper than 16 levels"}},
        {"x = " + std::string(50000, '[') + "\n", {}, {"user file", "nested deeper than 16 levels"}},
        {"[" + deep + "]\n", {}, {"user file", "nested deeper than 16 levels"}},
        {"", {"test.packages=[\"a\"]\n" + deep + " = 1"}, {"--set", "a string list"}},
        // Dots inside strings and comments are not nesting.
        {"# " + deep + "\ntest.name = \"" + deep.substr(0, 200) + "\"\n", {}, {}},
    };
    for (auto& c : cases) {
        write(userFile, c.user);
        Settings s;
        auto errors = s.load(defaults, userFile, c.sets, false);
        // No expected parts means the load must succeed.
        if (c.parts.empty()) {
            EXPECT_TRUE(errors.empty()) << errors.front();
            continue;
        }
        ASSERT_EQ(errors.size(), 1u);
        for (auto& p : c.parts) EXPECT_NE(errors[0].find(p), std::string::npos) << errors[0];
        EXPECT_EQ(s.getInt("test.level"), 1);
    }
}

TEST_F(SettingsTest, AUserFileMustBeAPlainFile) {
    // A directory and an endless device: the kind of file has to be checked before reading, as
    // reading /dev/zero to its end would not finish.
    for (const fs::path& p : {dir, fs::path("/dev/zero")}) {
        Settings s;
        auto errors = s.load(defaults, p, {}, false);
        EXPECT_TRUE(oneErrorMentioning(errors, {p.string(), "not a regular file"}));
    }
}

TEST_F(SettingsTest, AMalformedUserFileIsReportedAndNoneOfItApplies) {
    write(userFile, "[test]\nlevel = 9\nname = \"unterminated\n");
    Settings s;
    auto errors = s.load(defaults, userFile, {"test.fill=false"}, false);
    EXPECT_TRUE(oneErrorMentioning(errors, {"user file", userFile.string(), "line 3"}));
    EXPECT_EQ(s.getInt("test.level"), 1) << "even its well-formed lines are not applied";
    EXPECT_EQ(s.getString("test.name"), "default");
    EXPECT_FALSE(s.getBool("test.fill")) << "later sources still apply";
}

TEST_F(SettingsTest, WhichUserFileIsRead) {
    fs::create_directories(dir / "xdg" / "whistlestop");
    write(dir / "xdg" / "whistlestop" / "settings.toml", "test.level = 8\n");
    setEnv("XDG_CONFIG_HOME", (dir / "xdg").string());
    EXPECT_EQ(Settings::defaultUserFile(), dir / "xdg" / "whistlestop" / "settings.toml");

    Settings s;
    // The path has three meanings: nullopt looks in the default place, an empty path skips the
    // user file, and a real path must exist.
    EXPECT_TRUE(s.load(defaults, std::nullopt, {}, false).empty());
    EXPECT_EQ(s.getInt("test.level"), 8) << "no path given: the XDG location";
    // Loading again starts over from the defaults: the 8 of the previous load is gone.
    EXPECT_TRUE(s.load(defaults, fs::path(), {}, false).empty());
    EXPECT_EQ(s.getInt("test.level"), 1) << "an empty path: no user file";
    auto errors = s.load(defaults, dir / "missing.toml", {}, false);
    EXPECT_TRUE(oneErrorMentioning(errors, {"missing.toml", "not found"}));

    // This directory is not created, so the default location has no file. Unlike a path named by
    // the caller, that is no error.
    setEnv("XDG_CONFIG_HOME", (dir / "empty").string());
    EXPECT_TRUE(s.load(defaults, std::nullopt, {}, false).empty()) << "a missing default file is fine";
    EXPECT_EQ(s.getInt("test.level"), 1);

    // The name is the prefix plus the key in capitals, with dots and dashes both turned into
    // underscores.
    EXPECT_EQ(Settings::environmentName("ads.admob.app-id"), "WHISTLESTOP_ADS_ADMOB_APP_ID");
}

TEST_F(SettingsTest, RunTimeSetParsesLikeTheCommandLineAndKeepsTheValueOnError) {
    Settings s;
    ASSERT_TRUE(s.load(defaults, fs::path(), {}, false).empty());
    std::string error;
    // Blanks around a number are ignored, as with " 12 ".
    EXPECT_TRUE(s.set("test.level", " 12 ", &error)) << error;
    EXPECT_EQ(s.getInt("test.level"), 12);
    EXPECT_FALSE(s.set("test.level", "twelve", &error));
    EXPECT_NE(error.find("\"test.level\" expects an int"), std::string::npos) << error;
    EXPECT_EQ(s.getInt("test.level"), 12);
    EXPECT_FALSE(s.set("test.unknown", "1", &error));
    EXPECT_NE(error.find("unknown setting \"test.unknown\""), std::string::npos) << error;
    EXPECT_TRUE(logged.empty()) << "with an error string nothing is logged";
    // With no error string passed, the log is the only place the message can go.
    EXPECT_FALSE(s.set("test.fill", "perhaps"));
    EXPECT_EQ(logged.size(), 1u) << "without one the error is logged";
}

TEST_F(SettingsTest, ReadingAnUnknownKeyOrTheWrongTypeLogsAndReadsZero) {
    Settings s;
    ASSERT_TRUE(s.load(defaults, fs::path(), {}, false).empty());
    EXPECT_EQ(s.getInt("test.name"), 0);
    EXPECT_EQ(s.getString("test.level"), "");
    EXPECT_FALSE(s.getBool("test.nothing"));
    EXPECT_EQ(s.getFloat("test.level"), 1.0) << "an int reads as a float";
    // Three entries for four reads, since reading the int as a float is allowed. They are in the
    // order of the calls, so the unknown key is the third.
    ASSERT_EQ(logged.size(), 3u);
    EXPECT_NE(logged[0].find("\"test.name\" is a string, read as an int"), std::string::npos) << logged[0];
    EXPECT_NE(logged[2].find("\"test.nothing\""), std::string::npos) << logged[2];
}

TEST_F(SettingsTest, ABrokenDefaultsFileIsReported) {
    // A date and a list of ints are not among the supported kinds. Each is reported by key and
    // left out, while level, which stands between them, still loads.
    write(defaults, "[test]\nwhen = 1979-05-27\nlevel = 1\nlist = [1, 2]\n");
    Settings s;
    auto errors = s.load(defaults, fs::path(), {}, false);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("\"test.when\""), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("\"test.list\""), std::string::npos) << errors[1];
    EXPECT_EQ(s.keys(), (std::vector<std::string>{"test.level"}));

    // Without defaults no key is known, so the --set item fails too: one error for the file and
    // one for the item.
    errors = s.load(dir / "none.toml", fs::path(), {"test.level=2"}, false);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("defaults file"), std::string::npos) << errors[0];
    EXPECT_TRUE(s.keys().empty());
}

TEST(ShippedSettings, LoadCleanlyWithOfflineDefaults) {
    Settings s;
    auto errors = s.load(fs::path(WS_DEFAULT_ASSET_DIR) / "settings.toml", fs::path(), {}, false);
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(s.getString("platform.device"), "desktop");
    EXPECT_TRUE(s.getStringList("platform.installed_packages").empty());
    // An empty list by itself proves little, because a read that fails gives an empty value too;
    // the type shows that the key is there as a list.
    EXPECT_EQ(s.typeOf("platform.installed_packages"), Settings::Type::StringList);
    EXPECT_EQ(s.getString("store.web_base"), "https://play.example.invalid/store/apps/details?id=");
    EXPECT_EQ(s.getString("promo.catalogue_url"), "file://assets/promo/catalogue.json");
    EXPECT_EQ(s.getString("privacy.url"), "https://example.invalid/privacy");
    EXPECT_TRUE(s.getBool("ads.simulated_fill"));
}

} // namespace
} // namespace ws
