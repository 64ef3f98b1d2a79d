/*
 * Enters the log console, its switch, the analytics components and the screenshot key in the
 * engine's type registry, so that data can refer to them by name.
 */
#include "game/telemetry/telemetry_types.h"

#include "engine/core/registry.h"
#include "engine/ui/button.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "game/telemetry/analytics_events.h"
#include "game/telemetry/console_switch.h"
#include "game/telemetry/log_console.h"
#include "game/telemetry/take_screenshot.h"

namespace ws {

void registerTelemetryTypes() {
    // HandleLog and onDrag are not listed as operations: the first is called by the log
    // subscription, the second is an engine override. showScreenLogger should match the log area's
    // active state in the scene, because toggling works from the flag.
    types()
        .add<UpdateLogInText>("UpdateLogInText")
        .field("textBox", &UpdateLogInText::textBox)
        .field("screenLoggerParent", &UpdateLogInText::screenLoggerParent)
        .field("logArea", &UpdateLogInText::logArea)
        .field("hideCanvasBtn", &UpdateLogInText::hideCanvasBtn)
        .field("showError", &UpdateLogInText::showError)
        .field("showStack", &UpdateLogInText::showStack)
        .field("showScreenLogger", &UpdateLogInText::showScreenLogger)
        .field("logging", &UpdateLogInText::logging)
        .op("clearFromTop", &UpdateLogInText::clearFromTop)
        .op("clearAllLog", &UpdateLogInText::clearAllLog)
        .op("PauseAndResumeLog", &UpdateLogInText::PauseAndResumeLog)
        .op("toggleScreenLogger", &UpdateLogInText::toggleScreenLogger)
        .op("toggleErrorLog", &UpdateLogInText::toggleErrorLog)
        .op("toggleStack", &UpdateLogInText::toggleStack);
    types().add<ConsoleSwitch>("ConsoleSwitch").field("console", &ConsoleSwitch::console);
    // The analytics components are registered beside their own code, so a new field of theirs is
    // added there.
    registerAnalyticsEventTypes();
    // A count set in the data shifts the search: with 10, the first name tried is
    // screenshot11.png.
    types().add<TakeScreenshot>("TakeScreenshot").field("screenshotCount", &TakeScreenshot::screenshotCount);
}

} // namespace ws
