#pragma once
// The renderer's GL in the browser: WebGL2, that is OpenGL ES 3.0, under the names the desktop
// loader gives it. What ES lacks is mapped to what it has (engine/platform/web/gl_es.cpp):
// shaders get the ES version header and default precisions, the one-buffer draw target call goes
// through glDrawBuffers, depth textures are allocated as ES wants them, and the desktop-only enable
// for shader point sizes (always on in ES) is dropped.
#include <GLES3/gl3.h>

#define GL_PROGRAM_POINT_SIZE 0x8642
#define GL_DEPTH_COMPONENT32 0x81A7

#ifdef __cplusplus
extern "C" {
#endif
void ws_es_ShaderSource(GLuint shader, GLsizei count, const GLchar* const* string, const GLint* length);
void ws_es_DrawBuffer(GLenum buf);
void ws_es_Enable(GLenum cap);
void ws_es_Disable(GLenum cap);
void ws_es_TexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height,
                      GLint border, GLenum format, GLenum type, const void* pixels);
#ifdef __cplusplus
}
#endif

#define glShaderSource ws_es_ShaderSource
#define glDrawBuffer ws_es_DrawBuffer
#define glEnable ws_es_Enable
#define glDisable ws_es_Disable
#define glTexImage2D ws_es_TexImage2D

// The context is WebGL2 or the window did not open.
inline int epoxy_gl_version() { return 30; }
inline bool epoxy_is_desktop_gl() { return false; }
