#pragma once
// Debug lines for paths, targets and rays. They cost nothing unless the debug flag is on (the
// "debug.lines" setting, or F3 in the window) and a renderer is there to draw them; lines drawn
// during a frame are shown once, by that frame's render.
#include "engine/core/math.h"

#include <vector>

namespace ws {

class Debug {
public:
    struct Line {
        Vec3 a, b;
        Color color;
    };

    static void drawLine(const Vec3& a, const Vec3& b, const Color& color = Color{1, 1, 1, 1});
    static void drawRay(const Vec3& from, const Vec3& direction, const Color& color = Color{1, 1, 1, 1}) {
        drawLine(from, from + direction, color);
    }

    static bool linesEnabled() { return enabled_; }
    static void setLinesEnabled(bool on) { enabled_ = on; }

    // For the renderer: collect only while it is there to draw, so headless runs keep nothing.
    static void setCollecting(bool on);
    static const std::vector<Line>& lines() { return lines_; }
    static void clearLines() { lines_.clear(); }

    static constexpr size_t maxLines = 1 << 16;

private:
    static inline bool enabled_ = false;
    static inline bool collecting_ = false;
    static inline std::vector<Line> lines_;
};

} // namespace ws
