#include "engine/render/shader_es.h"

namespace ws {

std::string esShaderSource(std::string_view src) {
    // Only blanks and comments may come before "#version"; the first directive is the one.
    std::size_t at = src.find("#version");
    if (at == std::string_view::npos) return std::string(src);
    std::size_t end = src.find('\n', at);
    if (end == std::string_view::npos) end = src.size();
    std::string out;
    out.reserve(src.size() + 128);
    out.append(src.substr(0, at));
    out.append("#version 300 es\n"
               "precision highp float;\n"
               "precision highp int;\n"
               "precision highp sampler2D;\n"
               "precision highp sampler2DShadow;\n");
    // The rest as it is: a compile error's line number is the desktop one plus the four
    // precision lines.
    if (end < src.size()) out.append(src.substr(end + 1));
    return out;
}

} // namespace ws
