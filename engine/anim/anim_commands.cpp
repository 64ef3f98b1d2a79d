// Scenario commands for things that move: positions, clip animations and animator parameters.
#include "engine/anim/animation.h"
#include "engine/anim/animator.h"
#include "engine/scenario/scenario.h"

#include <algorithm>
#include <cmath>

namespace ws {

// Every handler checks its argument count before resolving the target from word 0. The expect
// commands report an unresolved target with ctx.fail and return true, while rotate and param pass
// it to ctx.error. Bad arguments and a missing component go to ctx.error in all of them.
void registerMotionScenarioCommands() {
    // expect position TARGET X Y Z [TOLERANCE]: the object's world position, each axis within the
    // tolerance (default 0.01).
    ScenarioCommands::add("expect position", [](ScenarioContext& ctx, const ScenarioLine& l) {
        double x, y, z, tol = 0.01;
        // The target counts as argument 0, so three coordinates need an argc of at least 4 and a
        // tolerance sits at index 4. A tolerance that is not a number is refused instead of
        // falling back to the default.
        if (l.argc() < 4 || !parseNumber(l.arg(1), x) || !parseNumber(l.arg(2), y) ||
            !parseNumber(l.arg(3), z) || (l.argc() > 4 && !parseNumber(l.arg(4), tol)))
            return ctx.error("usage: expect position TARGET X Y Z [TOLERANCE]");
        std::string why;
        auto t = ctx.resolve(l.word(0).raw, why);
        if (!t) {
            ctx.fail(why);
            return true;
        }
        Vec3 p = t->object->transform().position();
        // The axes are tested one by one, so the accepted region is a box: with 0.01, an offset of
        // 0.009 on all three axes passes although the distance is about 0.0156. A NaN coordinate
        // fails, since its comparison is false.
        if (std::abs(p.x - x) <= tol && std::abs(p.y - y) <= tol && std::abs(p.z - z) <= tol)
            ctx.pass();
        else
            ctx.fail(fmt::format("{} is at ({}, {}, {})", t->object->path(), p.x, p.y, p.z));
        return true;
    });
    // rotate TARGET X Y Z: sets the object's world rotation from Euler angles (degrees).
    ScenarioCommands::add("rotate", [](ScenarioContext& ctx, const ScenarioLine& l) {
        double x, y, z;
        if (l.argc() < 4 || !parseNumber(l.arg(1), x) || !parseNumber(l.arg(2), y) || !parseNumber(l.arg(3), z))
            return ctx.error("usage: rotate TARGET X Y Z");
        std::string why;
        auto t = ctx.resolve(l.word(0).raw, why);
        if (!t) return ctx.error(why);
        t->object->transform().setRotation(quatFromEuler(Vec3(float(x), float(y), float(z))));
        return true;
    });
    // expect tilt TARGET DEGREES [TOLERANCE]: the angle between the object's up axis and world up,
    // within the tolerance (default 0.5 degrees).
    ScenarioCommands::add("expect tilt", [](ScenarioContext& ctx, const ScenarioLine& l) {
        double deg, tol = 0.5;
        if (l.argc() < 2 || !parseNumber(l.arg(1), deg) || (l.argc() > 2 && !parseNumber(l.arg(2), tol)))
            return ctx.error("usage: expect tilt TARGET DEGREES [TOLERANCE]");
        std::string why;
        auto t = ctx.resolve(l.word(0).raw, why);
        if (!t) {
            ctx.fail(why);
            return true;
        }
        // For a unit up axis, y is the cosine of the angle to world up. Rounding can push it just
        // past 1, where acos would give NaN, hence the clamp. The result lies in 0 to 180 and has
        // no direction: a lean of 30 degrees to either side reads 30.
        const double tilt =
            glm::degrees(std::acos(std::clamp(double(t->object->transform().up().y), -1.0, 1.0)));
        if (std::abs(tilt - deg) <= tol)
            ctx.pass();
        else
            ctx.fail(fmt::format("{} is tilted {:.2f} degrees", t->object->path(), tilt));
        return true;
    });
    // expect heading TARGET DEGREES [TOLERANCE]: the compass heading of the object's forward axis
    // (0 along +z, 90 along +x), within the tolerance (default 0.5 degrees).
    ScenarioCommands::add("expect heading", [](ScenarioContext& ctx, const ScenarioLine& l) {
        double deg, tol = 0.5;
        if (l.argc() < 2 || !parseNumber(l.arg(1), deg) || (l.argc() > 2 && !parseNumber(l.arg(2), tol)))
            return ctx.error("usage: expect heading TARGET DEGREES [TOLERANCE]");
        std::string why;
        auto t = ctx.resolve(l.word(0).raw, why);
        if (!t) {
            ctx.fail(why);
            return true;
        }
        const Vec3 f = t->object->transform().forward();
        // With x as the first argument, +z gives 0 and +x gives 90. For -x atan2 gives -90, which
        // the next line turns into 270.
        double heading = glm::degrees(std::atan2(double(f.x), double(f.z)));
        if (heading < 0) heading += 360;
        // remainder yields the shortest signed turn, from -180 to 180, so the test works across
        // north: heading 359.8 against 0.1 differs by 359.7, which becomes -0.3 and passes at 0.5.
        // It also lets -90 match 270.
        const double off = std::abs(std::remainder(heading - deg, 360.0));
        if (off <= tol)
            ctx.pass();
        else
            ctx.fail(fmt::format("{} is heading {:.2f} degrees", t->object->path(), heading));
        return true;
    });
    // expect playing TARGET CLIP|none: the clip the target's Animation plays.
    ScenarioCommands::add("expect playing", [](ScenarioContext& ctx, const ScenarioLine& l) {
        if (l.argc() < 2) return ctx.error("usage: expect playing TARGET CLIP|none");
        std::string why;
        auto t = ctx.resolve(l.word(0).raw, why);
        if (!t) {
            ctx.fail(why);
            return true;
        }
        auto* a = t->object->getComponent<Animation>();
        if (!a) return ctx.error(t->object->path() + " has no Animation");
        // A Once clip that has run out counts as none, because Animation::step clears it; a Clamp
        // clip of nonzero length is still named while it holds its end.
        std::string playing = a->playingClip() ? a->playingClip()->name() : "none";
        if (playing == l.arg(1))
            ctx.pass();
        else
            ctx.fail(t->object->path() + " plays " + playing);
        return true;
    });
    // param TARGET NAME true|false|NUMBER|trigger: sets a parameter of the target's Animator.
    ScenarioCommands::add("param", [](ScenarioContext& ctx, const ScenarioLine& l) {
        if (l.argc() < 3) return ctx.error("usage: param TARGET NAME true|false|NUMBER|trigger");
        std::string why;
        auto t = ctx.resolve(l.word(0).raw, why);
        if (!t) return ctx.error(why);
        auto* a = t->object->getComponent<Animator>();
        if (!a) return ctx.error(t->object->path() + " has no Animator");
        const std::string& name = l.arg(1);
        const std::string& v = l.arg(2);
        // The declared type of the parameter decides which values are accepted, so it is looked up
        // before the value is read.
        const AnimParam* p = a->parameter(name);
        if (!p) return ctx.error(t->object->path() + ": no animator parameter " + name);
        double d = 0;
        switch (p->type) {
        case AnimParamType::Bool:
            if (v != "true" && v != "false") return ctx.error(name + " is a bool: true or false");
            a->setBool(name, v == "true");
            break;
        case AnimParamType::Trigger:
            if (v != "trigger") return ctx.error(name + " is a trigger: param TARGET NAME trigger");
            a->setTrigger(name);
            break;
        case AnimParamType::Int:
            // Numbers are parsed as doubles, so 3.0 sets 3, while 3.5 is refused instead of being
            // cut to 3.
            if (!parseNumber(v, d) || d != std::floor(d)) return ctx.error(name + " is an int");
            a->setInteger(name, int(d));
            break;
        case AnimParamType::Float:
            if (!parseNumber(v, d)) return ctx.error(name + " is a float");
            a->setFloat(name, float(d));
            break;
        }
        return true;
    });
}

} // namespace ws
