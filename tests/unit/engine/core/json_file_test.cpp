/*
 * Checks that JSON text and files are read within size, depth, string and element limits, and that
 * refusals are reported with the expected message. Text cases go straight to parseJsonText; file
 * cases write small files into a temporary directory, read them through readJsonFile and remove
 * the directory at the end. The prefetch test depends on its order: files are written, prefetched
 * and settled before some are edited, and only then read back. The last test covers the typed
 * member getters, which report a bad member by throwing JsonFieldError instead of filling an error
 * string.
 */
#include "engine/core/json_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace ws::test {
namespace {

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(JsonFile, LimitsRefuseADocumentBeforeItCanHurt) {
    // The limits are tiny so that cases can sit exactly on one or just past it: 8 levels pass and
    // 9 fail, a 16-byte string passes and a 17-byte one fails.
    JsonLimits small;
    small.maxBytes = 1000;
    small.maxDepth = 8;
    small.maxString = 16;
    small.maxElements = 10;
    struct Case {
        std::string text;
        const char* error; // empty: accepted
    };
    // The 900 open brackets are never closed, yet the depth error is expected rather than a syntax
    // error, so depth has to be checked while parsing. Likewise 1001 spaces must be refused for
    // their size, not as an empty document. String length applies to keys as well as values, and
    // both element cases hold 11 entries against a limit of 10.
    const Case cases[] = {
        {R"({"a": [1, 2, {"b": "sixteen bytes!!!"}]})", ""},
        {repeat("[", 8) + repeat("]", 8), ""},
        {repeat("[", 9) + repeat("]", 9), "nested deeper than 8 levels"},
        {repeat("[", 900), "nested deeper than 8 levels"},
        {R"(["seventeen bytes!!"])", "a string of 17 bytes (at most 16)"},
        {R"({"seventeen bytes!!": 1})", "a string of 17 bytes (at most 16)"},
        {repeat("[", 1).append(repeat("0,", 10)).append("0]"), "an object or array of more than 10 elements"},
        {R"({"a":1,"b":1,"c":1,"d":1,"e":1,"f":1,"g":1,"h":1,"i":1,"j":1,"k":1})",
         "an object or array of more than 10 elements"},
        {std::string(1001, ' '), "larger than 1000 bytes"},
        {"[1e999]", "malformed JSON: number overflow parsing '1e999'"},
        {"[-1e999]", "malformed JSON: number overflow parsing '-1e999'"},
        {"[1] junk", "malformed JSON: parse error at line 1, column 5: syntax error while parsing value - "
                     "invalid literal; last read: '1] j'; expected end of input"},
        {"", "malformed JSON: parse error at line 1, column 1: syntax error while parsing value - unexpected "
             "end of input; expected '[', '{', or a literal"},
    };
    for (auto& c : cases) {
        nlohmann::json doc;
        std::string error;
        bool ok = parseJsonText(c.text, doc, error, small);
        // The text is cut to 60 characters to keep failure messages readable for the long
        // generated inputs.
        EXPECT_EQ(ok, std::string(c.error).empty()) << c.text.substr(0, 60);
        EXPECT_EQ(error, c.error) << c.text.substr(0, 60);
    }
}

TEST(JsonFile, TheDefaultLimitsHoldTheLargestSceneWithRoomToSpare) {
    // Deep enough for a scene's hierarchy, and 20,000 levels (the depth that overflowed the stack)
    // are refused at once.
    nlohmann::json doc;
    std::string error;
    EXPECT_TRUE(parseJsonText(repeat("[", 64) + repeat("]", 64), doc, error)) << error;
    // Each repeat opens an object and an array, two levels, so the limit of 64 is used up after 32
    // repeats and the next brace is refused.
    EXPECT_FALSE(parseJsonText(repeat(R"({"children": [)", 20000), doc, error));
    EXPECT_EQ(error, "nested deeper than 64 levels");
}

TEST(JsonFile, OnlyRegularFilesAreRead) {
    // The process id keeps test processes running at the same time out of each other's directory.
    auto dir = std::filesystem::temp_directory_path() / ("ws-json-file-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The temporary stream is closed at the end of the statement, so the file is complete on disk
    // before anything reads it.
    std::ofstream(dir / "ok.json") << R"({"a": 1})";
    // Valid JSON of 102 bytes, so size is the one reason to refuse it under the 64-byte limit.
    std::ofstream(dir / "big.json") << "[" << std::string(100, ' ') << "]";
    JsonLimits limits;
    limits.maxBytes = 64;
    struct Case {
        std::string path;
        std::string error;
    };
    // /dev/zero has no end, so the file type must be checked before reading; a read to the end
    // would not return.
    const Case cases[] = {
        {(dir / "ok.json").string(), ""},
        {(dir / "none.json").string(), (dir / "none.json").string() + ": file not found"},
        {dir.string(), dir.string() + ": not a regular file"},
        {"/dev/zero", "/dev/zero: not a regular file"},
        {(dir / "big.json").string(), (dir / "big.json").string() + ": larger than 64 bytes"},
    };
    for (auto& c : cases) {
        nlohmann::json doc;
        std::string error;
        EXPECT_EQ(readJsonFile(c.path, doc, error, limits), c.error.empty()) << c.path;
        EXPECT_EQ(error, c.error);
    }
    std::filesystem::remove_all(dir);
}

// A file parsed ahead reads exactly as one that was not: its parse is taken once, and only while
// the file still holds the text that was parsed; a file that changed, failed or went away in
// between is read and reported as always.
TEST(JsonFile, AParseMadeAheadIsTakenOnlyWhileTheFileIsUnchanged) {
    namespace fs = std::filesystem;
    auto dir = fs::temp_directory_path() / ("ws-json-ahead-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    auto file = [&](const char* name) { return (dir / name).string(); };
    std::ofstream(file("same.json")) << R"({"v": 1})";
    std::ofstream(file("changed.json")) << R"({"v": 1})";
    std::ofstream(file("broken.json")) << R"({"v": )";
    std::ofstream(file("mended.json")) << R"({"v": )";
    std::ofstream(file("gone.json")) << R"({"v": 1})";
    std::ofstream(file("twice.json")) << R"({"v": 1})";
    prefetchJsonFiles({file("same.json"), file("changed.json"), file("broken.json"), file("mended.json"),
                       file("gone.json"), file("twice.json")},
                      2);
    // Edited once the parses ahead are over, so these hold the old texts.
    settleJsonPrefetch();
    // The new text is as long as the old one, 8 bytes, so a change in file size alone could not
    // reveal this edit.
    std::ofstream(file("changed.json")) << R"({"v": 2})";
    std::ofstream(file("mended.json")) << R"({"v": 3})";
    fs::remove(file("gone.json"));

    struct Case {
        const char* name;
        int v;             // expected member, when the read succeeds
        const char* error; // expected error after the path, when it fails
    };
    // The rows are read in this order, which matters for the two twice.json rows. never.json was
    // not in the prefetch list and takes the ordinary path.
    const Case cases[] = {
        {"same.json", 1, nullptr},
        {"changed.json", 2, nullptr},
        {"broken.json", 0, ": malformed JSON"},
        {"mended.json", 3, nullptr},
        {"gone.json", 0, ": file not found"},
        {"twice.json", 1, nullptr},
        {"twice.json", 1, nullptr}, // the second read parses on its own
        {"never.json", 0, ": file not found"},
    };
    for (auto& c : cases) {
        nlohmann::json doc;
        std::string error;
        bool ok = readJsonFile(file(c.name), doc, error);
        EXPECT_EQ(ok, c.error == nullptr) << c.name << ": " << error;
        if (c.error) {
            // rfind with position 0 is a prefix test: the path and the kind of error must match,
            // while the parser's own details after them are left open.
            EXPECT_EQ(error.rfind(file(c.name) + c.error, 0), 0u) << error;
        } else {
            // The fallback of -1 is no expected value, so a document without the member fails the
            // check.
            EXPECT_EQ(doc.value("v", -1), c.v) << c.name;
        }
    }

    // The parse ahead is consumed by the first read: editing the file afterwards is seen.
    std::ofstream(file("same.json")) << R"({"v": 5})";
    nlohmann::json doc;
    std::string error;
    ASSERT_TRUE(readJsonFile(file("same.json"), doc, error)) << error;
    EXPECT_EQ(doc["v"], 5);
    fs::remove_all(dir);
}

TEST(JsonFile, MembersOfTheWrongTypeAreNamed) {
    // 1e300 is a valid double but far above the largest float, about 3.4e38, so reading it as a
    // float must be refused rather than become infinity.
    auto doc = nlohmann::json::parse(R"({"shader": 1, "speed": 1e300, "tracks": {}, "name": "x", "f": 2.5})");
    // Returns the text of the JsonFieldError that f throws, or an empty string if it throws
    // nothing. Other exception types pass through and fail the test.
    auto message = [](auto&& f) {
        try {
            f();
        } catch (const JsonFieldError& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_EQ(message([&] { jsonMember(doc, "shader", std::string("lit")); }), "\"shader\": expected a string");
    EXPECT_EQ(message([&] { jsonMember(doc, "speed", 1.f); }), "\"speed\": 1e+300 is out of range");
    EXPECT_EQ(message([&] { jsonList(doc, "tracks"); }), "\"tracks\": expected a list");
    EXPECT_EQ(message([&] { jsonMember(nlohmann::json(3), "shader", std::string()); }),
              "expected an object with \"shader\"");
    EXPECT_EQ(jsonMember(doc, "name", std::string("y")), "x");
    // An absent member is not an error: the caller's default comes back, and for a list an empty
    // one.
    EXPECT_EQ(jsonMember(doc, "absent", std::string("y")), "y");
    EXPECT_EQ(jsonMember(doc, "f", 0.f), 2.5f);
    EXPECT_TRUE(jsonList(doc, "absent").empty());
}

} // namespace
} // namespace ws::test
