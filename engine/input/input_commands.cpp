// Scenario commands that feed input: touch, mouse, key, axis and the screen size. Like real
// events they are queued and take effect in the next frame, one change per pointer or key per
// frame (`touch began` then `touch ended` are two frames).
#include "engine/input/input.h"
#include "engine/scenario/scenario.h"

#include <cmath>

namespace ws {

namespace {

// Reads two arguments in a row, starting at index first, as a position. out is written only once
// both numbers have parsed, and the usage text of the calling command goes into the error.
bool readXY(ScenarioContext& ctx, const ScenarioLine& l, size_t first, Vec2& out, const char* usage) {
    double x, y;
    if (l.argc() < first + 2 || !parseNumber(l.arg(first), x) || !parseNumber(l.arg(first + 1), y))
        return ctx.error(std::string("usage: ") + usage);
    out = Vec2(float(x), float(y));
    return true;
}

} // namespace

// In the handlers below argument 0 is the word after the command name, so the argc checks count
// only what follows that name.
void registerInputTypes() {
    ScenarioCommands::addResetHook([] { Input::reset(); });
    ScenarioCommands::add("touch", [](ScenarioContext& ctx, const ScenarioLine& l) {
        const char* usage = "touch began|moved|ended X Y [FINGER]";
        if (l.argc() < 3) return ctx.error(std::string("usage: ") + usage);
        const std::string& p = l.arg(0);
        // Left without a value on purpose: each branch below either sets it or returns.
        TouchPhase phase;
        if (p == "began")
            phase = TouchPhase::Began;
        else if (p == "moved")
            phase = TouchPhase::Moved;
        else if (p == "ended")
            phase = TouchPhase::Ended;
        else
            return ctx.error(std::string("usage: ") + usage);
        Vec2 pos;
        if (!readXY(ctx, l, 1, pos, usage)) return false;
        double finger = 0;
        // The finger is optional and stays 0 when left out. The cast below drops a fraction, so
        // 1.7 becomes finger 1.
        if (l.argc() >= 4 && (!parseNumber(l.arg(3), finger) || finger < 0))
            return ctx.error("finger must be a number >= 0");
        Input::injectTouch(int(finger), phase, pos);
        return true;
    });
    ScenarioCommands::add("mouse", [](ScenarioContext& ctx, const ScenarioLine& l) {
        const char* usage = "mouse down|up|move X Y [BUTTON]";
        if (l.argc() < 3) return ctx.error(std::string("usage: ") + usage);
        Vec2 pos;
        if (!readXY(ctx, l, 1, pos, usage)) return false;
        double button = 0;
        // The button is checked before the verb, even for a move, which ignores it: `mouse move 10
        // 20 5` is an error. A fraction passes the range test and is cut by the cast, so 1.5
        // becomes button 1.
        if (l.argc() >= 4 && (!parseNumber(l.arg(3), button) || button < 0 || button > 2))
            return ctx.error("button must be 0, 1 or 2");
        const std::string& what = l.arg(0);
        if (what == "move")
            Input::injectMouseMove(pos);
        else if (what == "down")
            Input::injectMouseButton(int(button), true, pos);
        else if (what == "up")
            Input::injectMouseButton(int(button), false, pos);
        else
            return ctx.error(std::string("usage: ") + usage);
        return true;
    });
    // `key press NAME` is a whole keystroke: down, a frame, up, a frame, so the next line sees
    // what the press did.
    ScenarioCommands::add("key", [](ScenarioContext& ctx, const ScenarioLine& l) {
        if (l.argc() < 2 || (l.arg(0) != "down" && l.arg(0) != "up" && l.arg(0) != "press"))
            return ctx.error("usage: key down|up|press NAME");
        if (l.arg(0) == "press") {
            // Both changes are queued before a frame runs. The release has to wait for the second
            // frame, so running only one would leave the key down for the next scenario line.
            Input::injectKey(l.arg(1), true);
            Input::injectKey(l.arg(1), false);
            ctx.runFrames(2);
            return true;
        }
        // press has returned by now and other words were refused above, so anything but down means
        // up.
        Input::injectKey(l.arg(1), l.arg(0) == "down");
        return true;
    });
    // A game controller: buttons by SDL's names (a, b, start, dpup, ...), axes in -1..1.
    ScenarioCommands::add("controller", [](ScenarioContext& ctx, const ScenarioLine& l) {
        const char* usage = "controller down|up|press BUTTON | controller axis NAME VALUE";
        if (l.argc() < 2) return ctx.error(std::string("usage: ") + usage);
        const std::string& what = l.arg(0);
        // Only this form needs a third argument, so it makes its own count check; the one above
        // covers just the verb and the name.
        if (what == "axis") {
            double v;
            if (l.argc() < 3 || !parseNumber(l.arg(2), v) || v < -1 || v > 1)
                return ctx.error("usage: controller axis NAME VALUE (-1 to 1)");
            Input::injectControllerAxis(l.arg(1), float(v));
            return true;
        }
        if (what == "press") {
            Input::injectControllerButton(l.arg(1), true);
            Input::injectControllerButton(l.arg(1), false);
            ctx.runFrames(2);
            return true;
        }
        // Without this test a misspelled verb would count as a release, because the call below
        // only compares with down.
        if (what != "down" && what != "up") return ctx.error(std::string("usage: ") + usage);
        Input::injectControllerButton(l.arg(1), what == "down");
        return true;
    });
    ScenarioCommands::add("axis", [](ScenarioContext& ctx, const ScenarioLine& l) {
        double v;
        // Unlike `controller axis`, this sets no range: `axis NAME 3` passes 3 on.
        if (l.argc() < 2 || !parseNumber(l.arg(1), v)) return ctx.error("usage: axis NAME VALUE");
        Input::setAxis(l.arg(0), float(v), "scenario");
        return true;
    });
    ScenarioCommands::add("screen", [](ScenarioContext& ctx, const ScenarioLine& l) {
        double w, h;
        // Testing the sizes before the casts keeps them from becoming 0: 0.9 is refused, while
        // 1280.7 becomes 1280.
        if (l.argc() < 2 || !parseNumber(l.arg(0), w) || !parseNumber(l.arg(1), h) || w < 1 || h < 1)
            return ctx.error("usage: screen WIDTH HEIGHT");
        Input::setScreenSize(int(w), int(h));
        return true;
    });
}

} // namespace ws
