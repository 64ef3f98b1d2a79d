// The ad controllers' one-per-run rule: adopt the live one, else one placed in a scene, else make
// one on its own object kept across loads; a later one removes its own object.
#include "game/ads/ad_controller_types.h"
#include "game/ads/admob_banner.h"
#include "game/ads/admob_interstitial.h"
#include "game/ads/audience_network_ads.h"
#include "tests/unit/support/engine_fixture.h"

#include <algorithm>

namespace ws::test {
namespace {

class AdControllersTest : public EngineFixture {
public:
    void SetUp() override {
        EngineFixture::SetUp();
        registerAdControllerTypes();
        scenes["Empty"] = R"({"objects": [{"name": "Thing", "components": []}]})";
        scenes["Other"] = R"({"objects": [{"name": "Else", "components": []}]})";
        ASSERT_TRUE(engine->loadSceneNow("Empty"));
    }
    // A scene that carries one controller of each class on a root object of its own.
    static std::string placedScene(const std::string& suffix) {
        return R"({"objects": [
          {"name": "Banner)" +
               suffix + R"(", "components": [{"type": "AdmobBanner"}]},
          {"name": "Inter)" +
               suffix + R"(", "components": [{"type": "AdmobInterstitial"}]},
          {"name": "FbInter)" +
               suffix + R"(", "components": [{"type": "InterstitialAdScene"}]},
          {"name": "FbRewarded)" +
               suffix + R"(", "components": [{"type": "RewardedVideoAdScene"}]},
          {"name": "FbBanner)" +
               suffix + R"(", "components": [{"type": "AdViewScene"}]}]})";
    }
    template <class T>
    std::vector<T*> live() {
        std::vector<T*> out;
        engine->forEachObject([&](SceneObject& o) {
            if (!o.isDestroyed())
                for (auto* c : o.getComponents<T>()) out.push_back(c);
        });
        return out;
    }
    long count(const std::string& line) const { return std::count(log.begin(), log.end(), line); }
    // Every controller class has at most one live controller.
    void expectAtMostOneEach() {
        EXPECT_LE(live<AdmobBanner>().size(), 1u);
        EXPECT_LE(live<AdmobInterstitial>().size(), 1u);
        EXPECT_LE(live<InterstitialAdScene>().size(), 1u);
        EXPECT_LE(live<RewardedVideoAdScene>().size(), 1u);
        EXPECT_LE(live<AdViewScene>().size(), 1u);
    }
};

TEST_F(AdControllersTest, FirstUseMakesANamedObjectKeptAcrossLoads) {
    struct Case {
        const char* objectName;
        std::function<Component*()> instance;
        const char* createdLine; // logged once, by the controller that instance made
    };
    const Case cases[] = {
        {"_admobbanner", [] { return AdmobBanner::instance(); }, "[AdmobBanner]-> InstentiateBanner ()"},
        {"_admobinterstitial", [] { return AdmobInterstitial::instance(); },
         "[AdmobInterstitial]-> instantiateInterstitital ()"},
        {"_fb_InterstitialAdScene", [] { return InterstitialAdScene::instance(); }, nullptr},
        {"_fb_RewardedVideoAdScene", [] { return RewardedVideoAdScene::instance(); }, nullptr},
        {"_fb_AdViewScene", [] { return AdViewScene::instance(); }, nullptr},
    };
    for (auto& c : cases) {
        Component* first = c.instance();
        ASSERT_NE(first, nullptr) << c.objectName;
        EXPECT_EQ(first->object().name(), c.objectName);
        EXPECT_TRUE(first->object().dontDestroy()) << c.objectName;
        ASSERT_TRUE(engine->loadSceneNow("Other"));
        frames(2);
        EXPECT_EQ(c.instance(), first) << c.objectName;
        if (c.createdLine) {
            EXPECT_EQ(count(c.createdLine), 1) << c.objectName;
        }
    }
    expectAtMostOneEach();
}

TEST_F(AdControllersTest, ControllersPlacedInAScenePersistAndLaterOnesRemoveThemselves) {
    scenes["PlacedA"] = placedScene("A");
    scenes["PlacedB"] = placedScene("B");
    ASSERT_TRUE(engine->loadSceneNow("PlacedA"));
    frames(1);
    AdmobBanner* banner = AdmobBanner::instance();
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->object().name(), "BannerA"); // adopted, not made
    EXPECT_EQ(count("[AdmobBanner]-> InstentiateBanner ()"), 0);
    EXPECT_EQ(AdmobInterstitial::instance()->object().name(), "InterA");
    EXPECT_EQ(InterstitialAdScene::instance()->object().name(), "FbInterA");

    // Loads in any order: the first controllers stay, the scene's own copies go at once.
    for (const char* scene : {"PlacedB", "Other", "PlacedA", "PlacedB", "Empty"}) {
        ASSERT_TRUE(engine->loadSceneNow(scene));
        frames(2);
        expectAtMostOneEach();
        EXPECT_EQ(AdmobBanner::instance(), banner) << scene;
        EXPECT_EQ(AdViewScene::instance()->object().name(), "FbBannerA") << scene;
    }
    EXPECT_EQ(count("AdViewTest was destroyed!"), 3); // the three copies brought in later
}

} // namespace
} // namespace ws::test
