// The GL calls the renderer makes that OpenGL ES 3.0 (WebGL2) has in another form; see
// cmake/web/compat/epoxy/gl.h, which routes them here.
#include "engine/render/shader_es.h"

#include <GLES3/gl3.h>

#include <string>
#include <vector>

#undef glShaderSource
#undef glDrawBuffer
#undef glEnable
#undef glDisable
#undef glTexImage2D

namespace {
constexpr GLenum kProgramPointSize = 0x8642; // desktop only; ES always takes gl_PointSize
constexpr GLenum kDepth32 = 0x81A7;
} // namespace

extern "C" {

void ws_es_ShaderSource(GLuint shader, GLsizei count, const GLchar* const* string, const GLint* length) {
    std::string whole;
    for (GLsizei i = 0; i < count; ++i) {
        if (!string[i]) continue;
        if (length && length[i] >= 0)
            whole.append(string[i], std::size_t(length[i]));
        else
            whole.append(string[i]);
    }
    const std::string es = ws::esShaderSource(whole);
    const GLchar* text = es.c_str();
    glShaderSource(shader, 1, &text, nullptr);
}

void ws_es_DrawBuffer(GLenum buf) { glDrawBuffers(1, &buf); }

void ws_es_Enable(GLenum cap) {
    if (cap != kProgramPointSize) glEnable(cap);
}

void ws_es_Disable(GLenum cap) {
    if (cap != kProgramPointSize) glDisable(cap);
}

void ws_es_TexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height,
                      GLint border, GLenum format, GLenum type, const void* pixels) {
    // ES sizes depth textures by their type: 24 bits come from unsigned ints, 32 from floats.
    if (format == GL_DEPTH_COMPONENT) {
        if (internalformat == GL_DEPTH_COMPONENT24 || internalformat == GL_DEPTH_COMPONENT16)
            type = GL_UNSIGNED_INT;
        if (internalformat == GLint(kDepth32) || internalformat == GL_DEPTH_COMPONENT) {
            internalformat = GL_DEPTH_COMPONENT32F;
            type = GL_FLOAT;
        }
    }
    glTexImage2D(target, level, internalformat, width, height, border, format, type, pixels);
}

} // extern "C"
