#pragma once
// The GL context the window asks for: OpenGL 3.3 core on the desktop, OpenGL ES 3.0 (WebGL2) in
// the browser. One definition per build (gl_context_desktop.cpp, web/gl_context_web.cpp).

namespace ws {

struct GlContextRequest {
    int major = 3;
    int minor = 3;
    bool es = false;       // an ES context instead of a core profile
    const char* name = ""; // "OpenGL 3.3 core", for messages
};

const GlContextRequest& glContextRequest();

} // namespace ws
