/*
 * Checks how marked-up text is split into styled runs, how a Text widget's settings affect those
 * runs, and how colour values are parsed. describe() turns a list of runs into one short string,
 * so whole results can be compared at a glance. Text that does not form valid markup is expected
 * to survive as plain characters.
 */
#include "engine/ui/text.h"

#include <gtest/gtest.h>

namespace ws::test {
namespace {

constexpr Color kBase{0.2f, 0.2f, 0.2f, 1};
constexpr Color kRed{1, 0, 0, 1};
// The colour name "green" stands for half intensity, 128 of 255, not for full green.
constexpr Color kGreen{0, 128.f / 255.f, 0, 1};

// Writes each run as "[text|colour,flags]", for example "[big|base,s30]". Colours are compared
// exactly and without alpha, so a run of the right colour but the wrong opacity would look the
// same here.
std::string describe(const std::vector<TextRun>& runs) {
    std::string out;
    for (auto& r : runs) {
        out += "[" + r.text + "|";
        out += (r.color.r == kRed.r && r.color.g == kRed.g && r.color.b == kRed.b)         ? "red"
               : (r.color.r == kGreen.r && r.color.g == kGreen.g && r.color.b == kGreen.b) ? "green"
               : (r.color.r == kBase.r && r.color.g == kBase.g)                            ? "base"
                                                                                           : "other";
        if (r.bold) out += ",b";
        if (r.italic) out += ",i";
        // A size of zero means the run sets none of its own, so nothing is printed for it.
        if (r.size > 0) out += ",s" + std::to_string(int(r.size));
        out += "]";
    }
    return out;
}

TEST(RichTextTest, ParsesTheMarkupIntoStyledRuns) {
    struct Case {
        const char* text;
        const char* runs;
    };
    // A tag counts as markup only if it is known, has a valid value and has a partner. Closing a
    // tag returns to the style around it: after the inner green ends, " out" is red again. Tags
    // may also close in crossed order, as the last case shows.
    std::vector<Case> cases = {
        {"plain", "[plain|base]"},
        {"", ""},
        {"<color=red>boom</color> \n", "[boom|red][ \n|base]"},
        {"a<color=green>stack</color> \nb", "[a|base][stack|green][ \nb|base]"},
        {"<color=#ff0000>hex</color>", "[hex|red]"},
        {"<color=#FF0000FF>hex with alpha</color>", "[hex with alpha|red]"},
        {"<color=\"red\">quoted</color>", "[quoted|red]"},
        {"<b>bold <i>both</i></b> none", "[bold |base,b][both|base,b,i][ none|base]"},
        {"<size=30>big</size>", "[big|base,s30]"},
        {"<color=red>out <color=green>in</color> out</color>", "[out |red][in|green][ out|red]"},
        // A log trimmed through a tag: the cut tag and its orphaned partner show as text.
        {"olor=red>error</color> \nnext", "[olor=red>error</color> \nnext|base]"},
        {"<color=red>never closed", "[<color=red>never closed|base]"},
        {"</b>stray close", "[</b>stray close|base]"},
        {"<color=nosuch>x</color>", "[<color=nosuch>x</color>|base]"},
        {"<unknown>tag</unknown>", "[<unknown>tag</unknown>|base]"},
        {"a < b > c", "[a < b > c|base]"},
        {"<color=red><b>x</color></b>", "[x|red,b]"},
    };
    for (auto& c : cases) EXPECT_EQ(describe(parseRichText(c.text, kBase)), c.runs) << c.text;
    EXPECT_EQ(stripRichText("<color=red>boom</color> \n<b>x</b>"), "boom \nx");
}

TEST(RichTextTest, TextWidgetRunsFollowTheRichTextFlagAndStyle) {
    Text t;
    t.text = "<color=red>a</color>";
    t.color = kBase;
    EXPECT_EQ(describe(t.runs()), "[a|red]");
    // With the flag off the tags are ordinary characters, and the whole text is one run in the
    // widget's own colour.
    t.richText = false;
    EXPECT_EQ(describe(t.runs()), "[<color=red>a</color>|base]");
    // The widget's style applies to its runs even when markup is off.
    t.fontStyle = FontStyle::BoldItalic;
    EXPECT_EQ(describe(t.runs()), "[<color=red>a</color>|base,b,i]");
}

TEST(RichTextTest, ColourValues) {
    struct Case {
        const char* value;
        bool ok;
        Color want;
    };
    std::vector<Case> cases = {
        {"red", true, kRed},     {"RED", true, kRed},
        {"green", true, kGreen}, {"#00000080", true, {0, 0, 0, 128.f / 255.f}},
        {"#12345", false, {}},   {"#gg0000", false, {}},
        {"", false, {}},         {"chartreuse", false, {}},
    };
    for (auto& c : cases) {
        // Starts outside the 0..1 range of a colour, so a channel the parser failed to write would
        // show up.
        Color got{9, 9, 9, 9};
        EXPECT_EQ(parseColorValue(c.value, got), c.ok) << c.value;
        // After a refusal only the return value matters; what is left in got is not checked.
        if (!c.ok) continue;
        EXPECT_FLOAT_EQ(got.r, c.want.r) << c.value;
        EXPECT_FLOAT_EQ(got.g, c.want.g) << c.value;
        EXPECT_FLOAT_EQ(got.b, c.want.b) << c.value;
        // Colours without an alpha part must come out opaque, while the hex digits 80 are 128,
        // giving 128 / 255.
        EXPECT_FLOAT_EQ(got.a, c.want.a) << c.value;
    }
}

} // namespace
} // namespace ws::test
