// Scenario commands of the UI: `slider`, `expect text`, `expect textline`, and `call` on a widget,
// which taps it at its centre as a player would.
#include "engine/scenario/scenario.h"
#include "engine/ui/event_system.h"
#include "engine/ui/navigation.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

#include <cmath>
#include <sstream>

namespace ws {

namespace {
template <class T>
T* widgetOn(const ScenarioTarget& t) {
    if (auto* c = dynamic_cast<T*>(t.component)) return c;
    return t.object->getComponent<T>();
}
// The text widget on a line's first word, or null after failing the line.
Text* textTarget(ScenarioContext& ctx, const ScenarioLine& l) {
    std::string why;
    auto t = ctx.resolve(l.word(0).raw, why);
    if (!t) {
        ctx.fail(why);
        return nullptr;
    }
    auto* txt = widgetOn<Text>(*t);
    if (!txt) ctx.fail(t->object->path() + " has no text widget");
    return txt;
}
} // namespace

void registerUiScenarioCommands() {
    ScenarioCommands::setPressHandler([](ScenarioContext&, SceneObject& obj, std::string& why) {
        auto* es = EventSystem::current();
        if (!es) {
            why = "no UI system is running";
            return false;
        }
        return es->tap(obj, why);
    });
    ScenarioCommands::add("slider", [](ScenarioContext& ctx, const ScenarioLine& l) {
        if (l.argc() < 2) return ctx.error("usage: slider TARGET VALUE");
        std::string why;
        auto t = ctx.resolve(l.word(0).raw, why);
        if (!t) return ctx.error(why);
        auto* s = widgetOn<Slider>(*t);
        if (!s) return ctx.error(t->object->path() + " has no slider");
        double v;
        if (!parseNumber(l.arg(1), v)) return ctx.error("slider value must be a number");
        s->setValue(float(v));
        return true;
    });
    // The keyboard focus: `expect focus TARGET` (the focused widget is the target's object) or
    // `expect focus none`.
    ScenarioCommands::add("expect focus", [](ScenarioContext& ctx, const ScenarioLine& l) {
        if (l.argc() < 1) return ctx.error("usage: expect focus TARGET|none");
        auto* nav = UiNavigator::current();
        SceneObject* f = nav ? nav->focused() : nullptr;
        if (l.arg(0) == "none" && !l.word(0).quoted) {
            if (!f)
                ctx.pass();
            else
                ctx.fail("the focus is on " + f->path());
            return true;
        }
        std::string why;
        auto t = ctx.resolve(l.word(0).raw, why);
        if (!t) return ctx.error(why);
        if (f == t->object)
            ctx.pass();
        else
            ctx.fail(f ? "the focus is on " + f->path() : std::string("nothing has the focus"));
        return true;
    });
    // Whether the focus highlight is on screen: `expect highlight on|off`.
    ScenarioCommands::add("expect highlight", [](ScenarioContext& ctx, const ScenarioLine& l) {
        if (l.argc() < 1 || (l.arg(0) != "on" && l.arg(0) != "off"))
            return ctx.error("usage: expect highlight on|off");
        auto* nav = UiNavigator::current();
        const bool on = nav && nav->highlighted() && nav->focused();
        if (on == (l.arg(0) == "on"))
            ctx.pass();
        else
            ctx.fail(std::string("the highlight is ") + (on ? "on" : "off"));
        return true;
    });
    ScenarioCommands::add("expect text", [](ScenarioContext& ctx, const ScenarioLine& l) {
        if (l.argc() < 2) return ctx.error("usage: expect text TARGET \"TEXT\"");
        auto* txt = textTarget(ctx, l);
        if (!txt) return true;
        if (txt->text == l.arg(1))
            ctx.pass();
        else
            ctx.fail(txt->object().path() + " shows \"" + txt->text + "\"");
        return true;
    });
    // One line of a many-line text (a log console): some line, markup removed and trailing spaces
    // dropped, equals TEXT.
    ScenarioCommands::add("expect textline", [](ScenarioContext& ctx, const ScenarioLine& l) {
        if (l.argc() < 2) return ctx.error("usage: expect textline TARGET \"TEXT\"");
        auto* txt = textTarget(ctx, l);
        if (!txt) return true;
        std::istringstream in(txt->richText ? stripRichText(txt->text) : txt->text);
        for (std::string line; std::getline(in, line);) {
            while (!line.empty() && line.back() == ' ') line.pop_back();
            if (line == l.arg(1)) {
                ctx.pass();
                return true;
            }
        }
        ctx.fail(txt->object().path() + " has no line \"" + l.arg(1) + "\" in \"" + txt->text + "\"");
        return true;
    });
}

} // namespace ws
