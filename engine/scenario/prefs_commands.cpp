// Scenario commands for deployment settings and the preference store.
#include "engine/prefs/preference_store.h"
#include "engine/scenario/scenario.h"
#include "engine/settings/settings.h"

#include <cmath>

namespace ws {

void registerPrefsScenarioCommands() {
    ScenarioCommands::add("set", [](ScenarioContext& ctx, const ScenarioLine& l) {
        if (l.argc() < 2) return ctx.error("usage: set KEY VALUE");
        std::string err;
        // A refused setting becomes a scenario error carrying the reason that Settings wrote into
        // err.
        if (!Settings::get().set(l.arg(0), l.arg(1), &err)) return ctx.error(err);
        return true;
    });
    ScenarioCommands::add("pref", [](ScenarioContext& ctx, const ScenarioLine& l) {
        if (l.argc() < 3) return ctx.error("usage: pref int|float|string KEY VALUE");
        const std::string& type = l.arg(0);
        // The conversion runs before the setter is called, so "pref int lives three" throws inside
        // stoi and leaves the stored value untouched. stoi and stof also throw for numbers out of
        // range, which gives the same message.
        try {
            if (type == "int") prefs().setInt(l.arg(1), std::stoi(l.arg(2)));
            else if (type == "float") prefs().setFloat(l.arg(1), std::stof(l.arg(2)));
            else if (type == "string") prefs().setString(l.arg(1), l.arg(2));
            else return ctx.error("pref type must be int, float or string");
        } catch (const std::exception&) {
            return ctx.error("pref value " + l.arg(2) + " is not a " + type);
        }
        // Saved on each line and only after a successful set; the error paths return before this.
        prefs().save();
        return true;
    });
    ScenarioCommands::add("expect pref", [](ScenarioContext& ctx, const ScenarioLine& l) {
        if (l.argc() < 3) return ctx.error("usage: expect pref int|float|string KEY VALUE");
        const std::string& type = l.arg(0);
        const std::string& key = l.arg(1);
        if (type == "int") {
            int want = 0;
            // Caught here so that a malformed expected value counts as a mistake in the scenario
            // with a clear message, not as a failed expectation.
            try {
                want = std::stoi(l.arg(2));
            } catch (...) {
                return ctx.error("expected value is not an integer");
            }
            int got = prefs().getInt(key);
            if (got == want) ctx.pass();
            else ctx.fail("pref " + key + " is " + std::to_string(got));
        } else if (type == "float") {
            float want = 0;
            try {
                want = std::stof(l.arg(2));
            } catch (...) {
                return ctx.error("expected value is not a number");
            }
            float got = prefs().getFloat(key);
            // Both sides are floats, and the tolerance allows for a value that lost a little
            // precision when it was stored or computed.
            if (std::abs(got - want) <= 1e-4f) ctx.pass();
            else ctx.fail("pref " + key + " is " + std::to_string(got));
        } else if (type == "string") {
            // Strings must match exactly, including case and spaces.
            std::string got = prefs().getString(key);
            if (got == l.arg(2)) ctx.pass();
            else ctx.fail("pref " + key + " is \"" + got + "\"");
        } else {
            // Reached before anything is compared, so an unknown type adds to the errors and not
            // to the failures.
            return ctx.error("pref type must be int, float or string");
        }
        return true;
    });
}

} // namespace ws
