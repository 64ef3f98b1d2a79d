// Scenario expectations on what was played:
//   expect sound "CLIP" [on TARGET] [oneshot] [pitch P] [volume V]
//                                          a matching play after the sound cursor; the cursor
//                                          moves past it (order checks)
//   expect nosound ["CLIP"] [on TARGET]    no matching play after the cursor; without a clip,
//                                          loops (menu music, engines, footsteps) do not count:
//                                          they run under the game, not in answer to an action
//   expect audio TARGET "CLIP"|none [pitch P] [volume V]
//                                          what the source on TARGET plays now, with its pitch and
//                                          effective volume of this frame (pitch that follows a
//                                          throttle, volumes that follow the settings)
#include "engine/audio/audio.h"
#include "engine/scenario/scenario.h"

#include <fmt/format.h>

#include <cmath>
#include <optional>
#include <stdexcept>
#include <utility>

namespace ws {

namespace {

long long g_cursor = 0; // seq of the first play not yet consumed by `expect sound`

struct SoundQuery {
    std::optional<std::string> clip;
    std::optional<std::string> path;
    bool oneShot = false;
    std::optional<float> pitch;
    std::optional<float> volume;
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
        } else if ((w == "pitch" || w == "volume") && i + 1 < l.argc()) {
            float v = 0;
            try {
                size_t used = 0;
                v = std::stof(l.arg(i + 1), &used);
                if (used != l.arg(i + 1).size() || !std::isfinite(v)) throw std::invalid_argument(w);
            } catch (...) {
                return ctx.error(w + " needs a number");
            }
            (w == "pitch" ? q.pitch : q.volume) = v;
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
    if (q.volume && std::abs(r.volume - *q.volume) > 1e-4f) return false;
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
            if (r.seq >= g_cursor && matches(r, q) && (q.clip || !r.loop)) {
                ctx.fail(describe(r) + " was played");
                return true;
            }
        ctx.pass();
        return true;
    });
    ScenarioCommands::add("expect audio", [](ScenarioContext& ctx, const ScenarioLine& l) {
        const char* usage = "usage: expect audio TARGET \"CLIP\"|none [pitch P] [volume V]";
        if (l.argc() < 2 || l.argc() % 2 != 0) return ctx.error(usage);
        std::optional<float> pitch, volume;
        for (size_t i = 2; i + 1 < l.argc(); i += 2) {
            const std::string& w = l.arg(i);
            double v = 0;
            if ((w != "pitch" && w != "volume") || !parseNumber(l.arg(i + 1), v)) return ctx.error(usage);
            (w == "pitch" ? pitch : volume) = float(v);
        }
        auto* m = AudioModule::get();
        if (!m) return ctx.error("the engine has no audio module");
        std::string why;
        auto t = ctx.resolve(l.word(0).raw, why);
        if (!t) return ctx.error(why);
        auto* s = t->object->getComponent<AudioSource>();
        if (!s) return ctx.error(t->object->path() + " has no audio source");
        const bool wantSilence = !l.word(1).quoted && l.arg(1) == "none";
        const std::string now =
            s->isPlaying() && s->clip ? "\"" + s->clip->name() + "\"" : std::string("nothing");
        const float heard = m->effectiveVolume(*s);
        if (wantSilence ? now != "nothing" : now != "\"" + l.arg(1) + "\"")
            ctx.fail(t->object->path() + " plays " + now);
        else if (!wantSilence && pitch && std::abs(s->pitch - *pitch) > 1e-4f)
            ctx.fail(fmt::format("{} plays {} at pitch {:g}", t->object->path(), now, s->pitch));
        else if (!wantSilence && volume && std::abs(heard - *volume) > 1e-4f)
            ctx.fail(fmt::format("{} plays {} at volume {:g}", t->object->path(), now, heard));
        else
            ctx.pass();
        return true;
    });
}

} // namespace ws
