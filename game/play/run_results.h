#pragma once
// What a level came to, carried from the gameplay scene to the result screen through the store:
// `RunStats` counts while the level plays and writes the figures as the scene closes, however it
// ends; `ResultSummary` on the result screen shows them with a star rating, keeps the best
// completion of each level and says what the level opened.
#include "engine/core/object.h"

#include <string>
#include <vector>

namespace ws {

class RectTransform;
class Text;
class Timer;

class RunStats : public Behaviour {
public:
    Handle<Timer> Countdown;        // the level's clock, for the time left
    Handle<SceneObject> Objectives; // the root of the objective sets

    void onStart() override;
    void onUpdate() override;
    void onDisable() override;

    int stationsPassed() const { return stations_; }
    int passengersOff() const { return passengers_; }

private:
    struct Watched {
        Handle<SceneObject> object;
        int state = 0; // markers: 0 not yet shown, 1 showing, 2 passed; stops: 0 waiting, 1 reached
        int passengers = 0;
    };
    std::vector<Watched> markers_, stops_;
    int stations_ = 0, passengers_ = 0;
    int level_ = 0;
    bool written_ = false;
};

class ResultSummary : public Behaviour {
public:
    std::vector<Handle<Text>> Stars; // three, lit from the left
    Handle<Text> Stats;
    Handle<Text> Unlocks;
    // The panel's buttons left to right: those showing are laid out centred in a row, so a
    // failure's row without Next stays balanced.
    std::vector<Handle<RectTransform>> Buttons;
    float buttonGap = 14;

    void onCreate() override; // before the result screen's own start raises the progress
    void onStart() override;

private:
    int progressBefore_ = 0;
};

namespace results {

inline constexpr const char* LitStar = "#ffc83c";
inline constexpr const char* DimStar = "#4a5a64";

// One to three stars for a completion by the share of the countdown left: a sixth or more gives
// three, a fifteenth or more two, anything less one. A failure gets none.
int stars(bool completed, int timeLeft, int limitSeconds);
// "1:05", minutes and two-digit seconds; negative counts as 0.
std::string clock(int seconds);
// Better means more stars, or as many with more time left; a level never completed has 0 stars.
bool improves(int stars, int timeLeft, int bestStars, int bestTimeLeft);
// The x of each of `widths` laid out in a centred row with `gap` between them (centre pivots).
std::vector<float> centredRow(const std::vector<float>& widths, float gap);
// The lines of what a completion opened: the next level when the newest one was completed, and
// a train once the progress crosses 3 (red) or 6 (yellow).
std::vector<std::string> unlocks(bool completed, int level, int progressBefore, int progressAfter);

} // namespace results

} // namespace ws
