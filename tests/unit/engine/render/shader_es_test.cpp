/*
 * Checks that esShaderSource replaces the version line of a desktop GLSL shader with an ES 3.00
 * header and leaves the other text alone. Whole strings are compared, so a lost or added newline
 * fails as well.
 */
#include "engine/render/shader_es.h"

#include <gtest/gtest.h>

namespace ws::test {
namespace {

// ES fragment shaders have no default precision for floats or shadow samplers, so the header must
// declare them. It ends in a newline, which is why a version line without one still gives exactly
// this text.
constexpr const char* kEsHeader = "#version 300 es\n"
                                  "precision highp float;\n"
                                  "precision highp int;\n"
                                  "precision highp sampler2D;\n"
                                  "precision highp sampler2DShadow;\n";

TEST(EsShaderSource, VersionLineBecomesEsWithPrecisionsAndTheRestStays) {
    struct Case {
        const char* name;
        std::string desktop;
        std::string es;
    };
    const Case cases[] = {
        {"core profile", "#version 330 core\nin vec3 p;\nvoid main() {}\n",
         std::string(kEsHeader) + "in vec3 p;\nvoid main() {}\n"},
        {"blank line before", "\n#version 330 core\nvoid main() {}",
         "\n" + std::string(kEsHeader) + "void main() {}"},
        {"version alone, no newline", "#version 330 core", kEsHeader},
        {"no version line", "void main() {}\n", "void main() {}\n"},
        {"only the first directive", "#version 330 core\n// #version 150\n",
         std::string(kEsHeader) + "// #version 150\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(esShaderSource(c.desktop), c.es) << c.name;
}

} // namespace
} // namespace ws::test
