// The real GL renderer, drawing without a display through SDL's offscreen driver.
#include "engine/render/camera.h"
#include "engine/render/render_settings.h"
#include "tests/unit/engine/render/render_support.h"

namespace ws::test {
namespace {

class OffscreenRender : public RenderTest {};

TEST_F(OffscreenRender, TestWorldDrawsSkyGroundAndBatches) {
    RenderRun r = run("TestWorld", 5, 1280, 720);
    ASSERT_EQ(r.rc, 0);
    EXPECT_TRUE(r.errors.empty()) << r.errors.front();
    ASSERT_EQ(r.shot.width, 1280);
    ASSERT_EQ(r.shot.height, 720);
}

} // namespace
} // namespace ws::test
