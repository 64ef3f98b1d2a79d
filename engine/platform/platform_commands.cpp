// Scenario expectations on the platform services:
//   expect opened "URL" | none     the opener accepted URL (as asked, or as the web address it
//                                  became) since the scenario began; none: it accepted nothing
//   expect vibrations N            the device vibrated N times since the scenario began
//   expect sleeptimeout never|N    the screen-sleep setting
//   focus lost|back                the game goes to the background and comes back, as when its
//                                  window loses and regains focus (sounds held, level paused)
//   expect audiopaused true|false  whether the sounds are held
#include "engine/audio/audio.h"
#include "engine/core/registry.h"
#include "engine/platform/platform_services.h"
#include "engine/scenario/scenario.h"

#include <utility>

namespace ws {

namespace {

std::string openedList() {
    std::string out;
    for (auto& r : UrlOpener::opened()) out += (out.empty() ? "" : ", ") + ("\"" + r.url + "\"");
    return out.empty() ? "nothing was opened" : "opened: " + out;
}

} // namespace

void registerPlatformTypes() {
    types()
        .add<DeviceActions>("DeviceActions")
        .op("OpenURL", &DeviceActions::OpenURL)
        .op("Vibrate", &DeviceActions::Vibrate)
        .op("KeepScreenOn", &DeviceActions::KeepScreenOn)
        .op("Quit", &DeviceActions::Quit);
    // Types are registered again for each engine of a test run; one reset hook is enough.
    static bool hooked = false;
    if (!std::exchange(hooked, true))
        ScenarioCommands::addResetHook([] {
            UrlOpener::clearOpened();
            Handheld::resetVibrationCount();
            Screen::setSleepTimeout(Screen::SystemSetting);
            setApplicationFocus(true);
        });
    ScenarioCommands::add("focus", [](ScenarioContext& ctx, const ScenarioLine& l) {
        if (l.argc() != 1 || (l.arg(0) != "lost" && l.arg(0) != "back"))
            return ctx.error("usage: focus lost|back");
        setApplicationFocus(l.arg(0) == "back");
        return true;
    });
    ScenarioCommands::add("expect audiopaused", [](ScenarioContext& ctx, const ScenarioLine& l) {
        if (l.argc() != 1 || (l.arg(0) != "true" && l.arg(0) != "false"))
            return ctx.error("usage: expect audiopaused true|false");
        auto* audio = AudioModule::get();
        if (!audio) return ctx.error("the engine has no audio module");
        if (audio->paused() == (l.arg(0) == "true"))
            ctx.pass();
        else
            ctx.fail(std::string("the sounds are ") + (audio->paused() ? "held" : "playing"));
        return true;
    });
    ScenarioCommands::add("expect opened", [](ScenarioContext& ctx, const ScenarioLine& l) {
        if (l.argc() < 1) return ctx.error("usage: expect opened \"URL\" | none");
        auto& opened = UrlOpener::opened();
        if (!l.word(0).quoted && l.arg(0) == "none") {
            if (opened.empty())
                ctx.pass();
            else
                ctx.fail(openedList());
            return true;
        }
        for (auto& r : opened)
            if (r.url == l.arg(0) || r.address == l.arg(0)) {
                ctx.pass();
                return true;
            }
        ctx.fail("\"" + l.arg(0) + "\" was not opened; " + openedList());
        return true;
    });
    ScenarioCommands::add("expect vibrations", [](ScenarioContext& ctx, const ScenarioLine& l) {
        if (l.argc() < 1) return ctx.error("usage: expect vibrations N");
        int want = 0;
        try {
            want = std::stoi(l.arg(0));
        } catch (...) {
            return ctx.error("expect vibrations needs a count");
        }
        if (Handheld::vibrationCount() == want)
            ctx.pass();
        else
            ctx.fail("the device vibrated " + std::to_string(Handheld::vibrationCount()) + " times");
        return true;
    });
    ScenarioCommands::add("expect sleeptimeout", [](ScenarioContext& ctx, const ScenarioLine& l) {
        if (l.argc() < 1) return ctx.error("usage: expect sleeptimeout never|N");
        int want = 0;
        if (l.arg(0) == "never")
            want = Screen::NeverSleep;
        else {
            try {
                want = std::stoi(l.arg(0));
            } catch (...) {
                return ctx.error("expect sleeptimeout needs never or a number");
            }
        }
        if (Screen::sleepTimeout() == want)
            ctx.pass();
        else
            ctx.fail("the screen sleep timeout is " + std::to_string(Screen::sleepTimeout()));
        return true;
    });
}

} // namespace ws
