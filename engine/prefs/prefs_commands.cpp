// Scenario commands for deployment settings and the preference store.
#include "engine/prefs/preference_store.h"
#include "engine/scenario/scenario.h"
#include "engine/settings/settings.h"

#include <cmath>
#include <limits>

namespace ws {

namespace {
// The whole word as a value of the store's int or float type: "12abc" is not 12.
bool prefNumber(const std::string& type, const std::string& text, double& v) {
    // An int must be whole and in range, so the int(v) casts in the commands below cannot
    // overflow: 3.0 passes, 3.5 and 2147483648 do not. NaN fails too, as it never equals itself.
    if (!parseNumber(text, v)) return false;
    if (type == "int")
        return v == std::floor(v) && v >= std::numeric_limits<int>::min() &&
               v <= std::numeric_limits<int>::max();
    // Infinity and NaN fail this comparison, and so does 1e39, which is too large for the later
    // cast to float.
    return std::abs(v) <= std::numeric_limits<float>::max();
}
} // namespace

// The handlers call prefs() each time they run, so a store installed with setPrefs after
// registration is the one they use.
void registerPrefsTypes() {
    ScenarioCommands::add("set", [](ScenarioContext& ctx, const ScenarioLine& l) {
        if (l.argc() < 2) return ctx.error("usage: set KEY VALUE");
        std::string err;
        if (!Settings::get().set(l.arg(0), l.arg(1), &err)) return ctx.error(err);
        return true;
    });
    ScenarioCommands::add("pref", [](ScenarioContext& ctx, const ScenarioLine& l) {
        if (l.argc() < 3) return ctx.error("usage: pref int|float|string KEY VALUE");
        const std::string& type = l.arg(0);
        if (type == "int" || type == "float") {
            double v = 0;
            if (!prefNumber(type, l.arg(2), v))
                return ctx.error("pref value " + l.arg(2) + " is not a " + type);
            if (type == "int")
                prefs().setInt(l.arg(1), int(v));
            else
                prefs().setFloat(l.arg(1), float(v));
        } else if (type == "string") {
            prefs().setString(l.arg(1), l.arg(2));
        } else {
            return ctx.error("pref type must be int, float or string");
        }
        // Saving here makes the value persistent before the next scenario line runs. save()
        // returns nothing, so the command succeeds even when a failed save leaves the write
        // pending.
        prefs().save();
        return true;
    });
    ScenarioCommands::add("expect pref", [](ScenarioContext& ctx, const ScenarioLine& l) {
        if (l.argc() < 3) return ctx.error("usage: expect pref int|float|string KEY VALUE");
        const std::string& type = l.arg(0);
        const std::string& key = l.arg(1);
        if (type == "int") {
            double v = 0;
            if (!prefNumber(type, l.arg(2), v)) return ctx.error("expected value is not an integer");
            int want = int(v);
            // A key never written reads as zero, so expecting 0 passes for a missing key as well.
            int got = prefs().getInt(key);
            if (got == want)
                ctx.pass();
            else
                ctx.fail("pref " + key + " is " + std::to_string(got));
        } else if (type == "float") {
            double v = 0;
            if (!prefNumber(type, l.arg(2), v)) return ctx.error("expected value is not a number");
            float want = float(v);
            float got = prefs().getFloat(key);
            // The tolerance is absolute. From 1024 up, neighbouring floats lie more than 1e-4
            // apart, so there it amounts to an exact comparison.
            if (std::abs(got - want) <= 1e-4f)
                ctx.pass();
            else
                ctx.fail("pref " + key + " is " + std::to_string(got));
        } else if (type == "string") {
            std::string got = prefs().getString(key);
            if (got == l.arg(2))
                ctx.pass();
            else
                ctx.fail("pref " + key + " is \"" + got + "\"");
        } else {
            return ctx.error("pref type must be int, float or string");
        }
        // A mismatch is recorded through ctx.fail and still returns true; the early returns
        // through ctx.error are for malformed commands.
        return true;
    });
}

} // namespace ws
