// The runner's own commands: scenes, frames, time, operations, messages, placement, the log and
// field expectations, and dump.
#include "engine/core/registry.h"
#include "engine/log/log.h"
#include "engine/scenario/scenario.h"

#include "engine/scene/scene_loader.h"
#include <cmath>

#include <cstdio>

namespace ws {

// Bounds on what one line may ask of the frame loop: a step too small to advance time, or counts
// that would run for days, are refused instead of hanging the run.
constexpr double kMinDt = 1e-4, kMaxDt = 1.0;
constexpr double kMaxTimeScale = 100;
// A million still fits an int, so the cast in "frames" cannot overflow once this bound has been
// checked.
constexpr double kMaxFrames = 1e6;
// One day, 86400 seconds. The bound applies to the length of a single "advance" line; several
// lines may add up to more.
constexpr double kMaxAdvance = 24 * 3600;

namespace {

// Counts arguments after the command name. On a short line it has already reported the usage error
// when it returns false, so the caller just returns false and must not report again.
bool needArgs(ScenarioContext& ctx, const ScenarioLine& l, size_t n, const char* usage) {
    if (l.argc() < n) return ctx.error(std::string("usage: ") + usage);
    return true;
}

// Builds the JSON of one object and recurses into its children, so the depth of the output follows
// the hierarchy. Components and children already marked destroyed are left out, although their
// owner still lists them.
nlohmann::json dumpObject(SceneObject& o) {
    nlohmann::json j;
    j["name"] = o.name();
    j["path"] = o.path();
    j["active"] = o.activeSelf();
    // Differs from "active" when a parent is switched off: an object with its own flag on under an
    // inactive parent shows true above and false here.
    j["activeInHierarchy"] = o.activeInHierarchy();
    j["tag"] = o.tag();
    j["layer"] = o.layer();
    auto p = o.transform().position();
    j["position"] = {p.x, p.y, p.z};
    auto comps = nlohmann::json::array();
    for (auto& c : o.components()) {
        if (c->isDestroyed()) continue;
        nlohmann::json cj;
        cj["type"] = c->type() ? c->type()->name : "?";
        // The cast to Behaviour is valid only behind this test, and other components get no
        // "enabled" key.
        if (c->isBehaviour()) cj["enabled"] = static_cast<Behaviour&>(*c).enabled();
        for (auto* f : TypeRegistry::allFields(c->type())) cj[f->name] = f->get(*c);
        comps.push_back(cj);
    }
    j["components"] = comps;
    auto kids = nlohmann::json::array();
    for (auto& ch : o.children())
        if (!ch->isDestroyed()) kids.push_back(dumpObject(*ch));
    j["children"] = kids;
    return j;
}

// Needs a target that ended on a field or a built-in: with neither, t.field is null and the read
// below would dereference it. Both callers test for that first.
nlohmann::json fieldValue(const ScenarioTarget& t) {
    if (t.builtin == "active") return t.object->activeSelf();
    if (t.builtin == "enabled")
        return t.component->isBehaviour() && static_cast<Behaviour*>(t.component)->enabled();
    nlohmann::json v = t.field->get(*t.component);
    // An index that is past the end, or used on something other than an array, reads as null and
    // not as an error. With three elements, list[2] is the last one and list[3] gives null, which
    // "expect field" can match with the word null.
    if (t.index >= 0) {
        if (!v.is_array() || t.index >= int(v.size())) return nlohmann::json(nullptr);
        return v[size_t(t.index)];
    }
    return v;
}

} // namespace

// Handlers share one convention: false is returned only after ctx.error has reported a line that
// could not be carried out. An expectation that does not hold calls ctx.fail and still returns
// true, because the command itself ran.
void registerCoreScenarioCommands() {
    // The platform is a static, so the choice holds for later lines until another "device" changes
    // it. An unknown name leaves it as it was.
    ScenarioCommands::add("device", [](ScenarioContext& ctx, const ScenarioLine& l) {
        if (!needArgs(ctx, l, 1, "device android|ios|desktop")) return false;
        const std::string& d = l.arg(0);
        if (d == "android")
            Application::platform = Platform::Android;
        else if (d == "ios")
            Application::platform = Platform::IOS;
        else if (d == "desktop")
            Application::platform = Platform::Desktop;
        else
            return ctx.error("unknown device " + d);
        return true;
    });
    ScenarioCommands::add("load", [](ScenarioContext& ctx, const ScenarioLine& l) {
        if (!needArgs(ctx, l, 1, "load SCENE")) return false;
        if (!ctx.engine().loadSceneNow(l.arg(0)))
            return ctx.error("scene " + l.arg(0) + " could not be loaded");
        // One frame runs before the next line, so that line sees the scene after a first update. A
        // failed load returns above without running it.
        ctx.runFrames(1);
        return true;
    });
    ScenarioCommands::add("frames", [](ScenarioContext& ctx, const ScenarioLine& l) {
        if (!needArgs(ctx, l, 1, "frames N")) return false;
        double n;
        // The floor test refuses fractions: 2.5 is an error, while 1e3 passes as 1000. Zero is
        // allowed and runs nothing. The range has to be settled before the cast to int below.
        if (!parseNumber(l.arg(0), n) || n < 0 || n != std::floor(n) || n > kMaxFrames)
            return ctx.error(fmt::format("frames needs a whole count from 0 to {}", kMaxFrames));
        ctx.runFrames(int(n));
        return true;
    });
    ScenarioCommands::add("advance", [](ScenarioContext& ctx, const ScenarioLine& l) {
        if (!needArgs(ctx, l, 1, "advance SECONDS")) return false;
        double s;
        if (!parseNumber(l.arg(0), s) || s < 0 || s > kMaxAdvance)
            return ctx.error(fmt::format("advance needs seconds from 0 to {}", kMaxAdvance));
        // Measured in real time and run in whole frames, so a time scale of 0 does not stop it
        // from ending.
        ctx.advance(s);
        return true;
    });
    ScenarioCommands::add("dt", [](ScenarioContext& ctx, const ScenarioLine& l) {
        double s;
        if (!needArgs(ctx, l, 1, "dt SECONDS")) return false;
        if (!parseNumber(l.arg(0), s) || s < kMinDt || s > kMaxDt)
            return ctx.error(fmt::format("dt needs a step from {:g} to {:g} seconds", kMinDt, kMaxDt));
        // Stays in force for later "frames", "advance" and "load" lines, since the runner keeps
        // the step between commands.
        ctx.setDt(float(s));
        return true;
    });
    ScenarioCommands::add("timescale", [](ScenarioContext& ctx, const ScenarioLine& l) {
        double s;
        if (!needArgs(ctx, l, 1, "timescale X")) return false;
        if (!parseNumber(l.arg(0), s) || s < 0 || s > kMaxTimeScale)
            return ctx.error(fmt::format("timescale needs a number from 0 to {:g}", kMaxTimeScale));
        Time::timeScale = float(s);
        return true;
    });
    ScenarioCommands::add("call", [](ScenarioContext& ctx, const ScenarioLine& l) {
        if (!needArgs(ctx, l, 1, "call TARGET.op [ARG]")) return false;
        std::string why;
        // The raw word keeps its quotes, which resolve needs to tell a dot or slash inside a
        // quoted name from a separator.
        auto t = ctx.resolve(l.word(0).raw, why);
        if (!t) return ctx.error(why);
        if (!t->op) {
            // A target that stops at an object or component, with no member named, is treated as a
            // press if a handler is installed. A field or a built-in such as "active" is not
            // pressable and falls through to the error.
            if (!t->field && t->builtin.empty() && ScenarioCommands::pressHandler()) {
                if (!ScenarioCommands::pressHandler()(ctx, *t->object, why)) return ctx.error(why);
                return true;
            }
            return ctx.error(l.arg(0) + " is not an operation");
        }
        // Gives the operation what it needs to turn a text argument into an object: the target
        // object itself and a lookup by path.
        ResolveContext rc;
        rc.self = t->object;
        rc.resolveObject = [](const std::string& p) { return SceneObject::find(p); };
        if (t->op->arity == 1) {
            if (l.argc() < 2) return ctx.error(t->op->name + " needs a value");
            // The value must outlive invoke, which receives a pointer to it. parseValue returns a
            // value on each of its paths, so the dereference holds.
            auto v = ScenarioContext::parseValue(l.word(1));
            if (!t->op->invoke(*t->component, &*v, rc)) return ctx.error(rc.error);
        } else if (!t->op->invoke(*t->component, nullptr, rc)) {
            return ctx.error(rc.error);
        }
        return true;
    });
    ScenarioCommands::add("send", [](ScenarioContext& ctx, const ScenarioLine& l) {
        if (!needArgs(ctx, l, 2, "send TARGET MESSAGE")) return false;
        std::string why;
        auto t = ctx.resolve(l.word(0).raw, why);
        if (!t) return ctx.error(why);
        // The message goes to the object, even if the target named one component with @Type. A
        // third word becomes the message's value, typed by parseValue: 5 is sent as a number, "5"
        // as a string.
        if (l.argc() >= 3)
            t->object->sendMessage(l.arg(1), *ScenarioContext::parseValue(l.word(2)));
        else
            t->object->sendMessage(l.arg(1));
        return true;
    });
    ScenarioCommands::add("move", [](ScenarioContext& ctx, const ScenarioLine& l) {
        if (!needArgs(ctx, l, 2, "move TARGET X Y Z | move TARGET to TARGET2")) return false;
        std::string why;
        auto t = ctx.resolve(l.word(0).raw, why);
        if (!t) return ctx.error(why);
        // The second word selects the form: "to" copies another target's position once, without
        // following it later; otherwise three coordinates are expected.
        if (l.arg(1) == "to") {
            if (l.argc() < 3) return ctx.error("usage: move TARGET to TARGET2");
            auto t2 = ctx.resolve(l.word(2).raw, why);
            if (!t2) return ctx.error(why);
            t->object->transform().setPosition(t2->object->transform().position());
            return true;
        }
        double x, y, z;
        // The count is tested first so that the missing words are not read. x, y and z have values
        // only when all three parses succeed, hence the single combined test.
        if (l.argc() < 4 || !parseNumber(l.arg(1), x) || !parseNumber(l.arg(2), y) || !parseNumber(l.arg(3), z))
            return ctx.error("usage: move TARGET X Y Z");
        t->object->transform().setPosition(Vec3(float(x), float(y), float(z)));
        return true;
    });
    ScenarioCommands::add("expect log", [](ScenarioContext& ctx, const ScenarioLine& l) {
        if (!needArgs(ctx, l, 1, "expect log \"TEXT\"")) return false;
        auto& log = ctx.log();
        // Matches whole lines exactly and moves the cursor just past the hit, so successive
        // expectations must be met in order. With lines A, B, A and the cursor at 0, expecting B
        // moves it to 2, expecting A then takes the last line, and another A fails. A miss leaves
        // the cursor in place.
        for (size_t i = ctx.logCursor(); i < log.size(); ++i)
            if (log[i].text == l.arg(0)) {
                ctx.logCursor() = i + 1;
                ctx.pass();
                return true;
            }
        ctx.fail("no log line \"" + l.arg(0) + "\" after the cursor");
        return true;
    });
    ScenarioCommands::add("expect nolog", [](ScenarioContext& ctx, const ScenarioLine& l) {
        if (!needArgs(ctx, l, 1, "expect nolog \"TEXT\"")) return false;
        auto& log = ctx.log();
        // Looks only at what was logged since the last matched "expect log", up to this moment.
        // The cursor does not move, so several "expect nolog" lines can check the same stretch.
        for (size_t i = ctx.logCursor(); i < log.size(); ++i)
            if (log[i].text == l.arg(0)) {
                ctx.fail("log line \"" + l.arg(0) + "\" appeared");
                return true;
            }
        ctx.pass();
        return true;
    });
    ScenarioCommands::add("expect quit", [](ScenarioContext& ctx, const ScenarioLine& l) {
        if (!needArgs(ctx, l, 1, "expect quit true|false")) return false;
        bool want = l.arg(0) == "true";
        if (Application::quitRequested == want)
            ctx.pass();
        else
            ctx.fail(want ? "the game did not ask to quit" : "the game asked to quit");
        return true;
    });
    ScenarioCommands::add("expect scene", [](ScenarioContext& ctx, const ScenarioLine& l) {
        if (!needArgs(ctx, l, 1, "expect scene NAME")) return false;
        if (ctx.engine().activeSceneName() == l.arg(0))
            ctx.pass();
        else
            ctx.fail("scene is \"" + ctx.engine().activeSceneName() + "\"");
        return true;
    });
    ScenarioCommands::add("expect timescale", [](ScenarioContext& ctx, const ScenarioLine& l) {
        double x;
        if (!needArgs(ctx, l, 1, "expect timescale X")) return false;
        if (!parseNumber(l.arg(0), x)) return ctx.error("expect timescale needs a number");
        // The tolerance absorbs float rounding: "timescale" stores a float, and 0.1 as a float
        // differs slightly from the double parsed here.
        if (std::abs(Time::timeScale - x) <= 1e-4)
            ctx.pass();
        else
            ctx.fail("time scale is " + std::to_string(Time::timeScale));
        return true;
    });
    ScenarioCommands::add("expect active", [](ScenarioContext& ctx, const ScenarioLine& l) {
        if (!needArgs(ctx, l, 2, "expect active TARGET true|false")) return false;
        std::string why;
        auto t = ctx.resolve(l.word(0).raw, why);
        // An object that cannot be found is a failed expectation, even when "false" is expected:
        // missing does not count as inactive.
        if (!t) {
            ctx.fail(why);
            return true;
        }
        if (l.arg(1) != "true" && l.arg(1) != "false") return ctx.error("expect active needs true or false");
        bool want = l.arg(1) == "true";
        // A target ending on a reference field means the object the field points at.
        SceneObject* obj = t->object;
        // Without an index the first reference is used. An empty reference fails for both true and
        // false, as there is no object to ask.
        if (t->field && t->field->target) {
            obj = t->field->target(*t->component, t->index < 0 ? 0 : t->index);
            if (!obj) {
                ctx.fail(l.arg(0) + " is empty");
                return true;
            }
        }
        // Tests the object's own flag, so one switched on beneath an inactive parent still counts
        // as active.
        if (obj->activeSelf() == want)
            ctx.pass();
        else
            ctx.fail(obj->path() + " is " + (want ? "inactive" : "active"));
        return true;
    });
    // expect none TARGET: nothing the target names exists, active or not (a scene that must not
    // carry some component or object). An unknown component type is a mistake in the scenario.
    ScenarioCommands::add("expect none", [](ScenarioContext& ctx, const ScenarioLine& l) {
        if (!needArgs(ctx, l, 1, "expect none TARGET")) return false;
        const std::string& target = l.word(0).raw;
        // The type is checked first because resolve fails in the same way for a misspelt type as
        // for an absent component, and the misspelling would then pass.
        if (!target.empty() && target[0] == '@') {
            // For "@Door.open" the separator is at 5, so 4 characters from 1 give "Door". With no
            // separator the count becomes huge and substr stops at the end of the string.
            std::string type = target.substr(1, target.find_first_of("./", 1) - 1);
            if (!types().find(type)) return ctx.error("unknown component type " + type);
        }
        std::string why;
        if (auto t = ctx.resolve(target, why))
            ctx.fail(target + " is " + t->object->path());
        else
            ctx.pass();
        return true;
    });
    ScenarioCommands::add("expect field", [](ScenarioContext& ctx, const ScenarioLine& l) {
        if (!needArgs(ctx, l, 2, "expect field TARGET.field VALUE")) return false;
        std::string why;
        auto t = ctx.resolve(l.word(0).raw, why);
        if (!t) {
            ctx.fail(why);
            return true;
        }
        // Naming an object, component or operation here is a mistake in the scenario and so an
        // error, while a target that does not resolve is a failed expectation.
        if (!t->field && t->builtin.empty()) return ctx.error(l.arg(0) + " is not a field");
        auto v = fieldValue(*t);
        if (ScenarioContext::valueMatches(v, l.word(1)))
            ctx.pass();
        else
            ctx.fail(l.arg(0) + " is " + v.dump() + ", expected " + l.word(1).raw);
        return true;
    });
    ScenarioCommands::add("dump", [](ScenarioContext& ctx, const ScenarioLine& l) {
        nlohmann::json out = nlohmann::json::array();
        if (l.argc() >= 1) {
            std::string why;
            auto t = ctx.resolve(l.word(0).raw, why);
            if (!t) return ctx.error(why);
            // A target replaces the array with a single value or object; without one, the output
            // is an array of the roots of both scenes.
            if (t->field || !t->builtin.empty())
                out = fieldValue(*t);
            else
                out = dumpObject(*t->object);
        } else {
            for (auto& r : ctx.engine().activeScene().roots()) out.push_back(dumpObject(*r));
            for (auto& r : ctx.engine().persistentScene().roots()) out.push_back(dumpObject(*r));
        }
        std::printf("%s\n", out.dump(2).c_str());
        // Pushes the dump out at once, so it is not left in the buffer if the run ends abruptly.
        std::fflush(stdout);
        return true;
    });
}

} // namespace ws
