// The autoplay demo: starts at the boot scene and plays the loop as a player would, only through
// what the screens' buttons call and the throttle slider: Play, the train, the level, full
// throttle, dismissing panels, Next on the result screen. One line per scene and per level result.
// The player is the same headless and in the window; only the frame loop around it differs.
#include "app/autoplay.h"
#include "app/peak_memory.h"
#include "engine/core/engine.h"
#include "engine/core/frame_times.h"
#include "engine/core/registry.h"
#include "engine/log/log.h"
#include "engine/nav/nav_module.h"
#include "engine/prefs/preference_store.h"
#include "engine/scene/scene_loader.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/slider.h"
#include "game/menus/level_selection.h"
#include "game/menus/main_menu.h"
#include "game/menus/train_selection.h"
#include "game/movement/slider_controller.h"
#include "game/play/catalogue.h"
#include "game/play/game_controller.h"
#include "game/play/level_complete.h"
#include "sdk/ads/ad_sim.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace ws {
namespace {

constexpr double kThinkSeconds = 0.4;      // a player's pause before each press (frame time)
constexpr double kMenuPatience = 30.0;     // a menu screen that has not moved on by then is stuck
constexpr double kLevelPatience = 15 * 60; // longer than any countdown: the level must have ended
constexpr double kAdPatience = 120;        // real seconds: an ad whose Close never comes is stuck

double peakMemoryMiB() { return double(std::max(0L, peakMemoryKiB())) / 1024.0; }

} // namespace

class Autoplay::Impl {
public:
    Impl(Engine& engine, const AppOptions& opts) : engine_(engine), opts_(opts) {}

    int begin() {
        if (!trainIndex()) {
            std::fprintf(stderr, "autoplay: unknown train \"%s\" (green, red or yellow)\n",
                         opts_.train.c_str());
            return 2;
        }
        start_ = std::chrono::steady_clock::now();
        return 0;
    }

    Step step() {
        if (Application::quitRequested) {
            stop("the game quit");
            return Step::Failed;
        }
        if (engine_.activeSceneName() != scene_) enterScene();
        if (!(adsim::fullScreenAdUp() ? watchAd() : closePromotion() || act())) return Step::Failed;
        ++frames_;
        if (!done_ && opts_.frames > 0 && frames_ >= opts_.frames) {
            line(fmt::format("stopped after {} frames", opts_.frames));
            done_ = true;
        }
        if (!done_) return Step::Continue;
        // The picture was the point of the run: ending without it is a failure, not a result.
        if (opts_.shotAt >= 0 && !shotTaken_) {
            stop(fmt::format("the plan ended before the shot at {:.1f} s of driving", opts_.shotAt));
            return Step::Failed;
        }
        return Step::Ended;
    }

    void interrupted(const std::string& why) {
        line("stopped: " + why);
        if (!opts_.screenshot.empty()) ++errors_; // no picture was taken
    }

    int finish() {
        line(fmt::format("{} of {} level(s) completed", completed_, played_));
        if (auto* nav = NavModule::get())
            std::printf("autoplay: navigation meshes %llu baked, %llu reused, %llu voxelised\n",
                        (unsigned long long)nav->bakedBuilds(), (unsigned long long)nav->reusedBuilds(),
                        (unsigned long long)nav->voxelisedBuilds());
        std::printf("autoplay: peak memory %.1f MiB\n", peakMemoryMiB());
        std::fflush(stdout);
        return failed_ || errors_ ? 1 : 0;
    }

private:
    // ---- reporting -----------------------------------------------------------------------------
    double wall() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }
    // Game and wall time since the run began (a level's result line: since the previous one).
    void line(const std::string& what, double gameFrom = 0, double wallFrom = 0) {
        const double g = Time::time - gameFrom, w = wall() - wallFrom;
        std::printf("autoplay: %-36s game %8.2f s  wall %7.3f s  ratio %7.1f\n", what.c_str(), g, w,
                    w > 0 ? g / w : 0.0);
        std::fflush(stdout);
    }
    // Reports why the run cannot go on; false stops it.
    bool stop(const std::string& why) {
        ++errors_;
        line("error: " + why);
        return false;
    }

    void enterScene() {
        scene_ = engine_.activeSceneName();
        found_.clear();
        if (scene_ == scenes::GamePlay) levelStart_ = Time::time;
        if (scene_ == scenes::LevelEnd) levelTime_ = Time::time - levelStart_;
        sceneSince_ = Time::unscaledTime;
        nextActionAt_ = Time::unscaledTime + kThinkSeconds;
        visit_ = {};
        line("scene " + scene_);
    }

    // ---- what the player sees and presses --------------------------------------------------------
    // The first active component of a type in the scene. The player asks every frame, so the
    // object found is kept for the scene and checked again before it is used: walking a whole
    // level's objects each frame costs more than the level's own frame.
    template <class T>
    T* find() {
        auto ofType = [&](SceneObject& o) -> T* {
            for (auto& c : o.components())
                if (auto* hit = componentAs<T>(c.get()); hit && !c->isDestroyed()) return hit;
            return nullptr;
        };
        if (auto it = found_.find(typeid(T)); it != found_.end())
            if (SceneObject* o = it->second.get(); o && o->activeInHierarchy())
                if (T* c = ofType(*o)) return c;
        T* hit = nullptr;
        engine_.forEachObject([&](SceneObject& o) {
            if (!hit && o.activeInHierarchy()) hit = ofType(o);
        });
        if (hit) found_[typeid(T)] = hit->object().handle();
        return hit;
    }
    static bool shown(const Handle<SceneObject>& o) { return o && o->activeInHierarchy(); }
    // The scene's buttons, collected once and again only after its hierarchy changed.
    const std::vector<Handle<SceneObject>>& sceneButtons() {
        if (buttonsVersion_ != engine_.hierarchyVersion() || buttonsScene_ != scene_) {
            buttons_.clear();
            buttonsByOp_.clear();
            engine_.forEachObject([&](SceneObject& o) {
                if (o.getComponent<Button>()) buttons_.push_back(o.handle());
            });
            buttonsVersion_ = engine_.hierarchyVersion();
            buttonsScene_ = scene_;
        }
        return buttons_;
    }
    // Those of them with a click binding that runs the operation (bindings come with the scene
    // data): the player looks for the promotion's close button every frame.
    const std::vector<Handle<SceneObject>>& buttonsRunning(const std::string& op) {
        auto& all = sceneButtons();
        auto [it, fresh] = buttonsByOp_.try_emplace(op);
        if (fresh)
            for (auto& h : all) {
                auto* b = h ? h->getComponent<Button>() : nullptr;
                if (b && std::any_of(b->onClick.begin(), b->onClick.end(),
                                     [&](auto& bind) { return bind.op == op; }))
                    it->second.push_back(h);
            }
        return it->second;
    }
    // The button on screen whose click runs this operation (of this component, unless null).
    SceneObject* buttonFor(Component* c, const std::string& op, const nlohmann::json* arg) {
        for (auto& h : buttonsRunning(op)) {
            SceneObject* o = h.get();
            if (!o || !o->activeInHierarchy()) continue;
            auto* b = o->getComponent<Button>();
            if (!b || !b->isActiveAndEnabled()) continue;
            for (auto& bind : b->onClick)
                if (bind.op == op && (!c || bind.resolveTarget() == &c->object()) &&
                    (arg ? bind.arg == *arg : bind.arg.is_null()))
                    return o;
        }
        return nullptr;
    }
    // Taps the button bound to the operation, as a player's finger would. A button covered by
    // something (a dialog) is not pressed: the player looks again after the think time.
    bool press(Component& c, const std::string& op, const nlohmann::json* arg = nullptr) {
        nextActionAt_ = Time::unscaledTime + kThinkSeconds;
        auto* ui = EventSystem::current();
        if (!ui) return stop("no UI system");
        SceneObject* button = buttonFor(&c, op, arg);
        if (!button) return stop("no button on screen runs " + c.type()->name + "." + op);
        std::string why;
        if (!ui->tap(*button, why)) {
            if (++blockedTaps_ > 20) return stop("cannot press " + button->path() + ": " + why);
            return true;
        }
        blockedTaps_ = 0;
        return true;
    }
    bool ready() const { return Time::unscaledTime >= nextActionAt_; }

    // The promotion dialog comes up over a screen now and then: the player closes it (its button
    // runs the dialog switcher's hideDialog) before going on. True while it takes the turn.
    bool closePromotion() {
        SceneObject* close = buttonFor(nullptr, "hideDialog", nullptr);
        if (!close) return false;
        if (!ready()) return true;
        nextActionAt_ = Time::unscaledTime + kThinkSeconds;
        std::string why;
        auto* ui = EventSystem::current();
        if (ui && ui->tap(*close, why)) return true;
        return false; // covered or gone: the screen's own plan goes on
    }

    // A full-screen ad holds the game's time, so the player's clock here is real time: look at
    // the ad, wait for its Close (a rewarded video is watched to the end), think, press Close.
    bool watchAd() {
        const double now = Time::realTime;
        if (adSince_ < 0) {
            adSince_ = now;
            closeSince_ = -1;
            auto o = adsim::overlay();
            line(fmt::format("ad {} {} \"{}\"", adsim::displayName(o.network), adsim::key(o.format),
                             o.placement));
        }
        if (now - adSince_ > kAdPatience) return stop("the ad on screen never offered Close");
        SceneObject* close = adsim::closeButton();
        if (!close) return true;
        if (closeSince_ < 0) closeSince_ = now;
        if (now < closeSince_ + kThinkSeconds) return true;
        auto* ui = EventSystem::current();
        std::string why;
        if (!ui || !ui->tap(*close, why)) return stop("cannot close the ad: " + why);
        adSince_ = -1;
        // The game's clock stood still under the ad: the player thinks again before the next press.
        nextActionAt_ = Time::unscaledTime + kThinkSeconds;
        return true;
    }
    bool patienceOver(double seconds) const { return Time::unscaledTime - sceneSince_ > seconds; }

    std::optional<int> trainIndex() const {
        if (opts_.train.empty() || opts_.train == "green") return 0;
        if (opts_.train == "red") return 1;
        if (opts_.train == "yellow") return 2;
        return std::nullopt;
    }

    // ---- one step per frame, by screen ---------------------------------------------------------
    bool act() {
        if (scene_ == scenes::Loading)
            return !patienceOver(kMenuPatience) || stop("the boot screen never moved on");
        if (scene_ == scenes::Home || scene_ == scenes::MainMenu) return menu();
        if (scene_ == scenes::CarChoose) return trainPicker();
        if (scene_ == scenes::LevelSelection) return levelPicker();
        if (scene_ == scenes::GamePlay) return level();
        if (scene_ == scenes::LevelEnd) return result();
        return stop("no plan for scene \"" + scene_ + "\"");
    }

    bool menu() {
        if (patienceOver(kMenuPatience)) return stop("the menu never moved on");
        if (!ready() || visit_.pressed) return true;
        auto* m = find<MainMenu>();
        if (!m) return stop("no MainMenu in " + scene_);
        visit_.pressed = true;
        return press(*m, "PlayButton_OnClickListener");
    }

    bool trainPicker() {
        if (patienceOver(kMenuPatience)) return stop("the train picker never moved on");
        if (!ready() || visit_.pressed) return true;
        auto* p = find<CarSelectionScript>();
        if (!p) return stop("no CarSelectionScript in " + scene_);
        const int want = *trainIndex();
        if (p->CurrentcarIndex != want) return press(*p, "Next_SwitchCar");
        if (!press(*p, "Play_Btn_Selection")) return false;
        visit_.pressed = true;
        if (shown(p->Dailouge) || shown(p->Dialouge2))
            return stop("the " + (opts_.train.empty() ? std::string("green") : opts_.train) +
                        " train is locked");
        return true;
    }

    bool levelPicker() {
        if (patienceOver(kMenuPatience)) return stop("the level picker never moved on");
        if (!ready() || visit_.pressed) return true;
        auto* p = find<MissionSelection>();
        if (!p) return stop("no MissionSelection in " + scene_);
        // The open levels are the buttons whose lock overlay is hidden.
        int open = 0;
        for (auto& b : p->Buttons) {
            if (!b) break;
            SceneObject* lock = b->child(0);
            if (lock && lock->activeSelf()) break;
            ++open;
        }
        int level = opts_.level > 0 && played_ == 0 ? opts_.level : open;
        if (level < 1) return stop("no level is open");
        if (level > open) return stop(fmt::format("level {} is locked ({} open)", level, open));
        visit_.pressed = true;
        nlohmann::json arg = level;
        return press(*p, "myBtnUpFunctions", &arg);
    }

    bool level() {
        if (patienceOver(kLevelPatience)) return stop("the level never ended");
        if (visit_.okPressed && visit_.drivingSince < 0) {
            // The press shows the driving view; this frame is the first one drawn with it.
            auto* gc = find<GameController>();
            if (gc && shown(gc->MainCanves) && !shown(gc->ObjectiveDialouge)) visit_.drivingSince = Time::time;
        }
        if (shotDue()) {
            shotTaken_ = done_ = true;
            line(fmt::format("shot of level {} at {:.1f} s of driving", prefs().getInt(keys::Level),
                             Time::time - visit_.drivingSince));
            return true;
        }
        if (!ready()) return true;
        auto* gc = find<GameController>();
        if (!gc) return stop("no GameController in GamePlay");
        if (shown(gc->Toturial)) return press(*gc, "TutorialCancel_Button_Click");
        // The same panel serves as the station message, with its button hidden, so only a panel
        // showing its button is waiting for the player. After the tutorial it opens over the
        // driving view, which is why the HUD being up does not mean it was dismissed.
        if (shown(gc->ObjectiveDialouge) && buttonFor(gc, "ObjectiveDialogueOk_Button_Click", nullptr)) {
            visit_.okPressed = true;
            return press(*gc, "ObjectiveDialogueOk_Button_Click");
        }
        // Pushed up at the start, and again whenever a stop hands the driving view back with the
        // throttle at rest.
        if (shown(gc->MainCanves) && (!visit_.throttle || throttleAtRest())) {
            if (!fullThrottle()) return false;
            visit_.throttle = true;
        }
        return true;
    }

    bool fullThrottle();
    bool throttleAtRest();
    Slider* throttleSlider();

    // The picture is taken --shot-at seconds of game time after the first frame of the level that
    // showed the driving view (the objective panel dismissed); 0 is that frame itself.
    bool shotDue() const {
        return opts_.shotAt >= 0 && !shotTaken_ && played_ == 0 && visit_.drivingSince >= 0 &&
               Time::time - visit_.drivingSince >= opts_.shotAt - 1e-9;
    }

    bool result() {
        if (!ready()) return true;
        auto* r = find<LevelCompleteScript>();
        if (!r) return stop("no LevelCompleteScript in LevelEnd");
        if (shown(r->RateDialog)) return press(*r, "RateDialogNoButton_NoButton_OnClickListener");
        if (!visit_.reported) {
            visit_.reported = true;
            ++played_;
            const bool complete = shown(r->CompleteText);
            const bool timeUp = shown(r->TimesUptext);
            if (complete)
                ++completed_;
            else
                ++failed_;
            // The level's own figures: everything since the previous result (its menus and its
            // load included; for the first level the boot too).
            const double gameNow = Time::time, wallNow = wall();
            line(fmt::format("level {} {} in {:.1f} s", prefs().getInt(keys::Level),
                             complete ? "completed"
                             : timeUp ? "failed (time up)"
                                      : "failed",
                             levelTime_),
                 lastResultGame_, lastResultWall_);
            lastResultGame_ = gameNow;
            lastResultWall_ = wallNow;
            if (!complete || played_ >= opts_.levels) {
                done_ = true;
                return true;
            }
        }
        if (visit_.pressed) return !patienceOver(kMenuPatience) || stop("the result screen never moved on");
        visit_.pressed = true;
        return press(*r, "NextButton_OnClickListener");
    }

    struct Visit {
        bool pressed = false;
        bool throttle = false;
        bool reported = false;
        bool okPressed = false;   // the objective panel's OK
        double drivingSince = -1; // game time of the first frame drawn after it
    };

    Engine& engine_;
    const AppOptions& opts_;
    std::chrono::steady_clock::time_point start_;
    std::string scene_;
    std::map<std::type_index, Handle<SceneObject>> found_; // find() results in this scene, by type
    std::vector<Handle<SceneObject>> buttons_;             // objects with a button, in scene order
    std::unordered_map<std::string, std::vector<Handle<SceneObject>>> buttonsByOp_;
    unsigned long long buttonsVersion_ = ~0ull;
    std::string buttonsScene_;
    double sceneSince_ = 0;
    double levelStart_ = 0;
    double levelTime_ = 0;                           // game time from the level's start to its result screen
    double lastResultGame_ = 0, lastResultWall_ = 0; // when the previous level's result was reported
    double nextActionAt_ = 0;
    double adSince_ = -1;    // real time the ad on screen came up; -1 with none
    double closeSince_ = -1; // real time its Close appeared
    Visit visit_;
    int played_ = 0, completed_ = 0, failed_ = 0, errors_ = 0;
    int blockedTaps_ = 0;
    long long frames_ = 0;
    bool done_ = false;
    bool shotTaken_ = false;
};

// The throttle is the slider the level's SliderController reads: pushed all the way up.
Slider* Autoplay::Impl::throttleSlider() {
    auto* sc = find<SliderController>();
    return sc ? sc->SliderObject.get() : nullptr;
}

bool Autoplay::Impl::fullThrottle() {
    if (!find<SliderController>()) return stop("no SliderController in GamePlay");
    Slider* slider = throttleSlider();
    if (!slider) return stop("the throttle has no slider");
    slider->setValue(slider->maxValue);
    return true;
}

bool Autoplay::Impl::throttleAtRest() {
    Slider* slider = throttleSlider();
    return slider && slider->value() <= slider->minValue;
}

Autoplay::Autoplay(Engine& engine, const AppOptions& opts) : impl_(std::make_unique<Impl>(engine, opts)) {}
Autoplay::~Autoplay() = default;
int Autoplay::begin() { return impl_->begin(); }
Autoplay::Step Autoplay::step() { return impl_->step(); }
void Autoplay::interrupted(const std::string& why) { impl_->interrupted(why); }
int Autoplay::finish() { return impl_->finish(); }

int runAutoplay(Engine& engine, const AppOptions& opts) {
    if (!SceneLoader::sceneExists(scenes::Loading)) {
        Log::error("autoplay: no boot scene \"Loading\" in assets/scenes");
        return 1;
    }
    Autoplay player(engine, opts);
    if (int rc = player.begin()) return rc;
    if (!engine.loadSceneNow(scenes::Loading)) {
        player.interrupted("the boot scene did not load");
        player.finish();
        return 1;
    }
    // --frame-stats: the engine's frame alone, not the player looking at the screen after it.
    FrameTimes times;
    Autoplay::Step step;
    try {
        do {
            const auto start = std::chrono::steady_clock::now();
            engine.frame(opts.dt);
            if (opts.frameStats)
                times.add(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                              .count());
            step = player.step();
        } while (step == Autoplay::Step::Continue);
    } catch (...) {
        // The demo ends there, with its summary; the player's data is still saved on the way out.
        const std::string why = currentErrorText();
        logError("autoplay: the game stopped on an error: {}", why);
        player.interrupted("an error: " + why);
        player.finish();
        return 1;
    }
    const int rc = player.finish();
    if (opts.frameStats) {
        std::printf("%s\n", times.summary().c_str());
        std::fflush(stdout);
    }
    return rc;
}

} // namespace ws
