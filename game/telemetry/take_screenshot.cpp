/*
 * Saves a numbered screenshot when F9 goes down, choosing the folder and a free file name anew for
 * each press.
 */
#include "game/telemetry/take_screenshot.h"

#include "engine/input/input.h"
#include "engine/platform/install_paths.h"
#include "engine/platform/platform_services.h"
#include "engine/platform/screen.h"

#include <limits>
#include <system_error>

namespace ws {

std::filesystem::path TakeScreenshot::screenshotFolder() {
    std::error_code ec;
    // The error_code overload returns false instead of throwing, so an unreadable pictures folder
    // falls back to the data folder.
    if (std::filesystem::path pictures = picturesFolder();
        !pictures.empty() && std::filesystem::is_directory(pictures, ec))
        return pictures;
    return DataFolder::path();
}

std::string TakeScreenshot::nextScreenshotName() {
    const std::filesystem::path folder = screenshotFolder();
    std::filesystem::path file;
    std::error_code ec;
    // The counter moves before each test: from 0, with screenshot1.png and screenshot2.png
    // present, the result is screenshot3.png. If the existence test itself fails it returns false,
    // and the loop ends with that name.
    do {
        // Wrap instead of overflowing; two billion screenshots in one folder is not a real case.
        screenshotCount = screenshotCount == std::numeric_limits<std::int32_t>::max() ? 1 : screenshotCount + 1;
        file = folder / ("screenshot" + std::to_string(screenshotCount) + ".png");
    } while (std::filesystem::exists(file, ec));
    return file.string();
}

void TakeScreenshot::onUpdate() {
    if (!Input::getKeyDown("f9")) return;
    Screen::capture(nextScreenshotName());
}

} // namespace ws
