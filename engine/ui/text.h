#pragma once
// Text widgets. With richText on, the text may carry markup:
//   <color=red>..</color>  <color=#rrggbb>..</color>  <color=#rrggbbaa>..</color>
//   <b>..</b>  <i>..</i>  <size=N>..</size>
// A tag without its partner (a log console trimmed through a tag) shows as plain characters.
#include "engine/core/math.h"
#include "engine/core/object.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ws {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};
enum class FontStyle { Normal, Bold, Italic, BoldItalic };
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

// One stretch of text in one style.
struct TextRun {
    std::string text;
    Color color;
    bool bold = false;
    bool italic = false;
    float size = 0; // font size in canvas units; 0 = the widget's size
    bool operator==(const TextRun& o) const {
        return text == o.text && color.r == o.color.r && color.g == o.color.g && color.b == o.color.b &&
               color.a == o.color.a && bold == o.bold && italic == o.italic && size == o.size;
    }
};

// Splits marked-up text into styled runs, starting from the given style.
std::vector<TextRun> parseRichText(std::string_view text, const Color& base, bool bold = false,
                                   bool italic = false);
// The characters a reader sees: matched tags removed.
std::string stripRichText(std::string_view text);
// "red", "green", ... (the markup's colour names) or "#rrggbb" / "#rrggbbaa".
bool parseColorValue(std::string_view value, Color& out);

class Text : public Behaviour {
public:
    std::string text;
    int fontSize = 14; // canvas units
    Color color{50.f / 255.f, 50.f / 255.f, 50.f / 255.f, 1};
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool richText = true;
    std::string font = "DejaVuSans";
    FontStyle fontStyle = FontStyle::Normal;
    float lineSpacing = 1;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    bool raycastTarget = true;

    // The runs to draw: the parsed markup with richText on, else the whole text in one run.
    std::vector<TextRun> runs() const;
    // Size the text needs, in canvas units, wrapped at maxWidth (<= 0: no wrapping).
    Vec2 preferredSize(float maxWidth = 0) const;

    // Text size measurement. Headless uses an estimate from DejaVu Sans's proportions; the
    // renderer installs its font metrics so layout matches what is drawn.
    using Measurer = std::function<Vec2(const Text& text, std::string_view plain, float maxWidth)>;
    static void setMeasurer(Measurer m);
    static Vec2 estimateSize(std::string_view plain, float fontSize, float lineSpacing, float maxWidth);
};

enum class FitMode { Unconstrained, PreferredSize };

// Sizes its object's rectangle to the text on the same object (a growing log in a scroll area).
class ContentSizeFitter : public Behaviour {
public:
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;
    // Applies the fit now; the UI system also does it before every layout.
    void fit();
};

} // namespace ws
