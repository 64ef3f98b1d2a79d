#pragma once
// Small GL helpers shared by the scene and UI renderers. Internal to engine/render: only .cpp
// files include this (it pulls in epoxy).
#include <epoxy/gl.h>

#include <string>
#include <vector>

namespace ws::gl {

// The first line of every program's sources, added by buildProgram: a port to another GL dialect
// changes it (and adds what that dialect needs) here, in one place. The sources themselves use
// nothing beyond GLSL ES 3.0.
inline const char* kShaderVersionLine = "#version 330 core\n";

// Compiles and links a vertex + fragment program from sources without a version line; `defines`
// (#define lines) go right after it. On failure returns 0 and the log in `error`.
GLuint buildProgram(const char* name, const char* vertex, const char* fragment, std::string& error,
                    const char* defines = "");

// Uniform location or -1 (a uniform the compiler optimised away is not an error).
inline GLint uniform(GLuint program, const char* name) { return glGetUniformLocation(program, name); }

// Grows `buffer` to hold `bytes` and fills it, orphaning the old storage so the driver never
// waits for the previous frame to finish with it.
void upload(GLenum target, GLuint buffer, size_t& capacity, const void* data, size_t bytes);

// Logs GL errors raised since the last call, tagged with `where`; returns true when there were any.
bool checkErrors(const char* where);

} // namespace ws::gl
