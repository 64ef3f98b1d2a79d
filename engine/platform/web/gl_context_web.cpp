/*
 * Hands the window code a request for an ES 3.0 context.
 */
#include "engine/platform/gl_context.h"

namespace ws {

const GlContextRequest& glContextRequest() {
    static const GlContextRequest webgl2{3, 0, true, "OpenGL ES 3.0 (WebGL2)"};
    return webgl2;
}

} // namespace ws
