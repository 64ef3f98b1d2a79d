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
    JsonLimits small;
    small.maxBytes = 1000;
    small.maxDepth = 8;
    small.maxString = 16;
    small.maxElements = 10;
    struct Case {
        std::string text;
        const char* error; // empty: accepted
    };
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
    EXPECT_FALSE(parseJsonText(repeat(R"({"children": [)", 20000), doc, error));
    EXPECT_EQ(error, "nested deeper than 64 levels");
}

TEST(JsonFile, OnlyRegularFilesAreRead) {
    auto dir = std::filesystem::temp_directory_path() / ("ws-json-file-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "ok.json") << R"({"a": 1})";
    std::ofstream(dir / "big.json") << "[" << std::string(100, ' ') << "]";
    JsonLimits limits;
    limits.maxBytes = 64;
    struct Case {
        std::string path;
        std::string error;
    };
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

TEST(JsonFile, MembersOfTheWrongTypeAreNamed) {
    auto doc = nlohmann::json::parse(R"({"shader": 1, "speed": 1e300, "tracks": {}, "name": "x", "f": 2.5})");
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
    EXPECT_EQ(jsonMember(doc, "absent", std::string("y")), "y");
    EXPECT_EQ(jsonMember(doc, "f", 0.f), 2.5f);
    EXPECT_TRUE(jsonList(doc, "absent").empty());
}

} // namespace
} // namespace ws::test
