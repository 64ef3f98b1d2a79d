/*
 * Turns marked-up text into styled runs and works out how much room a text needs. parseRichText
 * gets the paired tags from matchTags, walks them in source order and emits the characters between
 * them in the style then in force. Text::runs supplies the runs to draw, while preferredSize
 * strips the markup through the same parser, so both agree on what counts as a tag. A single
 * shared measurer computes sizes when one is installed; otherwise estimateSize answers.
 * ContentSizeFitter::fit writes the resulting size back to the rectangle.
 */
#include "engine/ui/text.h"

#include "engine/ui/rect_transform.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace ws {

namespace {

// One measurer serves every Text. As a function-local static it is built on first use, so it can
// be set even during static initialization.
Text::Measurer& measurer() {
    static Text::Measurer m;
    return m;
}

struct NamedColor {
    const char* name;
    unsigned rgb;
};
// Names must be lower case, because parseColorValue lowers its input before comparing.
constexpr NamedColor kNamed[] = {
    {"aqua", 0x00ffff},    {"black", 0x000000},    {"blue", 0x0000ff},      {"brown", 0xa52a2a},
    {"cyan", 0x00ffff},    {"darkblue", 0x0000a0}, {"fuchsia", 0xff00ff},   {"green", 0x008000},
    {"grey", 0x808080},    {"gray", 0x808080},     {"lightblue", 0xadd8e6}, {"lime", 0x00ff00},
    {"magenta", 0xff00ff}, {"maroon", 0x800000},   {"navy", 0x000080},      {"olive", 0x808000},
    {"orange", 0xffa500},  {"purple", 0x800080},   {"red", 0xff0000},       {"silver", 0xc0c0c0},
    {"teal", 0x008080},    {"white", 0xffffff},    {"yellow", 0xffff00},
};

enum class TagKind { Bold, Italic, Color, Size };

struct Tag {
    size_t begin = 0, end = 0; // [begin, end) in the source, '<' to '>' inclusive
    TagKind kind{};
    bool closing = false;
    Color color;
    float size = 0;
    // Set by matchTags on both halves of a pair; parseRichText leaves a tag without it in the
    // text.
    bool matched = false;
};

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast matters: std::tolower is undefined for negative values, which bytes of UTF-8 text
    // can be where char is signed.
    for (auto& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// Reads the tag at text[i] == '<'; false when it is not a known, well-formed tag.
bool readTag(std::string_view text, size_t i, Tag& tag) {
    size_t close = text.find('>', i + 1);
    if (close == std::string_view::npos) return false;
    std::string_view body = text.substr(i + 1, close - i - 1);
    // A '<' inside the body means this one was plain text. In "a < <b>" the first '<' is refused
    // here, and the scan goes on to find the real tag.
    if (body.find('<') != std::string_view::npos) return false;
    tag.begin = i;
    tag.end = close + 1;
    tag.closing = !body.empty() && body[0] == '/';
    if (tag.closing) body.remove_prefix(1);
    std::string name = lower(body.substr(0, body.find('=')));
    std::string_view value;
    if (auto eq = body.find('='); eq != std::string_view::npos) value = unquote(body.substr(eq + 1));
    // A closing tag takes no value, so "</color=red>" stays plain text.
    if (tag.closing && !value.empty()) return false;
    if (name == "b")
        tag.kind = TagKind::Bold;
    else if (name == "i")
        tag.kind = TagKind::Italic;
    else if (name == "color")
        tag.kind = TagKind::Color;
    else if (name == "size")
        tag.kind = TagKind::Size;
    else
        return false;
    // The sizes differ when an '=' follows the name, so this refuses "</b=>", whose empty value
    // passed the check above.
    if (tag.closing) return body.size() == name.size();
    if (tag.kind == TagKind::Bold || tag.kind == TagKind::Italic) return body.size() == name.size();
    if (value.empty()) return false;
    if (tag.kind == TagKind::Color) return parseColorValue(value, tag.color);
    std::string v(value);
    char* endp = nullptr;
    double d = std::strtod(v.c_str(), &endp);
    // The whole value must be a number, so "12px" fails. Writing !(d > 0) instead of d <= 0 also
    // refuses NaN.
    if (endp != v.c_str() + v.size() || !(d > 0) || d > 1000) return false;
    tag.size = float(d);
    return true;
}

// Finds the tags and pairs each closing tag with the nearest open tag of its kind; whatever
// stays unpaired is shown as text.
std::vector<Tag> matchTags(std::string_view text) {
    std::vector<Tag> tags;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '<') continue;
        Tag t;
        if (readTag(text, i, t)) {
            tags.push_back(t);
            // The loop's ++i then lands on the first character after the tag.
            i = t.end - 1;
        }
    }
    std::vector<size_t> open;
    for (size_t k = 0; k < tags.size(); ++k) {
        if (!tags[k].closing) {
            open.push_back(k);
            continue;
        }
        // Searches from the innermost open tag outwards and passes over other kinds, so
        // overlapping tags still pair up: "<b><i>x</b>y</i>" matches both.
        for (size_t s = open.size(); s-- > 0;) {
            if (tags[open[s]].kind != tags[k].kind) continue;
            tags[open[s]].matched = tags[k].matched = true;
            // Removes just the paired tag; those opened after it stay available for their own
            // closing tags.
            open.erase(open.begin() + long(s));
            break;
        }
    }
    return tags;
}

} // namespace

bool parseColorValue(std::string_view value, Color& out) {
    if (value.empty()) return false;
    if (value[0] == '#') {
        std::string_view hex = value.substr(1);
        if (hex.size() != 6 && hex.size() != 8) return false;
        unsigned long x = 0;
        for (char c : hex) {
            int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                    : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                    : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                                : -1;
            if (d < 0) return false;
            // Each digit shifts in four bits; eight digits fill 32 bits, which unsigned long is
            // guaranteed to hold.
            x = (x << 4) | unsigned(d);
        }
        // Six digits carry no alpha, so an opaque one is appended: "#ff8000" becomes 0xff8000ff,
        // and both forms unpack alike.
        if (hex.size() == 6) x = (x << 8) | 0xff;
        out = {float((x >> 24) & 0xff) / 255.f, float((x >> 16) & 0xff) / 255.f, float((x >> 8) & 0xff) / 255.f,
               float(x & 0xff) / 255.f};
        return true;
    }
    std::string n = lower(value);
    for (auto& c : kNamed)
        if (n == c.name) {
            out = {float((c.rgb >> 16) & 0xff) / 255.f, float((c.rgb >> 8) & 0xff) / 255.f,
                   float(c.rgb & 0xff) / 255.f, 1};
            return true;
        }
    return false;
}

std::vector<TextRun> parseRichText(std::string_view text, const Color& base, bool bold, bool italic) {
    std::vector<Tag> tags = matchTags(text);
    // The base entries stay at the bottom of both stacks. Only matched tags push and pop, and each
    // matched closing tag follows its opening one, so back() always has an element.
    std::vector<Color> colors{base};
    std::vector<float> sizes{0};
    // Depths rather than flags: in a bold widget "<b>x</b>" goes from 1 to 2 and back to 1, so the
    // text after it stays bold.
    int boldDepth = bold ? 1 : 0, italicDepth = italic ? 1 : 0;
    std::vector<TextRun> runs;
    auto emit = [&](std::string_view chars) {
        if (chars.empty()) return;
        TextRun r;
        r.color = colors.back();
        r.bold = boldDepth > 0;
        r.italic = italicDepth > 0;
        r.size = sizes.back();
        if (!runs.empty()) {
            TextRun& last = runs.back();
            bool same = last.bold == r.bold && last.italic == r.italic && last.size == r.size &&
                        last.color.r == r.color.r && last.color.g == r.color.g && last.color.b == r.color.b &&
                        last.color.a == r.color.a;
            // Joins neighbours of equal style, so "a<b></b>c" gives the single run "ac".
            if (same) {
                last.text += chars;
                return;
            }
        }
        r.text = std::string(chars);
        runs.push_back(std::move(r));
    };
    size_t pos = 0;
    for (const Tag& t : tags) {
        // pos does not move past an unmatched tag, so its characters go out with the next emit.
        if (!t.matched) continue;
        emit(text.substr(pos, t.begin - pos));
        pos = t.end;
        switch (t.kind) {
        case TagKind::Bold: boldDepth += t.closing ? -1 : 1; break;
        case TagKind::Italic: italicDepth += t.closing ? -1 : 1; break;
        case TagKind::Color:
            if (t.closing)
                colors.pop_back();
            else
                colors.push_back(t.color);
            break;
        case TagKind::Size:
            if (t.closing)
                sizes.pop_back();
            else
                sizes.push_back(t.size);
            break;
        }
    }
    emit(text.substr(pos));
    return runs;
}

std::string stripRichText(std::string_view text) {
    std::string out;
    // The base colour is arbitrary here, as only the characters are kept.
    for (auto& r : parseRichText(text, Color{})) out += r.text;
    return out;
}

std::vector<TextRun> Text::runs() const {
    bool b = fontStyle == FontStyle::Bold || fontStyle == FontStyle::BoldItalic;
    bool i = fontStyle == FontStyle::Italic || fontStyle == FontStyle::BoldItalic;
    if (richText) return parseRichText(text, color, b, i);
    if (text.empty()) return {};
    TextRun r;
    r.text = text;
    r.color = color;
    r.bold = b;
    r.italic = i;
    return {r};
}

void Text::setMeasurer(Measurer m) { measurer() = std::move(m); }

Vec2 Text::estimateSize(std::string_view plain, float size, float spacing, float maxWidth) {
    // DejaVu Sans: about 0.55 em per character on average, 1.16 em from line to line.
    const float advance = 0.55f * size;
    const float lineHeight = 1.16f * size * spacing;
    float widest = 0;
    int lines = 0;
    size_t start = 0;
    // With <=, an empty text still counts one line, and "a\n" counts two, the second one empty.
    while (start <= plain.size()) {
        size_t nl = plain.find('\n', start);
        std::string_view line =
            plain.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        // Count code points, not bytes.
        float w = 0;
        for (unsigned char c : line)
            if ((c & 0xc0) != 0x80) w += advance;
        if (maxWidth > 0 && w > maxWidth) {
            // Wrapping is estimated from width alone, ignoring word boundaries. At size 20 the
            // advance is 11, so ten characters take 110; with maxWidth 50 that makes 3 lines.
            int wrapped = int(std::ceil(w / maxWidth));
            lines += wrapped;
            widest = std::max(widest, maxWidth);
        } else {
            ++lines;
            widest = std::max(widest, w);
        }
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return Vec2(widest, float(lines) * lineHeight);
}

Vec2 Text::preferredSize(float maxWidth) const {
    std::string plain = richText ? stripRichText(text) : text;
    // A text that may overflow sideways never wraps, whatever width the caller offers.
    if (horizontalOverflow == HorizontalWrapMode::Overflow) maxWidth = 0;
    if (auto& m = measurer()) return m(*this, plain, maxWidth);
    return estimateSize(plain, float(fontSize), lineSpacing, maxWidth);
}

void ContentSizeFitter::fit() {
    auto* rt = getComponent<RectTransform>();
    auto* t = getComponent<Text>();
    if (!rt || !t || !isActiveAndEnabled()) return;
    UiFrame f = rt->frame();
    // A width that is being fitted must be measured without wrapping; otherwise the text wraps at
    // the present width and only its height may follow.
    Vec2 pref = t->preferredSize(horizontalFit == FitMode::PreferredSize ? 0 : f.local.width);
    // The anchored span is what the parent gives; sizeDelta adds the rest.
    Vec2 span = f.local.size() - rt->sizeDelta;
    if (horizontalFit == FitMode::PreferredSize) rt->sizeDelta.x = pref.x - span.x;
    if (verticalFit == FitMode::PreferredSize) rt->sizeDelta.y = pref.y - span.y;
}

} // namespace ws
