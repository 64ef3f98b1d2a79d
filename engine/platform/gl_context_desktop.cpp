/*
 * Gives every caller the same constant request: desktop OpenGL 3.3 core.
 */
#include "engine/platform/gl_context.h"

namespace ws {

const GlContextRequest& glContextRequest() {
    static const GlContextRequest desktop{3, 3, false, "OpenGL 3.3 core"};
    return desktop;
}

} // namespace ws
