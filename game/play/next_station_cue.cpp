/*
 * Keeps the driving HUD pointed at the next station and runs the beacons over the markers. Both
 * work in the late update and take a marker's enabled gate renderer as the sign that it is still
 * to be reached, so the objectives code needs no call into here. The cue holds on to its target
 * until that gate goes, then searches again, and rebuilds its text only when the name or the
 * rounded distance changes.
 */
#include "game/play/next_station_cue.h"

#include "engine/core/time.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/text.h"
#include "game/movement/slider_controller.h"
#include "game/play/level_objectives.h"

#include <fmt/format.h>

#include <cctype>
#include <cmath>
#include <limits>

namespace ws {

namespace cue {

std::string displayName(std::string_view name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        // The character tests are undefined for negative values, which a plain char can hold for
        // non-ASCII bytes.
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const unsigned char prev = i ? static_cast<unsigned char>(name[i - 1]) : 0;
        // "Platform12" becomes "Platform 12": the 1 follows a lower-case letter, the 2 does not.
        // The first character has 0 before it and so never gets a space.
        const bool startsWord = (std::isupper(c) || std::isdigit(c)) && std::islower(prev);
        if (startsWord) out += ' ';
        out += char(c);
    }
    return out;
}

int shownMetres(float distance) {
    // 244 gives 24.4, rounded to 24 and shown as 240; 49.6 is still below the limit and shows as
    // 50.
    return distance < 50 ? int(std::lround(std::max(0.0f, distance))) : int(std::lround(distance / 10.0f)) * 10;
}

std::string text(std::string_view name, float distance) {
    return fmt::format("Next: {} \u00b7 {} m", displayName(name), shownMetres(distance));
}

} // namespace cue

namespace {

bool showing(const SceneObject& marker) {
    if (!marker.activeInHierarchy()) return false;
    auto* gate = marker.getComponent<MeshRenderer>();
    return gate && gate->enabled();
}

} // namespace

SceneObject* NextStationCue::findTarget(const Vec3& from) const {
    SceneObject* root = Objectives.get();
    if (!root) return nullptr;
    SceneObject* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (auto* marker : root->getComponentsInChildren<LevelObjectives>()) {
        SceneObject& o = marker->object();
        if (!showing(o)) continue;
        const float d = glm::length(o.transform().position() - from);
        // The strict comparison keeps the first marker found when two are equally far.
        if (d < bestDistance) bestDistance = d, best = &o;
    }
    return best;
}

void NextStationCue::onLateUpdate() {
    Text* label = Label.get();
    SliderController* throttle = Throttle.get();
    SceneObject* train = throttle ? throttle->CurrentActiveTrain.get() : nullptr;
    // The distance is measured from the train's first child, so a train without children leaves
    // the line as it was.
    if (!label || !train || train->children().empty()) return;
    const Vec3 front = train->children().front()->transform().position();
    SceneObject* t = target_.get();
    // A target still showing is kept even if another marker comes nearer. Unscaled time keeps the
    // search interval independent of the game's time scale.
    if ((!t || !showing(*t)) && Time::unscaledTime >= nextSearch_) {
        // Markers change only when the train passes one: a search a few times a second is plenty.
        nextSearch_ = Time::unscaledTime + 0.2;
        t = findTarget(front);
        target_ = t ? t->handle() : Handle<SceneObject>();
    }
    // Tested again because the search may have been held back by the interval or found nothing;
    // the old target must not stay on the line.
    if (!t || !showing(*t)) {
        if (!label->text.empty()) label->text.clear();
        return;
    }
    Vec3 to = t->transform().position() - front;
    // Height is dropped so a marker set above or below the track does not add to the distance
    // shown.
    to.y = 0;
    // The line changes with the marker's name or the shown distance, a few times a second at
    // speed: it is made again only then.
    const float distance = glm::length(to);
    const int metres = cue::shownMetres(distance);
    // Moving from 244 to 238 m keeps 240 and reuses the line. The initial -1 can never be a shown
    // distance, so the first line is always made.
    if (metres != madeMetres_ || t->name() != madeName_) {
        line_ = cue::text(t->name(), distance);
        madeMetres_ = metres;
        madeName_ = t->name();
    }
    if (label->text != line_) label->text = line_;
}

void MarkerBeacon::onLateUpdate() {
    SceneObject* marker = object().parent();
    auto* gate = marker ? marker->getComponent<MeshRenderer>() : nullptr;
    auto* own = getComponent<MeshRenderer>();
    if (!own) return;
    // A missing parent or gate hides the beacon. Only the renderer is switched, so this update
    // keeps running and can show it again.
    const bool show = gate && gate->enabled();
    if (own->enabled() != show) own->setEnabled(show);
    // At the default 45 degrees per second a full turn takes 8 s; with no game time passing the
    // beacon stands still.
    if (show && Time::deltaTime > 0) transform().rotate(Vec3(0, spinSpeed * Time::deltaTime, 0));
}

} // namespace ws
