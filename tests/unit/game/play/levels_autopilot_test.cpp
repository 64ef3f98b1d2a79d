// Every level of the gameplay scene, driven as the autopilot drives it (objective panel closed,
// throttle all the way up and again after every stop, nothing else touched), with each of the three trains: the level must be
// completed through its whole station chain, within 40 to 85 % of its countdown, never touching
// traffic or water, and without leaving the player without the throttle longer than a stop lasts.
// At full throttle the train never slows for a crossing, so the crossings' cars are timed (their
// "carStart" in the world source) to be clear of the track whenever it passes.
#include "engine/prefs/preference_store.h"
#include "engine/settings/settings.h"
#include "engine/ui/slider.h"
#include "game/game_types.h"
#include "game/movement/way_points.h"
#include "game/play/game_controller.h"
#include "game/play/level_objectives.h"
#include "tests/unit/support/engine_fixture.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <tuple>

namespace ws::test {
namespace {

constexpr const char* kTrains[] = {"AircraftPropellerGreen", "AircraftPropellerred", "AircraftPropelleryello"};
constexpr double kSetOff[] = {0.4, 2.1, 3.8}; // seconds from the scene's start to the OK button

// The countdown's limit in seconds (3, 4 or 5 minutes).
double timeLimit(int level) { return 60.0 * (level == 1 ? 3 : level <= 5 ? 4 : 5); }

// A boarding scene hides the HUD for 10 s; a stop's frame steps and the 1/60 s sampling add a
// little. A level's own ending may keep it hidden longer (a drop-off's 10 s plus the controller's
// 4 s), but only once, at the end.
constexpr double kLongestStop = 10.2;
constexpr double kLongestEnding = 14.2;

class LevelsOnAutopilot : public EngineFixture, public ::testing::WithParamInterface<std::tuple<int, int>> {
public:
    void SetUp() override {
        EngineFixture::SetUp();
        // The gameplay scene's ad switchboard reads the deployment settings, as in the game.
        Settings::get().load(Assets::path("settings.toml"), std::filesystem::path(), {}, false);
        registerGameTypes();
        setPrefs(nullptr);
        Log::unsubscribe(sub);
        sub = Log::subscribe([this](const LogMessage& m) {
            if (m.kind == LogKind::Error || m.kind == LogKind::Exception) errors.push_back(m.text);
            log.push_back(m.text);
        });
    }
    void TearDown() override {
        setPrefs(nullptr);
        EngineFixture::TearDown();
    }
    std::vector<std::string> errors;
};

TEST_P(LevelsOnAutopilot, CompletesTheWholeChainInTimeWithTheThrottleAlwaysInReach) {
    const auto [level, trainNo] = GetParam();
    prefs().setInt("Level", level);
    prefs().setInt("unlocking_no_pref", level);
    prefs().setInt("tutorial", 1);
    prefs().setString("SelectedCArs", kTrains[trainNo]);
    ASSERT_TRUE(engine->loadSceneNow("GamePlay"));
    const double start = Time::time;
    frames(1);

    Scene& scene = engine->activeScene();
    SceneObject* set = scene.findPath(fmt::format("/Objectives/Level{}", level));
    SceneObject* hud = scene.findPath("/MainCanvas");
    SceneObject* throttle = scene.findPath("/MainCanvas/Throttle");
    auto* gc = scene.findPath("/GameController")
                   ? scene.findPath("/GameController")->getComponent<GameController>()
                   : nullptr;
    SceneObject* train = scene.findPath(fmt::format("/Trains/{}", kTrains[trainNo]));
    ASSERT_TRUE(set && hud && throttle && gc && train);
    ASSERT_TRUE(set->activeInHierarchy());
    // What the chain must have gone through by the end, gathered before anything switches off.
    // A marker that is not the last hands on and switches itself off once the train has passed.
    std::vector<SceneObject*> stops;
    std::map<SceneObject*, int> markers; // 0 not yet shown, 1 shown, 2 passed
    for (auto* lo : set->getComponentsInChildren<LevelObjectives>(true))
        if (!lo->isLatTraget) markers[&lo->object()] = 0;
    for (auto& child : set->children())
        if (child->name().rfind("Stop", 0) == 0) stops.push_back(child.get());

    // The traffic cars drive from the scene's start, so when the train meets them depends on when
    // the player sets off: each train closes the objective panel a little later (the autoplay
    // demo takes about half a second).
    advance(kSetOff[trainNo]);
    gc->ObjectiveDialogueOk_Button_Click();
    auto* slider = throttle->getComponent<Slider>();
    ASSERT_TRUE(slider);
    slider->setValue(slider->maxValue);

    double hiddenSince = -1, longestHidden = 0;
    const double give = timeLimit(level) + 30;
    while (engine->activeSceneName() == "GamePlay" && Time::time - start < give) {
        engine->frame(1.0f / 60.0f);
        if (engine->activeSceneName() != "GamePlay") break;
        const bool shown = hud->activeInHierarchy();
        if (!shown && hiddenSince < 0) hiddenSince = Time::time;
        if (shown && hiddenSince >= 0) {
            longestHidden = std::max(longestHidden, Time::time - hiddenSince);
            hiddenSince = -1;
            // A stop hands the driving view back with the train at rest by its platform and the
            // throttle at 0; the autopilot pushes it up again.
            EXPECT_EQ(slider->value(), slider->minValue);
            for (auto& car : train->children())
                EXPECT_EQ(car->getComponent<WayPath>()->speed, 0) << car->path();
            slider->setValue(slider->maxValue);
        }
        std::erase_if(stops, [](SceneObject* s) { return s->activeSelf(); });
        for (auto& [m, state] : markers) {
            if (state == 0 && m->activeInHierarchy()) state = 1;
            if (state == 1 && !m->activeSelf()) state = 2;
        }
    }
    const double played = Time::time - start;
    ASSERT_EQ(engine->activeSceneName(), "LevelEnd") << "the level did not end within " << give << " s";
    const double ending = hiddenSince >= 0 ? Time::time - hiddenSince : 0;

    EXPECT_NE(prefs().getString("LevelEnd"), "GameOver");
    EXPECT_EQ(prefs().getInt("timeUp"), 0);
    for (auto& line : log) {
        EXPECT_EQ(line.rfind("Traffic", 0), std::string::npos) << "the train touched a car: " << line;
        EXPECT_NE(line, "water Collision");
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
    for (auto* s : stops) ADD_FAILURE() << "the chain never reached " << s->path();
    for (auto& [m, state] : markers)
        if (state != 2) ADD_FAILURE() << "the train never passed " << m->path();

    const double share = played / timeLimit(level);
    EXPECT_GE(share, 0.40) << played << " s of " << timeLimit(level);
    EXPECT_LE(share, 0.85) << played << " s of " << timeLimit(level);
    EXPECT_LE(longestHidden, kLongestStop) << "the throttle was out of reach for " << longestHidden << " s";
    EXPECT_LE(ending, kLongestEnding);
    RecordProperty("played_seconds", fmt::format("{:.1f}", played));
    std::printf("level %d, %s: %.1f s of %.0f (%.0f %%), HUD hidden at most %.1f s, ending %.1f s\n", level,
                kTrains[trainNo], played, timeLimit(level), share * 100, longestHidden, ending);
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
    static const char* names[] = {"Green", "Red", "Yellow"};
    return fmt::format("Level{:02}{}", std::get<0>(info.param), names[std::get<1>(info.param)]);
}

INSTANTIATE_TEST_SUITE_P(AllLevelsAllTrains, LevelsOnAutopilot,
                         ::testing::Combine(::testing::Range(1, 11), ::testing::Range(0, 3)), caseName);

} // namespace
} // namespace ws::test
