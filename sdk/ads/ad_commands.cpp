// The ad networks' scenario commands:
//   ad NETWORK FORMAT STATE [ARGS]       force a state or raise an event (docs/DESIGN-NOTES.md)
//   expect ad NETWORK CALL [ARG]         the game made that call after the ad cursor (which then
//                                        moves past it, as `expect log` does)
//   expect noad NETWORK CALL [ARG]       no such call after the cursor
#include "engine/core/registry.h"
#include "engine/scenario/scenario.h"
#include "sdk/ads/ad_model.h"
#include "sdk/ads/mediation.h"
#include "sdk/ads/video_ads.h"

#include <utility>

namespace ws::adsim {

namespace {

// Index into model().calls from which the next `expect` starts searching. One cursor serves all
// four networks, so a match on one network also moves the start for the others.
size_t g_cursor = 0;

// Comparing the number with its truncated value turns fractions away: 3 is accepted, 2.5 is not.
// `out` is written only on success, which lets loadFailed keep its default code.
bool parseInt(const std::string& s, int& out) {
    double d = 0;
    if (!parseNumber(s, d) || d != static_cast<int>(d)) return false;
    out = static_cast<int>(d);
    return true;
}

// The video network names its formats by placement.
bool parseSlot(Network n, const std::string& word, Format& f) {
    // Both the placement name and the plain format word are accepted here. Banner and offerwall
    // are refused, and `f` is then left unset, so the caller must stop on false.
    if (n == Network::Video) {
        if (word == videoads::kDefaultPlacement || word == "interstitial")
            f = Format::Interstitial;
        else if (word == videoads::kRewardedPlacement || word == "rewarded")
            f = Format::Rewarded;
        else
            return false;
        return true;
    }
    return parseFormat(word, f);
}

// Returns strong pointers in the order the objects were made, so the ads stay alive while a
// command changes them, and front() is the oldest.
std::vector<std::shared_ptr<AdObject>> objectsOf(Network n, Format f) {
    std::vector<std::shared_ptr<AdObject>> out;
    for (auto& ad : model().liveObjects())
        if (ad->network == n && ad->format == f) out.push_back(ad);
    return out;
}

bool sessionOf(Network n, Format f) {
    auto& s = model().session;
    return s && s->ad->network == n && s->ad->format == f;
}

std::string slotName(Network n, Format f) { return std::string(key(n)) + " " + key(f); }

// Works on two levels: the forced value stays in the model, where decideFill reads it before any
// setting, and objects that already exist change at once. It succeeds even with no object, since
// the forcing still governs later loads.
bool forceFill(Network n, Format f, bool fill, std::string& why) {
    auto& m = model();
    m.forcedFill[{n, f}] = fill;
    for (auto& ad : objectsOf(n, f)) {
        // Moving a Loading ad straight to Loaded also takes it out of Model::step's hands, so the
        // running load does not report a second time. Ads that are showing, used or disposed keep
        // their state.
        if (fill && (ad->state == AdState::Empty || ad->state == AdState::Loading)) {
            ad->state = AdState::Loaded;
            m.notify(ad, {NoticeKind::Loaded});
        } else if (!fill && (ad->state == AdState::Loaded || ad->state == AdState::Loading)) {
            // A load in progress is dropped silently: once the state is Empty, step no longer
            // completes it and no LoadFailed notice is queued.
            ad->state = AdState::Empty;
        }
    }
    (void)why;
    return true;
}

// Fails the ads now without touching the forced fill, so a later load is decided as usual. Both
// arguments are optional.
bool loadFailed(Network n, Format f, const std::vector<std::string>& args, std::string& why) {
    int code = 0;
    std::string message = "No fill";
    size_t i = 0;
    // The code is taken only if the first word is a whole number; otherwise that word is the
    // message. So `loadfailed 3 Timeout` gives code 3 and "Timeout", while `loadfailed Timeout`
    // gives code 0 and the same message.
    if (i < args.size() && parseInt(args[i], code)) ++i;
    if (i < args.size()) message = args[i];
    bool any = false;
    for (auto& ad : objectsOf(n, f)) {
        if (ad->state != AdState::Loading && ad->state != AdState::Empty && ad->state != AdState::Loaded)
            continue;
        ad->state = AdState::Empty;
        model().notify(ad, {NoticeKind::LoadFailed, code, message});
        any = true;
    }
    if (!any) why = "no " + slotName(n, f) + " ad object to fail";
    return any;
}

// Queues a bare reward notice to the oldest matching object. No show needs to be running, and the
// session's `watched` flag is not changed.
bool reward(Network n, Format f, const std::vector<std::string>& args, std::string& why) {
    double amount = 0;
    if (args.size() < 2 || !parseNumber(args[0], amount)) {
        why = "usage: ad NETWORK rewarded rewarded AMOUNT \"NAME\"";
        return false;
    }
    auto list = objectsOf(n, f);
    if (list.empty()) {
        why = "no " + slotName(n, f) + " ad object to reward";
        return false;
    }
    Notice r{NoticeKind::Rewarded};
    r.amount = amount;
    r.name = args[1];
    auto& s = model().session;
    // The reward names the running show's placement only when that show belongs to the object
    // being rewarded; in any other case it names the default rewarded placement.
    r.text = s && s->ad == list.front() ? s->placement : std::string(mediation::kDefaultRewardedPlacement);
    model().notify(list.front(), std::move(r));
    return true;
}

// Answers the stored result callback when no show is on screen. The callers in drive pass 2 for
// finished, 1 for skipped and 0 for failed. The callback stays stored, so another command can
// answer it again.
bool videoResult(int result, std::string& why) {
    auto& cb = model().lastVideoCallback;
    if (!cb) {
        why = "no kestrel show with a result callback to answer";
        return false;
    }
    auto ad = model().liveObjects();
    for (auto& a : ad)
        if (a->network == Network::Video) {
            Notice n{NoticeKind::Result, result};
            n.callback = cb;
            model().notify(a, std::move(n));
            return true;
        }
    why = "kestrel has not started";
    return false;
}

} // namespace

// Names are checked first, then the device, then the state word. On false, `why` holds the text
// for the scenario error. Notices raised here are only queued; the game receives them at the
// model's next deliver().
bool drive(const std::string& network, const std::string& format, const std::string& state,
           const std::vector<std::string>& args, std::string& why) {
    Network n;
    Format f;
    if (!parseNetwork(network, n)) {
        why = "unknown ad network \"" + network + "\" (admob, ironsource, audience, kestrel)";
        return false;
    }
    if (!parseSlot(n, format, f)) {
        why =
            "unknown ad format \"" + format + "\" for " + key(n) +
            (n == Network::Video ? " (video, rewardedVideo)" : " (banner, interstitial, rewarded, offerwall)");
        return false;
    }
    if (!sdksWork()) {
        why = "the ad networks work only on the phone profiles (device android|ios)";
        return false;
    }
    auto& m = model();
    // Taken once, before any branch ends the session, and true only if the ad on screen has this
    // very network and format.
    const bool onScreen = sessionOf(n, f);
    auto needScreen = [&]() {
        if (!onScreen) why = "no " + slotName(n, f) + " ad on screen";
        return onScreen;
    };
    if (state == "available" || state == "ready" || state == "loaded") return forceFill(n, f, true, why);
    if (state == "unavailable" || state == "notready" || state == "empty") return forceFill(n, f, false, why);
    if (state == "loadfailed") return loadFailed(n, f, args, why);
    if (state == "rewarded") return reward(n, f, args, why);
    // finishSession plays an unwatched rewarded video to its end first, so this state grants the
    // reward; `skipped` and `closed` do not grant it.
    if (state == "finished" || state == "completed") {
        if (!onScreen && n == Network::Video) return videoResult(2, why);
        if (!needScreen()) return false;
        m.finishSession();
        return true;
    }
    if (state == "skipped") {
        if (!onScreen && n == Network::Video) return videoResult(1, why);
        if (!needScreen()) return false;
        // Only rewarded videos can be skipped in the model: skipSession ignores other formats, so
        // those are simply ended.
        if (f == Format::Rewarded)
            m.skipSession();
        else
            m.finishSession();
        return true;
    }
    if (state == "closed") {
        if (!needScreen()) return false;
        // For a rewarded ad that has not been watched, closeSession turns into a skip. Other
        // formats go through finishSession because closeSession would refuse while the close delay
        // is still running.
        if (f == Format::Rewarded)
            m.closeSession();
        else
            m.finishSession();
        return true;
    }
    if (state == "failed" || state == "showfailed") {
        int code = 0;
        std::string description;
        if (!args.empty() && !parseInt(args[0], code)) {
            why = "usage: ad NETWORK FORMAT showfailed CODE \"DESCRIPTION\"";
            return false;
        }
        if (args.size() > 1) description = args[1];
        // With no show on screen the video network gets result 0 alone; the code and description
        // are checked but not passed on.
        if (!onScreen && n == Network::Video) return videoResult(0, why);
        if (!needScreen()) return false;
        m.failSession(code, description);
        return true;
    }
    if (state == "clicked") {
        if (f == Format::Banner) {
            auto list = objectsOf(n, f);
            // Each banner of the network is clicked, hidden ones too; clickBanner itself ignores
            // those that are not loaded.
            for (auto& ad : list) m.clickBanner(ad);
            if (list.empty()) why = "no " + slotName(n, f);
            return !list.empty();
        }
        if (!needScreen()) return false;
        m.clickThrough();
        return true;
    }
    why = "unknown ad state \"" + state +
          "\" (available, unavailable, loadfailed, rewarded, finished, skipped, closed, showfailed, clicked)";
    return false;
}

namespace {

// Word 0 of the line is the network, word 1 the call and word 2 the optional argument. Without
// word 2, any arguments match; with it, one equal argument in any position is enough.
bool callMatches(const CallRecord& r, Network n, const ScenarioLine& l) {
    if (r.network != n || r.call != l.arg(1)) return false;
    if (l.argc() < 3) return true;
    if (r.arg == l.arg(2)) return true;
    for (auto& a : r.args)
        if (a == l.arg(2)) return true;
    return false;
}

// Builds the tail of a failure message, for example `admob calls: first("a", "b"); second`, from
// index `from` to the end of the log.
std::string callsSince(Network n, size_t from) {
    std::string out;
    auto& list = model().calls;
    for (size_t i = from; i < list.size(); ++i) {
        if (list[i].network != n) continue;
        std::string args;
        for (auto& a : list[i].args) args += (args.empty() ? "" : ", ") + ("\"" + a + "\"");
        out += (out.empty() ? "" : "; ") + list[i].call + (args.empty() ? "" : "(" + args + ")");
    }
    return out.empty() ? std::string("no ") + key(n) + " calls" : std::string(key(n)) + " calls: " + out;
}

// Serves both commands. A malformed line goes to ctx.error; an expectation that does not hold goes
// to ctx.fail and the function still returns true.
bool expectAd(ScenarioContext& ctx, const ScenarioLine& l, bool wanted) {
    if (l.argc() < 2)
        return ctx.error(wanted ? "usage: expect ad NETWORK CALL [ARG]"
                                : "usage: expect noad NETWORK CALL [ARG]");
    Network n;
    if (!parseNetwork(l.arg(0), n)) return ctx.error("unknown ad network \"" + l.arg(0) + "\"");
    auto& list = model().calls;
    // resetForNewRun empties the log without touching the cursor, so the cursor can lie past the
    // end. With the cursor at 7 and 3 calls in the log, it is pulled back to 3.
    if (g_cursor > list.size()) g_cursor = list.size();
    for (size_t i = g_cursor; i < list.size(); ++i)
        if (callMatches(list[i], n, l)) {
            if (!wanted) {
                ctx.fail("the game called " + l.arg(1) + " on " + key(n) + "; " + callsSince(n, g_cursor));
                return true;
            }
            // Calls passed over on the way to the match are consumed too: with the cursor at 2 and
            // a match at index 4, the next search starts at 5. `noad` and a failed `expect ad`
            // leave the cursor where it was.
            g_cursor = i + 1;
            ctx.pass();
            return true;
        }
    if (wanted)
        ctx.fail("no " + l.arg(1) + (l.argc() > 2 ? " \"" + l.arg(2) + "\"" : "") + " after the cursor; " +
                 callsSince(n, g_cursor));
    else
        ctx.pass();
    return true;
}

} // namespace

void registerScenarioCommands() {
    // std::exchange returns the old value, so the reset hook is added on the first call only,
    // however often the commands are registered.
    static bool hooked = false;
    if (!std::exchange(hooked, true))
        ScenarioCommands::addResetHook([] {
            // The log and the cursor are reset together because the cursor is an index into the
            // log.
            clearCalls();
            g_cursor = 0;
        });
    ScenarioCommands::add("ad", [](ScenarioContext& ctx, const ScenarioLine& l) {
        if (l.argc() < 3) return ctx.error("usage: ad NETWORK FORMAT STATE [ARGS]");
        std::vector<std::string> args;
        // Words 0 to 2 are network, format and state; what follows is handed to drive() as the
        // state's own arguments.
        for (size_t i = 3; i < l.argc(); ++i) args.push_back(l.arg(i));
        std::string why;
        if (!drive(l.arg(0), l.arg(1), l.arg(2), args, why)) return ctx.error(why);
        return true;
    });
    ScenarioCommands::add("expect ad",
                          [](ScenarioContext& ctx, const ScenarioLine& l) { return expectAd(ctx, l, true); });
    ScenarioCommands::add("expect noad",
                          [](ScenarioContext& ctx, const ScenarioLine& l) { return expectAd(ctx, l, false); });
}

void registerTypes() {
    types().add<mediation::EventListener>("MediationEventListener");
    registerScenarioCommands();
}

} // namespace ws::adsim
