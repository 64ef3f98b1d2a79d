// Scenario expectations on what was played:
//   expect sound "CLIP" [on TARGET] [oneshot] [pitch P]   a matching play after the sound cursor;
//                                                         the cursor moves past it (order checks)
//   expect nosound ["CLIP"] [on TARGET]                   no matching play after the cursor
#include "engine/audio/audio.h"
#include "engine/scenario/scenario.h"

#include <fmt/format.h>

#include <cmath>
#include <optional>
#include <utility>

namespace ws {

namespace {

long long g_cursor = 0; // seq of the first play not yet consumed by `expect sound`

struct SoundQuery {
    std::optional<std::string> clip;
    std::optional<std::string> path;
    bool oneShot = false;
    std::optional<float> pitch;
};

// Parses the words after the command; false after reporting the error.
bool parseQuery(ScenarioContext& ctx, const ScenarioLine& l, bool clipRequired, SoundQuery& q) {
    size_t i = 0;
    if (i < l.argc() && (l.word(i).quoted || l.arg(i) != "on")) q.clip = l.arg(i++);
    if (clipRequired && !q.clip)
        return ctx.error("usage: expect sound \"CLIP\" [on TARGET] [oneshot] [pitch P]");
    while (i < l.argc()) {
        const std::string& w = l.arg(i);
        if (w == "on" && i + 1 < l.argc()) {
            std::string why;
            auto t = ctx.resolve(l.word(i + 1).raw, why);
            if (!t) return ctx.error(why);
            q.path = t->object->path();
            i += 2;
        } else if (w == "oneshot") {
            q.oneShot = true;
            ++i;
        } else if (w == "pitch" && i + 1 < l.argc()) {
            try {
                q.pitch = std::stof(l.arg(i + 1));
            } catch (...) {
                return ctx.error("pitch needs a number");
            }
            i += 2;
        } else {
            return ctx.error("unexpected \"" + w + "\"");
        }
    }
    return true;
}

bool matches(const PlayRecord& r, const SoundQuery& q) {
    if (q.clip && r.clip != *q.clip) return false;
    if (q.path && r.objectPath != *q.path) return false;
    if (q.oneShot && !r.oneShot) return false;
    if (q.pitch && std::abs(r.pitch - *q.pitch) > 1e-4f) return false;
    return true;
}

std::string describe(const PlayRecord& r) {
    return fmt::format("\"{}\" on {} ({}, pitch {:g})", r.clip, r.objectPath, r.oneShot ? "one-shot" : "clip",
                       r.pitch);
}

// What was played after the cursor, for failure messages.
std::string playedSince(const AudioModule& m) {
    std::string out;
    int shown = 0;
    for (auto& r : m.history()) {
        if (r.seq < g_cursor) continue;
        if (shown++ == 6) {
            out += ", ...";
            break;
        }
        out += (out.empty() ? "" : ", ") + describe(r);
    }
    return out.empty() ? "nothing was played" : "played: " + out;
}

} // namespace

void registerAudioScenarioCommands() {
    // Types are registered again for each engine of a test run; one reset hook is enough.
    static bool hooked = false;
    if (!std::exchange(hooked, true))
        ScenarioCommands::addResetHook([] {
            if (auto* m = AudioModule::get()) {
                m->clearHistory();
                g_cursor = m->nextSeq();
            } else {
                g_cursor = 0;
            }
        });
    ScenarioCommands::add("expect sound", [](ScenarioContext& ctx, const ScenarioLine& l) {
        SoundQuery q;
        if (!parseQuery(ctx, l, true, q)) return false;
        auto* m = AudioModule::get();
        if (!m) return ctx.error("the engine has no audio module");
        for (auto& r : m->history())
            if (r.seq >= g_cursor && matches(r, q)) {
                g_cursor = r.seq + 1;
                ctx.pass();
                return true;
            }
        ctx.fail("no matching sound after the cursor; " + playedSince(*m));
        return true;
    });
    ScenarioCommands::add("expect nosound", [](ScenarioContext& ctx, const ScenarioLine& l) {
        SoundQuery q;
        if (!parseQuery(ctx, l, false, q)) return false;
        auto* m = AudioModule::get();
        if (!m) return ctx.error("the engine has no audio module");
        for (auto& r : m->history())
            if (r.seq >= g_cursor && matches(r, q)) {
                ctx.fail(describe(r) + " was played");
                return true;
            }
        ctx.pass();
        return true;
    });
}

} // namespace ws
