// Start-up of the ad layer from the boot screen: nothing on a desktop, the mediation network once
// per boot on a phone, its callbacks subscribed only once per run.
#include "engine/core/engine.h"
#include "engine/log/log.h"
#include "engine/settings/settings.h"
#include "game/ads/ad_network.h"

#include <gtest/gtest.h>

namespace ws {
namespace {

class AdStartup : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setStderrEnabled(false);
        ws::Settings::get().load(WS_DEFAULT_ASSET_DIR "/settings.toml", std::filesystem::path(), {}, false);
        AdNetwork::resetForNewRun();
        sub = Log::subscribe([this](const LogMessage& m) { log.push_back(m.text); });
        auto& sdk = AdNetwork::sdk();
        sdk.ironSourceInit = [this](const std::string& key) { calls.push_back("init " + key); };
        sdk.ironSourceValidateIntegration = [this] { calls.push_back("validate"); };
        sdk.ironSourceSubscribeEvents = [this] { calls.push_back("subscribe"); };
    }
    void TearDown() override {
        Log::unsubscribe(sub);
        AdNetwork::resetForNewRun();
        Application::platform = Platform::Desktop;
        Log::setStderrEnabled(true);
    }
    std::vector<std::string> log, calls;
    int sub = 0;
};

using Lines = std::vector<std::string>;

TEST_F(AdStartup, DesktopStartsNothingAndLogsNothing) {
    AdNetwork::loadAdNetwork();
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(calls.empty());
}

TEST_F(AdStartup, PhonesStartTheMediationNetworkAndSubscribeOnce) {
    for (Platform p : {Platform::Android, Platform::IOS}) {
        SCOPED_TRACE(platformName(p));
        AdNetwork::ironSourceCallbacksSubscribed = false; // a fresh run
        Application::platform = p;
        const std::string init = "init " + AdNetwork::settings().appKey;
        AdNetwork::loadAdNetwork();
        EXPECT_EQ(log, (Lines{"kestrel-script: MyAppStart Start called", "kestrel-script: IronSource.Agent.init"}));
        EXPECT_EQ(calls, (Lines{init, "validate", "subscribe"}));
        // The boot screen shown again starts the network again but keeps one set of callbacks.
        log.clear();
        calls.clear();
        AdNetwork::loadAdNetwork();
        EXPECT_EQ(log.size(), 2u);
        EXPECT_EQ(calls, (Lines{init, "validate"}));
        log.clear();
        calls.clear();
    }
}

} // namespace
} // namespace ws
