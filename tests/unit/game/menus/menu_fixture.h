#pragma once
// A headless engine with the menu types, an empty preference store, and stand-in scenes for every
// name the menus load, so a test sees which scene a button asked for.
#include "engine/audio/audio.h"
#include "engine/platform/platform_services.h"
#include "engine/prefs/preference_store.h"
#include "engine/settings/settings.h"
#include "game/menus/menu_types.h"
#include "tests/unit/support/engine_fixture.h"

namespace ws::test {

class MenuFixture : public EngineFixture {
public:
    void SetUp() override {
        EngineFixture::SetUp();
        setPrefs(nullptr);
        registerMenuTypes();
        Settings::get().load(WS_DEFAULT_ASSET_DIR "/settings.toml", std::filesystem::path(), {}, false);
        UrlOpener::clearOpened();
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
    // Clicks heard since the last call: one-shots of "click" on the main camera.
    int clicks() {
        int n = 0;
        auto* audio = AudioModule::get();
        if (!audio) return -1;
        for (auto& r : audio->history())
            if (r.seq >= soundCursor && r.clip == "click" && r.oneShot && r.objectPath == "/Main Camera") ++n;
        soundCursor = audio->nextSeq();
        return n;
    }
    std::vector<std::string> opened() {
        std::vector<std::string> out;
        for (auto& r : UrlOpener::opened()) out.push_back(r.url);
        UrlOpener::clearOpened();
        return out;
    }
    // The main camera every menu scene has; its audio source plays the clicks.
    static std::string mainCamera() {
        return R"({"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "AudioSource", "playOnAwake": false}]})";
    }
    long long soundCursor = 0;
    size_t count(const std::string& line) const { return size_t(std::count(log.begin(), log.end(), line)); }
};

} // namespace ws::test
