// The level picker's answer to a press on a locked level: a hint and a shake, nothing stored.
#include "engine/prefs/preference_store.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/game_types.h"
#include "game/menus/locked_level_hint.h"
#include "tests/unit/support/engine_fixture.h"

#include <gtest/gtest.h>

namespace ws::test {
namespace {

// The hint names the level before the locked one, so 10 asks for 9. The shake offset is zero
// before the start and from its full length on, which lets the button end exactly where it began.
TEST(LockedLevelHintText, NamesTheLevelThatOpensIt) {
    EXPECT_EQ(lockhint::text(2), "Level 2 is locked: complete level 1 to open it.");
    EXPECT_EQ(lockhint::text(10), "Level 10 is locked: complete level 9 to open it.");
    EXPECT_EQ(lockhint::shakeOffset(-0.1), 0);
    EXPECT_EQ(lockhint::shakeOffset(lockhint::kShakeSeconds), 0);
    EXPECT_NE(lockhint::shakeOffset(0.03), 0);
}

class LockedLevelPress : public EngineFixture {
public:
    void SetUp() override {
        EngineFixture::SetUp();
        registerGameTypes();
        setPrefs(nullptr);
        // Opens levels 1 and 2, which makes 4 a locked level and 2 the last open one for the tests
        // below.
        prefs().setInt("unlocking_no_pref", 2);
        ASSERT_TRUE(engine->loadSceneNow("LevelSelection"));
        frames(2);
    }
    void TearDown() override {
        setPrefs(nullptr);
        EngineFixture::TearDown();
    }
    SceneObject* at(const std::string& p) { return engine->activeScene().findPath(p); }
    float x(int level) {
        return at("/Canvas/Levels/Level" + std::to_string(level))
            ->getComponent<RectTransform>()
            ->anchoredPosition.x;
    }
};

TEST_F(LockedLevelPress, ShowsTheHintShakesTheButtonAndStoresNothing) {
    // Taken before the press, as the reference for both the shaking and the return.
    const float rest = x(4);
    at("/LockHint")->sendMessage("Pressed", 4);
    EXPECT_TRUE(at("/Canvas/LockHintPanel")->activeSelf());
    EXPECT_EQ(at("/Canvas/LockHintPanel/Line")->getComponent<Text>()->text,
              "Level 4 is locked: complete level 3 to open it.");
    frames(2);
    EXPECT_NE(x(4), rest) << "shaking";
    // Half a second outlasts the shake but not the hint; the 2.5 seconds after it take the hint
    // away too.
    advance(0.5);
    EXPECT_FLOAT_EQ(x(4), rest) << "back in its place";
    advance(2.5);
    EXPECT_FALSE(at("/Canvas/LockHintPanel")->activeSelf());
    // 0 is what a missing Level reads as, so the press has chosen nothing.
    EXPECT_EQ(prefs().getInt("Level"), 0);
    EXPECT_EQ(engine->activeSceneName(), "LevelSelection");
}

TEST_F(LockedLevelPress, AnOpenLevelGetsNoHint) {
    // Level 2 equals the progress, the edge where a comparison off by one would call it locked.
    at("/LockHint")->sendMessage("Pressed", 2);
    EXPECT_FALSE(at("/Canvas/LockHintPanel")->activeSelf());
}

} // namespace
} // namespace ws::test
