/*
 * Builds shader programs, refills streaming buffers and reports GL errors, all on the current GL
 * context. buildProgram runs both stages through compile, which passes its log back through the
 * same error string. Each failure path deletes the shaders or program made so far and returns 0,
 * so the caller has nothing to release.
 */
#include "engine/render/gl_util.h"

#include "engine/log/log.h"

namespace ws::gl {

namespace {
GLuint compile(GLenum type, const char* src, const char* name, std::string& error) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        // Holds at least one byte even when the driver reports no log.
        std::string log(size_t(len > 1 ? len : 1), '\0');
        glGetShaderInfoLog(s, len, nullptr, log.data());
        error = std::string(name) + (type == GL_VERTEX_SHADER ? " vertex" : " fragment") + " shader: " + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}
} // namespace

GLuint buildProgram(const char* name, const char* vertex, const char* fragment, std::string& error,
                    const char* defines) {
    const std::string head = std::string(kShaderVersionLine) + defines;
    GLuint vs = compile(GL_VERTEX_SHADER, (head + vertex).c_str(), name, error);
    if (!vs) return 0;
    GLuint fs = compile(GL_FRAGMENT_SHADER, (head + fragment).c_str(), name, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Attached shaders are only marked for deletion here; GL frees them once the program is gone.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
        std::string log(size_t(len > 1 ? len : 1), '\0');
        glGetProgramInfoLog(p, len, nullptr, log.data());
        error = std::string(name) + " program: " + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

void upload(GLenum target, GLuint buffer, size_t& capacity, const void* data, size_t bytes) {
    glBindBuffer(target, buffer);
    if (bytes > capacity) {
        // Reserves half as much again, so 1000 bytes give a capacity of 1500 and slow growth keeps
        // one size for a while. The caller keeps one capacity per buffer, matching its real size.
        capacity = bytes + bytes / 2;
        glBufferData(target, GLsizeiptr(capacity), nullptr, GL_STREAM_DRAW);
    } else {
        glBufferData(target, GLsizeiptr(capacity), nullptr, GL_STREAM_DRAW);
    }
    if (bytes) glBufferSubData(target, 0, GLsizeiptr(bytes), data);
}

bool checkErrors(const char* where) {
    bool any = false;
    // One glGetError call returns one recorded error, so it is read until none is left.
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
        logError("GL error 0x{:x} in {}", unsigned(e), where);
        any = true;
    }
    return any;
}

} // namespace ws::gl
