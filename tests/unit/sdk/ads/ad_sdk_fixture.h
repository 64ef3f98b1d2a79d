#pragma once
// A headless engine with the ad SDK layers installed on a phone profile, the deployment settings
// loaded, and a journal of the events the SDKs delivered ("frame N: event").
#include "engine/platform/platform_services.h"
#include "engine/settings/settings.h"
#include "sdk/ads/ad_sim.h"
#include "sdk/ads/mediation.h"
#include "tests/unit/support/engine_fixture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ws::test {

class AdSdkFixture : public EngineFixture {
public:
    void SetUp() override {
        EngineFixture::SetUp();
        Settings::get().load(Assets::path("settings.toml"), std::filesystem::path(), {}, false);
        adsim::registerTypes();
        Application::platform = Platform::Android;
        adsim::resetForNewRun();
        adsim::install(*engine);
        scenes["Empty"] = R"({"objects": [{"name": "Camera"}]})";
        ASSERT_TRUE(engine->loadSceneNow("Empty"));
    }
    void TearDown() override {
        adsim::resetForNewRun();
        Application::platform = Platform::Desktop;
        EngineFixture::TearDown();
    }
    // A handler that writes NAME to the journal.
    std::function<void()> note(const std::string& name) {
        return [this, name] { events.push_back(name); };
    }
    void addListener() {
        auto& o = SceneObject::create("Events");
        o.addComponent<mediation::EventListener>();
    }
    // Runs frames until `seconds` of real time passed (also while the game's time is held).
    void wait(double seconds) {
        double until = Time::realTime + seconds - 1e-9;
        while (Time::realTime < until) engine->frame(1.0f / 60.0f);
    }

    std::vector<std::string> events;
};

} // namespace ws::test
