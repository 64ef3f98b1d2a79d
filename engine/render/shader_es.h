#pragma once
// The renderer's GLSL 3.30 core shaders as OpenGL ES 3.0 (WebGL2) takes them: the version line
// becomes "#version 300 es" followed by default precisions (ES has none for floats in fragment
// shaders, nor for shadow samplers). Text without a version line is returned as it is.
#include <string>
#include <string_view>

namespace ws {

std::string esShaderSource(std::string_view desktopSource);

} // namespace ws
