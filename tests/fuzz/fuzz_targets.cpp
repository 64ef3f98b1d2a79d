/*
 * Adapters that turn raw bytes into the input of one reader each, from scenes and settings to
 * images and sound. Results and error texts are dropped, since a rejected input is a normal
 * outcome. targets() lists the adapters by name and findTarget() looks one up; setUp() has to run
 * before an adapter does, because it registers the engine and game types.
 */
#include "tests/fuzz/fuzz_targets.h"

#include "engine/audio/wav.h"
#include "engine/core/json_file.h"
#include "engine/engine_types.h"
#include "engine/log/log.h"
#include "engine/render/png_io.h"
#include "engine/scenario/scenario.h"
#include "engine/scene/scene_loader.h"
#include "engine/settings/settings.h"
#include "game/game_types.h"
#include "game/promo/cross_promo_handler.h"
#include "tools/content/level_builder.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <span>

namespace ws::fuzz {
namespace {

std::string text(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Text that is not valid JSON stops here, so the scene loader sees only parsed documents.
void sceneOrPrefab(const std::uint8_t* data, std::size_t size) {
    nlohmann::json doc;
    std::string error;
    if (!parseJsonText(text(data, size), doc, error)) return;
    std::vector<std::shared_ptr<SceneObject>> roots;
    SceneLoader::buildObjects(doc, "fuzz.json", roots, error);
}

void levelSources(const std::uint8_t* data, std::size_t size) {
    // The shipped sources with the input in the place of the world file.
    static content::BuildInput shipped = [] {
        // Read from disk once, on the first input. Each run then works on its own copy, so one
        // input's world cannot leak into the next.
        content::BuildInput in;
        std::string error;
        content::readSources(Assets::path("levels"), in, error);
        return in;
    }();
    content::BuildInput in = shipped;
    std::string error;
    if (!parseJsonText(text(data, size), in.world, error)) return;
    content::BuildOutput out;
    content::buildGamePlay(in, out, error);
}

void settingsFile(const std::uint8_t* data, std::size_t size) {
    // The process id keeps fuzzing processes that run side by side from overwriting each other's
    // file; within a process each input replaces the last.
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("ws-fuzz-settings-" + std::to_string(::getpid()) + ".toml");
    {
        // The enclosing block closes the stream, and so flushes it, before load() reads the file.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    Settings s;
    s.load(Assets::path("settings.toml"), file, {}, false);
    // The same text as a value given on the command line, for each kind of setting.
    std::string value = text(data, size);
    for (const char* key : {"platform.installed_packages", "platform.device", "ads.simulated_fill"})
        if (s.has(key)) s.set(key, value);
}

void scenarioText(const std::uint8_t* data, std::size_t size) {
    std::string all = text(data, size);
    std::vector<ScenarioWord> words;
    std::string error;
    // The bound includes all.size(), so an empty input still gives one empty line, and "a\n" gives
    // "a" and then an empty line.
    for (size_t start = 0; start <= all.size();) {
        size_t end = all.find('\n', start);
        std::string line = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        words.clear();
        // Only a line that splits into words goes on to the number and value parsers; both get
        // every word, whether or not it looks like a number.
        if (tokenizeScenarioLine(line, words, error))
            for (auto& w : words) {
                double d;
                parseNumber(w.text, d);
                ScenarioContext::parseValue(w);
            }
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

void wav(const std::uint8_t* data, std::size_t size) {
    std::string error;
    parseWav(std::span<const std::uint8_t>(data, size), error);
}

void png(const std::uint8_t* data, std::size_t size) {
    RgbaImage image;
    std::string error;
    decodePng(data, size, image, error);
}

void promoCatalogue(const std::uint8_t* data, std::size_t size) {
    Cross_Promo_Handler::parseResponse(text(data, size));
}

} // namespace

// The work sits in the initialiser of a static, so it runs once however often this is called.
void setUp() {
    static bool done = [] {
        Log::setStderrEnabled(false);
        registerEngineTypes();
        registerGameTypes();
        return true;
    }();
    (void)done;
}

// The list lives until the program ends, so pointers from findTarget() can be kept.
const std::vector<Target>& targets() {
    static const std::vector<Target> all = {
        {"scene", sceneOrPrefab},
        {"levels", levelSources},
        {"settings", settingsFile},
        {"scenario", scenarioText},
        {"wav", wav},
        {"png", png},
        {"promo", promoCatalogue},
    };
    return all;
}

// Compares the text, not the pointers. An unknown name gives null, which callers must check before
// using run.
const Target* findTarget(const std::string& name) {
    for (auto& t : targets())
        if (name == t.name) return &t;
    return nullptr;
}

} // namespace ws::fuzz
