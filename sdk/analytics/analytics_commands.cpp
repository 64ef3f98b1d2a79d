// The analytics scenario command:
//   expect event "NAME" ["PARAM" VALUE]   an event NAME was sent after the event cursor (with PARAM
//                                         equal to VALUE); the cursor moves past it, so successive
//                                         expectations check the order. A number written with a
//                                         point or an exponent must be a float parameter, one
//                                         without an integer; a quoted text matches a string or the
//                                         platform identifier.
#include "engine/scenario/scenario.h"
#include "sdk/analytics/analytics.h"

#include <fmt/format.h>

#include <cmath>
#include <utility>

namespace ws::analytics {

namespace {

size_t g_cursor = 0;

bool matches(const Value& v, const ScenarioWord& w) {
    if (w.quoted) {
        if (auto* s = std::get_if<std::string>(&v)) return *s == w.text;
        if (auto* p = std::get_if<PlatformId>(&v)) return p->name == w.text;
        return false;
    }
    double want = 0;
    if (!parseNumber(w.text, want)) return false;
    bool floatWritten = w.text.find_first_of(".eE") != std::string::npos;
    if (auto* i = std::get_if<int>(&v)) return !floatWritten && *i == want;
    if (auto* f = std::get_if<float>(&v)) return floatWritten && std::abs(*f - want) <= 1e-4;
    return false;
}

std::string describe(const Value& v) {
    return std::visit(
        [](const auto& x) -> std::string {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, PlatformId>)
                return "platform " + x.name;
            else if constexpr (std::is_same_v<T, std::string>)
                return "\"" + x + "\"";
            else if constexpr (std::is_same_v<T, float>)
                return fmt::format("{:g} (float)", x);
            else
                return fmt::format("{} (int)", x);
        },
        v);
}

std::string eventsSince(size_t from) {
    auto& all = sentThisRun();
    if (from >= all.size()) return "no events after the cursor";
    std::string s = "events after the cursor:";
    for (size_t i = from; i < all.size() && i < from + 12; ++i) {
        s += " \"" + all[i].name + "\" {";
        bool first = true;
        for (auto& [k, v] : all[i].params) {
            s += (first ? "" : ", ") + k + ": " + describe(v);
            first = false;
        }
        s += "}";
    }
    if (all.size() - from > 12) s += fmt::format(" … and {} more", all.size() - from - 12);
    return s;
}

bool expectEvent(ScenarioContext& ctx, const ScenarioLine& l) {
    if (l.argc() != 1 && l.argc() != 3) return ctx.error("usage: expect event \"NAME\" [\"PARAM\" VALUE]");
    auto& all = sentThisRun();
    for (size_t i = g_cursor; i < all.size(); ++i) {
        if (all[i].name != l.arg(0)) continue;
        if (l.argc() == 3) {
            auto it = all[i].params.find(l.arg(1));
            if (it == all[i].params.end() || !matches(it->second, l.word(2))) continue;
        }
        g_cursor = i + 1;
        ctx.pass();
        return true;
    }
    std::string what =
        "\"" + l.arg(0) + "\"" + (l.argc() == 3 ? " with \"" + l.arg(1) + "\" " + l.word(2).raw : "");
    ctx.fail("no event " + what + "; " + eventsSince(g_cursor));
    return true;
}

} // namespace

void registerTypes() {
    static bool hooked = false;
    if (!std::exchange(hooked, true))
        ScenarioCommands::addResetHook([] {
            clearSent();
            g_cursor = 0;
        });
    ScenarioCommands::add("expect event", expectEvent);
}

} // namespace ws::analytics
