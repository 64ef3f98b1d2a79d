/*
 * Measures a played level and turns the figures into the result screen's texts, stars and button
 * row. RunStats picks the markers and stops of the current level in onStart, polls them in
 * onUpdate and writes the totals to the preference store in onDisable. ResultSummary reads them
 * back in its own onStart, so that write has to come first. The functions in results do the
 * arithmetic without touching scene or store.
 */
#include "game/play/run_results.h"

#include "engine/prefs/preference_store.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/play/catalogue.h"
#include "game/play/level_countdown.h"
#include "game/play/level_objectives.h"
#include "game/stations/walking_passengers.h"

#include <fmt/format.h>

#include <algorithm>

namespace ws {

namespace results {

// Multiplying instead of dividing keeps the comparison exact in integers. With a limit of 180, 30
// seconds left gives 180 and three stars, 12 gives 180 against the second test and two, and 11
// gives 165 and one.
int stars(bool completed, int timeLeft, int limitSeconds) {
    if (!completed) return 0;
    // Without this, a limit of 0 with 0 left would pass the next test and earn three stars.
    if (limitSeconds <= 0) return 1;
    if (timeLeft * 6 >= limitSeconds) return 3;
    if (timeLeft * 15 >= limitSeconds) return 2;
    return 1;
}

// Minutes are not carried into hours, so 3600 reads "60:00".
std::string clock(int seconds) {
    seconds = std::max(0, seconds);
    return fmt::format("{}:{:02}", seconds / 60, seconds % 60);
}

// An equal result is not an improvement. A first completion with no time left still is, since its
// one star beats the stored 0.
bool improves(int stars, int timeLeft, int bestStars, int bestTimeLeft) {
    if (stars <= 0) return false;
    return stars > bestStars || (stars == bestStars && timeLeft > bestTimeLeft);
}

// Works from the left edge at minus half the total. Widths 100 and 60 with gap 14 total 174, so x
// starts at -87 and the centres are -37 and 57.
std::vector<float> centredRow(const std::vector<float>& widths, float gap) {
    float total = 0;
    for (float w : widths) total += w;
    // size() is unsigned, so an empty list would wrap around to a huge number here.
    if (!widths.empty()) total += gap * float(widths.size() - 1);
    std::vector<float> xs;
    float x = -total / 2;
    for (float w : widths) {
        xs.push_back(x + w / 2);
        x += w + gap;
    }
    return xs;
}

// Completing level 2 with progress going from 2 to 3 yields both the level 3 line and the red
// train line. Replaying an older level leaves progress unchanged and yields nothing.
std::vector<std::string> unlocks(bool completed, int level, int before, int after) {
    std::vector<std::string> out;
    if (!completed) return out;
    if (before == level && level < kLevelCount && after > before)
        out.push_back(fmt::format("Level {} unlocked!", level + 1));
    if (before < 3 && after >= 3) out.push_back("Red train unlocked!");
    if (before < 6 && after >= 6) out.push_back("Yellow train unlocked!");
    return out;
}

} // namespace results

namespace {

// A marker shows while its gate is drawn; the train passing it hides the gate.
bool markerShowing(const SceneObject& o) {
    if (!o.activeInHierarchy()) return false;
    auto* gate = o.getComponent<MeshRenderer>();
    // An object without a mesh renderer counts as showing for as long as it is active.
    return !gate || gate->enabled();
}

Color colour(const char* hex) {
    Color c;
    parseColorValue(hex, c);
    return c;
}

} // namespace

void RunStats::onStart() {
    // Kept for onDisable, which needs the limit of the level that was played even if the stored
    // level has changed by then.
    level_ = prefs().getInt(keys::Level);
    SceneObject* root = Objectives.get();
    SceneObject* set = root ? root->findChild(fmt::format("Level{}", level_)) : nullptr;
    // Without a set for this level both lists stay empty, and onDisable still writes zero stations
    // and passengers.
    if (!set) return;
    for (auto* marker : set->getComponentsInChildren<LevelObjectives>(true))
        if (!marker->isLatTraget) markers_.push_back({marker->object().handle()});
    for (auto& child : set->children()) {
        if (child->name().rfind("Stop", 0) != 0) continue;
        // Who gets off there: the drop group's passengers and those walking off a drop-off.
        int off = 0;
        if (SceneObject* group = child->findChild("Site/Drop")) off += int(group->children().size());
        off += int(child->getComponentsInChildren<Agentcontroller_Drop>(true).size());
        stops_.push_back({child->handle(), 0, off});
    }
}

void RunStats::onUpdate() {
    for (auto& m : markers_) {
        SceneObject* o = m.object.get();
        if (!o) continue;
        const bool showing = markerShowing(*o);
        // A marker must be seen showing in one update and hidden in a later one to count, so one
        // that never appeared adds nothing. State 2 is final: showing it again does not count
        // twice.
        if (m.state == 0 && showing) m.state = 1;
        if (m.state == 1 && !showing) {
            m.state = 2;
            ++stations_;
        }
    }
    for (auto& s : stops_) {
        SceneObject* o = s.object.get();
        // Looks at the stop's own active flag, not its parents', and adds the head count taken in
        // onStart once.
        if (s.state == 0 && o && o->activeSelf()) {
            s.state = 1;
            passengers_ += s.passengers;
        }
    }
}

void RunStats::onDisable() {
    // The scene closes: by the result screen, a restart or home. Only the first close counts.
    if (written_) return;
    written_ = true;
    // Stays 0 without a Timer, which makes the time taken the whole limit. With a 180 second limit
    // and a clock at 1:20, 80 are left and 100 taken.
    int left = 0;
    if (Timer* t = Countdown.get()) left = std::max(0, int(t->minutes) * 60 + int(t->seconds));
    const int limit = int(countdown::limitMinutes(level_) * 60);
    auto& store = prefs();
    store.setInt(keys::LastTimeLeft, left);
    store.setInt(keys::LastTimeTaken, std::max(0, limit - left));
    store.setInt(keys::LastStations, stations_);
    store.setInt(keys::LastPassengers, passengers_);
}

void ResultSummary::onCreate() { progressBefore_ = prefs().getInt(keys::UnlockedLevels); }

void ResultSummary::onStart() {
    auto& store = prefs();
    // Any stored ending other than GameOver counts as a completion, including an absent one.
    const bool completed = store.getString(keys::LevelEnd) != values::GameOver;
    const int level = store.getInt(keys::Level);
    const int left = store.getInt(keys::LastTimeLeft);
    const int limit = int(countdown::limitMinutes(level) * 60);
    const int stars = results::stars(completed, left, limit);

    for (size_t i = 0; i < Stars.size(); ++i)
        if (Text* star = Stars[i].get()) {
            star->object().setActive(completed);
            star->color = colour(int(i) < stars ? results::LitStar : results::DimStar);
        }

    // The old record is read before it may be overwritten, because the stats text below still
    // quotes it.
    const int bestStars = store.getInt(keys::bestStars(level));
    const int bestLeft = store.getInt(keys::bestTimeLeft(level));
    const bool best =
        completed && level >= 1 && level <= kLevelCount && results::improves(stars, left, bestStars, bestLeft);
    if (best) {
        store.setInt(keys::bestStars(level), stars);
        store.setInt(keys::bestTimeLeft(level), left);
        store.save();
    }

    std::string stats = fmt::format("Time taken {}    Time left {}\nStations {}    Passengers carried {}",
                                    results::clock(store.getInt(keys::LastTimeTaken)), results::clock(left),
                                    store.getInt(keys::LastStations), store.getInt(keys::LastPassengers));
    if (best)
        stats += "\nNew best!";
    else if (bestStars > 0)
        stats += fmt::format("\nBest: {} {} with {} left", bestStars, bestStars == 1 ? "star" : "stars",
                             results::clock(bestLeft));
    if (Text* t = Stats.get()) t->text = stats;

    // The result screen's own start has shown or hidden Next by now.
    std::vector<RectTransform*> shown;
    std::vector<float> widths;
    // Empty handles and hidden buttons are skipped in both lists, so xs[i] belongs to shown[i].
    for (auto& h : Buttons)
        if (RectTransform* r = h.get(); r && r->object().activeSelf()) {
            shown.push_back(r);
            widths.push_back(r->sizeDelta.x);
        }
    auto xs = results::centredRow(widths, buttonGap);
    for (size_t i = 0; i < shown.size(); ++i) shown[i]->anchoredPosition.x = xs[i];

    // Reads the progress again, after the rise, to compare it with the value onCreate saved.
    auto opened = results::unlocks(completed, level, progressBefore_, store.getInt(keys::UnlockedLevels));
    std::string line;
    for (auto& o : opened) line += (line.empty() ? "" : "   ") + o;
    if (Text* t = Unlocks.get()) t->text = line;
}

} // namespace ws
