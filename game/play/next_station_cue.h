#pragma once
// The driving HUD's cue for where to go: the name of the station marker the train heads for and
// how far off it is, and a beacon over each marker that can be seen from across the map.
#include "engine/core/object.h"

#include <string>
#include <string_view>

namespace ws {

class SliderController;
class Text;

// On the HUD's cue line. The target is the nearest station marker of the played set that is
// still showing; it is looked for again only once that marker has been passed.
class NextStationCue : public Behaviour {
public:
    Handle<Text> Label;
    Handle<SceneObject> Objectives;    // the root of the objective sets
    Handle<SliderController> Throttle; // names the train in play

    void onLateUpdate() override;

    SceneObject* target() const { return target_.get(); }

private:
    SceneObject* findTarget(const Vec3& from) const;
    Handle<SceneObject> target_;
    double nextSearch_ = 0;
    // The last line made and the name and distance it was made from.
    std::string line_, madeName_;
    int madeMetres_ = -1;
};

// On a child of a station marker: shows while the marker's own gate shows, turning slowly.
class MarkerBeacon : public Behaviour {
public:
    float spinSpeed = 45; // degrees per second

    void onLateUpdate() override;
};

namespace cue {
// "Station2" reads "Station 2", "FinalStation" "Final Station": a space before each capital or
// number run that follows a lower-case letter.
std::string displayName(std::string_view objectName);
// "Next: Station 2 · 240 m", the distance rounded to 10 m (to whole metres below 50).
std::string text(std::string_view objectName, float distance);
// The distance `text` shows, in metres.
int shownMetres(float distance);
} // namespace cue

} // namespace ws
