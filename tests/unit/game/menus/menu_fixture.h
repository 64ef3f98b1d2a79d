#pragma once
// A headless engine with the menu types, an empty preference store, and stand-in scenes for every
// name the menus load, so a test sees which scene a button asked for.
#include "engine/prefs/preference_store.h"
#include "game/menus/menu_types.h"
#include "tests/unit/support/engine_fixture.h"

namespace ws::test {

class MenuFixture : public EngineFixture {
public:
    void SetUp() override {
        EngineFixture::SetUp();
        setPrefs(nullptr);
        registerMenuTypes();
        for (const char* name : {"GamePlay", "LevelSelection", "MAinMenu", "Home", "CarChooseScene 1",
                                 "FreeMode", "SceneChooseScreen", "Loading"})
            if (!scenes.count(name)) scenes[name] = R"({"objects": []})";
    }
    void TearDown() override {
        EngineFixture::TearDown();
        setPrefs(nullptr);
        Application::platform = Platform::Desktop;
        Application::quitRequested = false;
    }
    SceneObject* obj(const std::string& path) { return engine->activeScene().findPath(path); }
    bool active(const std::string& path) {
        auto* o = obj(path);
        EXPECT_NE(o, nullptr) << path;
        return o && o->activeSelf();
    }
    // Loads a scene and runs its first frame (creation and start).
    void open(const std::string& name) {
        ASSERT_TRUE(engine->loadSceneNow(name)) << name;
        frames(1);
    }
    // Runs an operation as a button binding would, then the frame in which a load takes effect.
    void press(const std::string& path, const std::string& op) {
        auto* o = obj(path);
        ASSERT_NE(o, nullptr) << path;
        ASSERT_EQ(o->sendMessage(op), 1) << op;
        frames(1);
    }
    void press(const std::string& path, const std::string& op, const nlohmann::json& arg) {
        auto* o = obj(path);
        ASSERT_NE(o, nullptr) << path;
        ASSERT_EQ(o->sendMessage(op, arg), 1) << op;
        frames(1);
    }
    size_t count(const std::string& line) const { return size_t(std::count(log.begin(), log.end(), line)); }
};

} // namespace ws::test
