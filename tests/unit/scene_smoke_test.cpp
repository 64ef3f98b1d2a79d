// Every scene, the game's (assets/scenes) and the tests' (tests/data/scenes), loads and runs a few
// hundred frames headless without an error.
#include "engine/core/engine.h"
#include "engine/core/layers.h"
#include "engine/engine_types.h"
#include "engine/log/log.h"
#include "engine/scene/scene_loader.h"
#include "engine/settings/settings.h"
#include "game/game_types.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> sceneNames() {
    std::vector<std::string> out;
    for (const char* dir : {WS_DEFAULT_ASSET_DIR, WS_TEST_DATA_DIR}) {
        fs::path root = fs::path(dir) / "scenes";
        for (auto& e : fs::recursive_directory_iterator(root))
            if (e.path().extension() == ".json")
                out.push_back(fs::relative(e.path(), root).replace_extension().generic_string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

class SceneSmoke : public ::testing::TestWithParam<std::string> {};

TEST(SceneSmokeList, CoversTheGameAndTheTestScenes) {
    auto names = sceneNames();
    for (const char* want : {"Loading", "GamePlay", "bench/Workload", "TestCore", "TestWorld"})
        EXPECT_NE(std::find(names.begin(), names.end(), want), names.end()) << want;
}

TEST_P(SceneSmoke, LoadsAndRunsHeadless) {
    const std::string name = GetParam();
    ws::Log::setStderrEnabled(false);
    std::vector<std::string> errors;
    int sub = ws::Log::subscribe([&](const ws::LogMessage& m) {
        if (m.kind == ws::LogKind::Error || m.kind == ws::LogKind::Exception) errors.push_back(m.text);
    });
    // One folder per process: several builds' tests may run this scene at the same time, and the
    // scene may write to its data folder (the analytics queue).
    auto dir =
        fs::temp_directory_path() / fmt::format("ws-smoke-{}-{}", name.substr(name.find('/') + 1), ::getpid());
    fs::remove_all(dir);
    fs::create_directories(dir);
    ws::Application::dataPath = dir;
    ws::Application::headless = true;
    // The deployment defaults, as the game starts with them (the ad facade reads its identifiers).
    ws::Settings::get().load(WS_DEFAULT_ASSET_DIR "/settings.toml", fs::path(), {}, false);
    ws::registerEngineTypes();
    ws::registerGameTypes();
    ws::Layers::loadFromAssets();
    {
        ws::Engine engine;
        ws::installEngineModules(engine, true);
        ws::installGameModules(engine);
        bool broken = name.find("Broken") != std::string::npos;
        bool loaded = engine.loadSceneNow(name);
        if (broken) {
            EXPECT_FALSE(loaded) << "scenes named *Broken* exist to fail loading";
        } else {
            ASSERT_TRUE(loaded) << (errors.empty() ? "" : errors.front());
            for (int i = 0; i < 300 && !ws::Application::quitRequested; ++i) engine.frame(1.0f / 60.0f);
            EXPECT_TRUE(errors.empty()) << name << ": " << errors.front();
        }
    }
    ws::Log::unsubscribe(sub);
    ws::Application::quitRequested = false;
    ws::Application::dataPath.clear();
    fs::remove_all(dir);
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(AllScenes, SceneSmoke, ::testing::ValuesIn(sceneNames()), [](const auto& info) {
    std::string n = info.param;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

} // namespace
