/*
 * Collects debug lines into one shared list, capped at maxLines, and empties it when collecting is
 * switched off.
 */
#include "engine/render/debug_draw.h"

namespace ws {

void Debug::drawLine(const Vec3& a, const Vec3& b, const Color& color) {
    if (!enabled_ || !collecting_ || lines_.size() >= maxLines) return;
    lines_.push_back(Line{a, b, color});
}

void Debug::setCollecting(bool on) {
    collecting_ = on;
    if (on)
        lines_.reserve(4096);
    else
        lines_.clear();
}

} // namespace ws
