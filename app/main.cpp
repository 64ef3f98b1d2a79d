// whistlestop: the game in a window, or headless (autoplay demo, scenario runner, benchmarks).
#include "app/app_options.h"
#include "app/window_app.h"
#include "engine/core/engine.h"
#include "engine/core/json_file.h"
#include "engine/core/layers.h"
#include "engine/core/registry.h"
#include "engine/engine_types.h"
#include "engine/log/log.h"
#include "engine/nav/nav_module.h"
#include "engine/platform/install_paths.h"
#include "engine/platform/platform_services.h"
#include "engine/prefs/preference_store.h"
#include "engine/scenario/scenario.h"
#include "engine/scene/scene_loader.h"
#include "engine/settings/settings.h"
#include "game/game_types.h"
#include "game/play/catalogue.h"
#include "sdk/analytics/analytics.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

namespace fs = std::filesystem;

namespace {

// A bound as people write it: 1000000 rather than 1e+06, 0.0001 rather than 1e-04.
std::string readable(double v) {
    if (v == std::floor(v) && std::fabs(v) < 1e15) return fmt::format("{:.0f}", v);
    return fmt::format("{}", v);
}

// A number option that must be finite and within a range: "nan", "1e-300" (a frame step that
// rounds to nothing) and "12abc" are refused before anything runs.
CLI::Validator finiteIn(double lo, double hi) {
    return CLI::Validator(
        [lo, hi](std::string& text) -> std::string {
            char* end = nullptr;
            errno = 0;
            double v = std::strtod(text.c_str(), &end);
            if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(v))
                return "expected a number, got " + text;
            if (v < lo || v > hi)
                return fmt::format("expected a number from {} to {}, got {}", readable(lo), readable(hi), text);
            return {};
        },
        fmt::format("NUMBER in [{}, {}]", readable(lo), readable(hi)));
}

// Files named on the command line must be plain files: a folder reads as empty and a device may
// never end.
std::string notAFile(const char* option, const std::string& path) {
    std::error_code ec;
    auto st = fs::status(path, ec);
    if (!fs::exists(st)) return fmt::format("{} {}: file not found", option, path);
    if (!fs::is_regular_file(st)) return fmt::format("{} {}: not a regular file", option, path);
    return {};
}

// paths.assets from --set (the last one wins) or from its environment variable, as an absolute
// folder; empty when neither names one.
fs::path assetOverride(const std::vector<std::string>& sets) {
    std::string named;
    if (const char* e = std::getenv(ws::Settings::environmentName("paths.assets").c_str())) named = e;
    for (const std::string& s : sets)
        if (s.rfind("paths.assets=", 0) == 0) named = s.substr(13);
    if (named.empty()) return {};
    std::error_code ec;
    return fs::absolute(named, ec).lexically_normal();
}

std::string assetDirProblem(const fs::path& dir) {
    std::error_code ec;
    if (!fs::is_regular_file(dir / "settings.toml", ec))
        return fmt::format("paths.assets {}: not an asset folder (it holds no settings.toml)", dir.string());
    return {};
}

fs::path freshTempDir() {
    std::random_device rd;
    for (int i = 0; i < 100; ++i) {
        fs::path p = fs::temp_directory_path() / ("whistlestop-run-" + std::to_string(rd()));
        std::error_code ec;
        if (fs::create_directories(p, ec)) return p;
    }
    return fs::temp_directory_path() / "whistlestop-run";
}

// What --help (and so the man page) says after the options.
constexpr const char* kHelpFooter = R"(Keys in the window:
  arrows, d-pad         move the highlight over the buttons of a menu or panel
  Enter, Space, A       press the highlighted button; dismiss the tutorial and objective panels
  Escape, B             back (the main menu asks whether to leave); in a level: pause, resume,
                        close the help panel
  Start                 pause and resume in a level
  Up or W, Down or S    drive: throttle up, down (a controller's right and left trigger too)
  F11, Alt+Enter        fullscreen on and off (remembered with the window's size)
  F9                    screenshot: screenshotN.png in the pictures folder, else the data folder
  F3                    debug lines (paths, targets, rays)
The game pauses when the window loses focus (in a level the pause panel opens).

Environment:
  WHISTLESTOP_<KEY>     any setting, KEY in capitals with dots as underscores
                        (WHISTLESTOP_WINDOW_WIDTH=1920, WHISTLESTOP_PATHS_ASSETS=DIR)
  XDG_DATA_HOME         the data folder is $XDG_DATA_HOME/whistlestop (else ~/.local/share/whistlestop)
  XDG_CONFIG_HOME       the user's settings are $XDG_CONFIG_HOME/whistlestop/settings.toml
                        (else ~/.config/whistlestop/settings.toml)
  XDG_PICTURES_DIR      where F9 screenshots go (else XDG_PICTURES_DIR of user-dirs.dirs)
  SDL_VIDEODRIVER       the window's video driver ("offscreen" renders with no display)
  SDL_GAMECONTROLLERCONFIG_FILE
                        more controller mappings (as gamecontrollerdb.txt in the data folder)
  ALSOFT_DRIVERS        the sound output ("null" plays silently)

Files:
  ~/.config/whistlestop/settings.toml   the user's settings (--config FILE reads another)
  ~/.local/share/whistlestop/           the data folder (--data-dir DIR for another): progress in
                                        prefs.sqlite3, analytics.sqlite3, window.json (window size
                                        and fullscreen), the promotion cache
  PREFIX/share/whistlestop/             the game's assets beside the executable (bin/..); its
                                        settings.toml lists every setting with its default;
                                        the setting paths.assets names another folder

Exit status: 0 done (the demo: every level completed), 1 failed, 2 bad command line or setting,
3 no usable display for the window.)";

} // namespace

// What a game reads before its first level is under way: the menu screens, the gameplay scene
// (the one large file, some 20 ms of parsing on its own thread) and the prefabs, materials and
// models they are made of. Anything not needed by the time it is parsed waits until it is.
static void prefetchStartupData() {
    namespace sc = ws::scenes;
    for (const char* name : {sc::GamePlay, sc::MainMenu, sc::CarChoose, sc::LevelSelection, sc::LevelEnd})
        ws::SceneLoader::prefetch(name);
    std::vector<std::string> files;
    for (const char* folder : {"prefabs", "materials", "models"}) {
        std::error_code ec;
        std::vector<std::string> names;
        for (fs::directory_iterator it(fs::path(ws::Assets::root()) / folder, ec), end; !ec && it != end;
             it.increment(ec))
            if (it->path().extension() == ".json") names.push_back(it->path().filename().string());
        std::sort(names.begin(), names.end());
        for (auto& n : names) files.push_back(ws::Assets::path(std::string(folder) + "/" + n));
    }
    ws::prefetchJsonFiles(files);
}

int main(int argc, char** argv) {
    ws::AppOptions o;
    CLI::App cli{"Whistlestop: drive the train from station to station."};
    cli.footer(kHelpFooter);
    cli.set_version_flag("--version", std::string("whistlestop ") + WS_VERSION);
    cli.add_flag("--headless", o.headless, "Run without window, GPU or sound card (alone: the autoplay demo)");
    cli.add_flag("--autoplay", o.autoplay, "Play the demo: in the window, or headless with --headless");
    cli.add_option("--scenario", o.scenario, "Run a scenario file (implies --headless)")->type_name("FILE");
    cli.add_option("--data-dir", o.dataDir, "Folder for player data (preference store, caches, logs)")
        ->type_name("DIR");
    cli.add_option("--device", o.device, "Platform the game reports (default: the platform.device setting)")
        ->check(CLI::IsMember({"desktop", "android", "ios"}));
    cli.add_option("--set", o.sets, "Override a deployment setting: key=value")->type_name("KEY=VALUE");
    std::string configFile;
    cli.add_option("--config", configFile, "Settings file to read instead of the user's settings.toml")
        ->type_name("FILE");
    auto* dtOpt =
        cli.add_option("--dt", o.dt,
                       "Fixed frame step in seconds (headless: default 1/60; window: default the clock)")
            ->type_name("SECONDS")
            ->check(finiteIn(1e-4, 1.0));
    cli.add_option("--frames", o.frames, "Stop after N frames")->type_name("N")->check(CLI::Range(1, 1 << 30));
    auto* levelOpt =
        cli.add_option("--level", o.level, "Autoplay: level to play")->type_name("N")->check(CLI::Range(1, 10));
    auto* trainOpt = cli.add_option("--train", o.train, "Autoplay: train to drive (green, red, yellow)")
                         ->check(CLI::IsMember({"green", "red", "yellow"}));
    auto* levelsOpt = cli.add_option("--levels", o.levels, "Autoplay: number of levels in a row")
                          ->type_name("N")
                          ->check(CLI::Range(1, 100));
    bool showAnalytics = false;
    cli.add_flag(
        "--analytics", showAnalytics,
        "Print the queued analytics events of the data folder (a summary per event, then each) and exit");
    std::string logFile;
    cli.add_option("--log-file", logFile, "Also write the log to this file")->type_name("FILE");
    std::string bakeNavmesh;
    cli.add_option(
           "--bake-navmesh", bakeNavmesh,
           "Voxelise every navigation mesh (no baked ones) and write each into DIR (scripts/bake-navmesh)")
        ->type_name("DIR");
    cli.add_option("--bench", o.bench, "Run a benchmark workload headless (workload)")->type_name("NAME");
    cli.add_option("--traffic", o.benchTraffic, "Bench: traffic cars")
        ->type_name("N")
        ->check(CLI::Range(0, 100000));
    cli.add_option("--passengers", o.benchPassengers, "Bench: walking passengers")
        ->type_name("N")
        ->check(CLI::Range(0, 100000));
    cli.add_option("--seconds", o.benchSeconds, "Bench: game seconds to run")
        ->type_name("SECONDS")
        ->check(finiteIn(1e-3, 1e6));
    cli.add_option("--screenshot", o.screenshot,
                   "Window: save a PNG after --frames frames (autoplay: of its last frame, or at --shot-at)")
        ->type_name("FILE");
    cli.add_option("--shot-at", o.shotAt,
                   "Window autoplay: write --screenshot this many seconds of game time after the level's "
                   "objective panel was dismissed, then end")
        ->type_name("SECONDS")
        ->check(finiteIn(0, 1e6));
    cli.add_flag(
        "--frame-stats", o.frameStats,
        "Window or autoplay: print one line at exit, frame-stats: frames N median X ms p95 Y ms p99 Z ms");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help and --version end well; a bad command line is a usage error, exit 2.
        int rc = cli.exit(e);
        return rc == 0 ? 0 : 2;
    }
    o.fixedDt = dtOpt->count() > 0;
    if (std::string conflict =
            ws::optionConflict(o, levelOpt->count() > 0, trainOpt->count() > 0, levelsOpt->count() > 0);
        !conflict.empty()) {
        std::fprintf(stderr, "whistlestop: %s\n", conflict.c_str());
        return 2;
    }

    for (auto [option, path] : {std::pair{"--scenario", &o.scenario}, std::pair{"--config", &configFile}}) {
        if (path->empty()) continue;
        if (std::string why = notAFile(option, *path); !why.empty()) {
            std::fprintf(stderr, "whistlestop: %s\n", why.c_str());
            return 2;
        }
    }

    if (!o.scenario.empty() || !o.bench.empty()) o.headless = true;
    if (!o.scenario.empty()) ws::Log::setStderrEnabled(false); // the runner prints the log itself
    if (!logFile.empty() && !ws::Log::openFile(logFile)) {
        std::fprintf(stderr, "whistlestop: cannot write the log file %s\n", logFile.c_str());
        return 2;
    }

    fs::path data = !o.dataDir.empty() ? fs::path(o.dataDir)
                                       : (!o.scenario.empty() ? freshTempDir() : ws::DataFolder::defaultPath());
    std::error_code ec;
    fs::create_directories(data, ec);
    ws::Application::dataPath = data;
    ws::Application::headless = o.headless;

    // The asset folder: the paths.assets setting when given on the command line or in the
    // environment, else share/whistlestop beside the executable (an installed game), else the
    // source tree's assets/ (a developer's build).
    fs::path assetDir = assetOverride(o.sets);
    if (assetDir.empty()) assetDir = ws::findAssetDir(ws::executablePath(), WS_DEFAULT_ASSET_DIR);
    if (assetDir.empty()) {
        std::fprintf(stderr,
                     "whistlestop: no asset folder found (looked for share/whistlestop beside the executable "
                     "and for %s);"
                     " name one with --set paths.assets=DIR\n",
                     WS_DEFAULT_ASSET_DIR);
        return 1;
    }
    if (std::string why = assetDirProblem(assetDir); !why.empty()) {
        std::fprintf(stderr, "whistlestop: %s\n", why.c_str());
        return 2;
    }
    ws::Assets::setRoot(assetDir.string());
    const bool sayAssets = o.scenario.empty() && !showAnalytics;

    // Settings: defaults, user file (not for scenarios: they must not depend on the machine),
    // environment, --set. A bad --set is a bad command line; anything else is logged and ignored.
    std::optional<fs::path> userFile;
    if (!configFile.empty())
        userFile = fs::path(configFile);
    else if (!o.scenario.empty())
        userFile = fs::path();
    auto problems = ws::Settings::get().load(ws::Assets::path("settings.toml"), userFile, o.sets);
    for (auto& p : problems)
        if (p.rfind("--set ", 0) == 0) return 2; // already logged by the loader
    // A settings file may name another asset folder too: then its defaults are the ones to read.
    if (std::string named = ws::Settings::get().getString("paths.assets"); !named.empty()) {
        fs::path chosen = fs::absolute(named, ec).lexically_normal();
        if (chosen != assetDir) {
            if (std::string why = assetDirProblem(chosen); !why.empty()) {
                std::fprintf(stderr, "whistlestop: %s\n", why.c_str());
                return 2;
            }
            ws::Assets::setRoot(chosen.string());
            ws::Settings::get().load(ws::Assets::path("settings.toml"), userFile, o.sets);
        }
    }
    if (sayAssets) ws::logInfo("assets: {}", ws::Assets::root());
    // Scenarios, and a first scene picked by name, also find the test scenes and prefabs.
    if (!o.scenario.empty() || !ws::Settings::get().getString("window.first_scene").empty())
        ws::Assets::addRoot(WS_TEST_DATA_DIR, "tests/data");
    std::string device = o.device;
    if (device == "desktop" && ws::Settings::get().has("platform.device"))
        device = ws::Settings::get().getString("platform.device");
    if (device != "desktop" && device != "android" && device != "ios") {
        std::fprintf(stderr,
                     "whistlestop: setting \"platform.device\" is \"%s\": expected desktop, android or ios\n",
                     device.c_str());
        return 2;
    }
    ws::Application::platform = device == "android" ? ws::Platform::Android
                                : device == "ios"   ? ws::Platform::IOS
                                                    : ws::Platform::Desktop;

    if (showAnalytics) return ws::analytics::printQueue(data, stdout);

    ws::PreferenceStore store;
    store.open(data / "prefs.sqlite3");
    ws::setPrefs(&store);

    ws::registerEngineTypes();
    ws::registerGameTypes();
    ws::Layers::loadFromAssets();

    int rc = 0;
    {
        ws::Engine engine;
        ws::installEngineModules(engine, o.headless);
        ws::installGameModules(engine);
        if (!bakeNavmesh.empty())
            if (auto* nav = engine.module<ws::NavModule>()) {
                nav->settings().useBaked = false;
                nav->settings().bakeDir = bakeNavmesh;
            }
        // Scenarios and benchmarks load what they name; a game reads the same files on its way to
        // the first level, and they are parsed on other threads while the first screens run.
        if (o.scenario.empty() && o.bench.empty()) prefetchStartupData();

        // Each loop reports an error that ends it; one from anywhere else is reported here, so
        // the game still ends with its data saved rather than aborting.
        try {
            if (!o.scenario.empty()) {
                ws::registerCoreScenarioCommands();
                ws::ScenarioRunner runner(engine);
                rc = runner.runFile(o.scenario);
            } else if (!o.bench.empty()) {
                rc = ws::runBenchWorkload(engine, o);
            } else if (o.headless) {
                rc = ws::runAutoplay(engine, o);
            } else if (o.autoplay) {
                rc = ws::runWindowedAutoplay(engine, o);
            } else {
                rc = ws::runWindowed(engine, o);
            }
        } catch (...) {
            ws::logError("whistlestop: stopped on an error: {}", ws::currentErrorText());
            rc = 1;
        }
    }
    store.save();
    ws::setPrefs(nullptr);
    store.close();
    if (o.dataDir.empty() && !o.scenario.empty()) fs::remove_all(data, ec);
    return rc;
}
