/*
 * Gives each test its own engine, builds scenes from text held in memory and collects log lines
 * for later checks. SetUp must run before anything uses the engine, and a derived fixture calls it
 * first and TearDown last.
 */
#pragma once
// A headless engine for unit tests, with scenes given as JSON text and the log captured.
#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/engine_types.h"
#include "engine/log/log.h"
#include "engine/scene/scene_loader.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace ws::test {

class EngineFixture : public ::testing::Test {
public:
    void SetUp() override {
        Log::setStderrEnabled(false);
        registerEngineTypes();
        engine = std::make_unique<Engine>();
        installEngineModules(*engine, true);
        // The map is read at each load, so a test may add scenes after SetUp; names not in it go
        // to the ordinary loader. Text that fails to parse gives no scene and an error starting
        // with the scene's name.
        engine->setSceneBuilder([this](const std::string& name, std::string& error) -> std::unique_ptr<Scene> {
            auto it = scenes.find(name);
            if (it == scenes.end()) return SceneLoader::buildScene(name, error);
            nlohmann::json doc;
            if (!parseJsonText(it->second, doc, error)) {
                error = name + ".json: " + error;
                return nullptr;
            }
            return SceneLoader::buildSceneFromJson(name, doc, name + ".json", error);
        });
        sub = Log::subscribe([this](const LogMessage& m) { log.push_back(m.text); });
    }
    void TearDown() override {
        // The callback writes to this fixture, so it is removed before the engine goes; messages
        // from the engine's destruction are not recorded.
        Log::unsubscribe(sub);
        engine.reset();
        Log::setStderrEnabled(true);
    }
    void frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) engine->frame(dt);
    }
    void advance(double seconds, float dt = 1.0f / 60.0f) {
        // Real time: a full-screen ad holds the game's own clocks, and the wait must still end.
        double until = Time::realTime + seconds - 1e-9;
        while (Time::realTime < until) engine->frame(dt);
    }
    // Matches a whole message, not a part of one.
    bool logged(const std::string& line) const {
        for (auto& l : log)
            if (l == line) return true;
        return false;
    }

    std::unique_ptr<Engine> engine;
    std::map<std::string, std::string> scenes;
    std::vector<std::string> log;
    int sub = 0;
};

} // namespace ws::test
