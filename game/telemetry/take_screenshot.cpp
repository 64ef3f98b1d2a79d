#include "game/telemetry/take_screenshot.h"

#include "engine/input/input.h"
#include "engine/platform/screen.h"

#include <filesystem>
#include <limits>
#include <system_error>

namespace ws {

std::string TakeScreenshot::nextScreenshotName() {
    std::string name;
    std::error_code ec;
    do {
        // Wrap instead of overflowing; two billion screenshots in one folder is not a real case.
        screenshotCount = screenshotCount == std::numeric_limits<std::int32_t>::max() ? 1 : screenshotCount + 1;
        name = "screenshot" + std::to_string(screenshotCount) + ".png";
    } while (std::filesystem::exists(name, ec));
    return name;
}

void TakeScreenshot::onUpdate() {
    if (!Input::getKeyDown("f9")) return;
    Screen::capture(nextScreenshotName());
}

} // namespace ws
