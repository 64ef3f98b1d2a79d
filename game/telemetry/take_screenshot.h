#pragma once
// The screenshot key: F9 saves the screen to the first free "screenshotN.png" of the screenshot
// folder: the user's pictures folder (XDG_PICTURES_DIR) when it exists, else the data folder, so
// a game started from the desktop's menu does not write wherever it happened to start. The
// counter lives only as long as the component; after a restart the existence test finds the
// first free number again. The render module logs the path it saved to.
#include "engine/core/object.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace ws {

class TakeScreenshot : public Behaviour {
public:
    std::int32_t screenshotCount = 0;

    // The folder screenshots go to (see above).
    static std::filesystem::path screenshotFolder();
    // Advances screenshotCount past every name already taken in screenshotFolder() and returns
    // the first free one as a path in it.
    std::string nextScreenshotName();

    void onUpdate() override;
};

} // namespace ws
