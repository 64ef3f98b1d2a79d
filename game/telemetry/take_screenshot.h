#pragma once
// The screenshot key: F9 saves the screen to the first free "screenshotN.png" in the working
// folder. The counter lives only as long as the component; after a restart the existence test
// finds the first free number again.
#include "engine/core/object.h"

#include <cstdint>
#include <string>

namespace ws {

class TakeScreenshot : public Behaviour {
public:
    std::int32_t screenshotCount = 0;

    // Advances screenshotCount past every name already taken and returns the first free one.
    std::string nextScreenshotName();

    void onUpdate() override;
};

} // namespace ws
