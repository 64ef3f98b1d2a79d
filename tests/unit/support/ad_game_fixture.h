#pragma once
// A headless engine with the game's types and the simulated ad networks, every class-wide ad state
// fresh as at a launch of the game, and a recorder for reward announcements.
#include "engine/platform/platform_services.h"
#include "engine/settings/settings.h"
#include "game/ads/ad_network.h"
#include "game/game_types.h"
#include "game/promo/cross_promo_handler.h"
#include "sdk/ads/ad_sim.h"
#include "tests/unit/support/engine_fixture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ws::test {

class AdGameFixture : public EngineFixture {
public:
    void TearDown() override {
        resetAds();
        Application::platform = Platform::Desktop;
        EngineFixture::TearDown();
    }

    // "VALUE NAME" per announced reward, in order (subscribe `recordReward`).
    static inline std::vector<std::string> rewards;
    static void recordReward(int value, const std::string& name) {
        rewards.push_back(std::to_string(value) + " " + name);
    }

protected:
    // A new launch as far as ads go: deployment settings, the game's types, the ad SDK model
    // installed on this engine, and no state left from an earlier test.
    void startAds() {
        Settings::get().load(WS_DEFAULT_ASSET_DIR "/settings.toml", std::filesystem::path(), {}, false);
        registerGameTypes();
        adsim::registerTypes();
        adsim::install(*engine);
        resetAds();
        rewards.clear();
    }

private:
    static void resetAds() {
        AdNetwork::resetForNewRun();
        adsim::resetForNewRun();
        Cross_Promo_Handler::resetForNewRun();
    }
};

} // namespace ws::test
