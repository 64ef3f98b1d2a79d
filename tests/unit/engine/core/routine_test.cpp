/*
 * Starts coroutine routines, advances simulated time and checks which steps ran, and when.
 * Runner's routines append text to the vector that `out` points at, so a test starts a routine,
 * lets frames pass and reads the fixture's vector. Scene "R" is loaded before the runner is
 * created because a scene load ends running routines.
 */
#include "tests/unit/support/engine_fixture.h"

namespace ws::test {
namespace {

class Runner : public Behaviour {
public:
    std::vector<std::string>* out = nullptr;
    // The text is taken by value because the coroutine outlives the starting expression: a
    // reference to a caller's temporary would dangle once the wait suspends.
    Routine waitThenLog(double s, std::string text) {
        co_await waitSeconds(s);
        out->push_back(text);
    }
    Routine producer() {
        co_await waitSeconds(0.5);
        co_yield 41;
        co_yield 42;
    }
    Routine child(int* result) {
        co_await waitSeconds(0.25);
        *result = 7;
    }
    Routine parent() {
        int r = 0;
        // `r` lives in this coroutine's frame, which stays suspended while the child runs, so the
        // pointer remains valid.
        co_await child(&r);
        out->push_back("child gave " + std::to_string(r));
        RoutineHandle h = startRoutine(producer());
        co_await h.finished();
        // The producer yields 41 and then 42, and the last one remains. any_cast throws unless the
        // stored type is exactly int.
        out->push_back("yielded " + std::to_string(std::any_cast<int>(h.lastYielded())));
    }
    Routine deactivateSelf() {
        co_await waitSeconds(0.1);
        // Ends the owner's routines, yet the current step still runs up to its next suspension, so
        // the push below happens.
        object().setActive(false);
        out->push_back("step finished");
        co_await nextFrame();
        out->push_back("resumed after deactivation");
    }
};

class RoutineTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        scenes["R"] = R"({"objects": []})";
        engine->loadSceneNow("R");
        obj = &SceneObject::create("Runner");
        runner = &obj->addComponent<Runner>();
        runner->out = &out;
        frames(1);
    }
    SceneObject* obj = nullptr;
    Runner* runner = nullptr;
    std::vector<std::string> out;
};

TEST_F(RoutineTest, WaitsRunInScaledTimeAndStandStillAtTimeScaleZero) {
    runner->startRoutine(runner->waitThenLog(1.0, "done"));
    advance(0.5);
    Time::timeScale = 0;
    advance(10);
    EXPECT_TRUE(out.empty()) << "a paused game must not finish a 1 s wait";
    Time::timeScale = 1;
    // Scaled time so far is 0.5 + 0 + 0.45 = 0.95 s; the next 0.1 s crosses 1.0.
    advance(0.45);
    EXPECT_TRUE(out.empty());
    advance(0.1);
    EXPECT_EQ(out, std::vector<std::string>{"done"});
}

TEST_F(RoutineTest, HalfTimeScaleDoublesTheWallTime) {
    Time::timeScale = 0.5f;
    runner->startRoutine(runner->waitThenLog(1.0, "done"));
    // 1.9 s of wall time counts as 0.95 s; another 0.15 s brings it to 1.025 s.
    advance(1.9);
    EXPECT_TRUE(out.empty());
    advance(0.15);
    EXPECT_EQ(out.size(), 1u);
}

TEST_F(RoutineTest, DeactivationEndsRoutinesButTheRunningStepFinishes) {
    runner->startRoutine(runner->deactivateSelf());
    runner->startRoutine(runner->waitThenLog(0.5, "other"));
    advance(1.0);
    EXPECT_EQ(out, std::vector<std::string>{"step finished"});
    obj->setActive(true);
    advance(1.0);
    EXPECT_EQ(out, std::vector<std::string>{"step finished"}) << "reactivation does not revive routines";
    EXPECT_EQ(engine->routineCount(), 0u);
}

TEST_F(RoutineTest, AwaitingAChildAndAYieldedValue) {
    runner->startRoutine(runner->parent());
    advance(0.3);
    EXPECT_EQ(out, std::vector<std::string>{"child gave 7"});
    // The child's 0.25 s and the producer's 0.5 s run one after the other, so 0.75 s plus frame
    // steps must fit into 0.9 s.
    advance(0.6);
    EXPECT_EQ(out, (std::vector<std::string>{"child gave 7", "yielded 42"}));
}

TEST_F(RoutineTest, DestroyedOwnerNeverResumesAndSceneLoadKillsRoutines) {
    runner->startRoutine(runner->waitThenLog(0.2, "late"));
    SceneObject::destroy(*obj);
    advance(0.5);
    EXPECT_TRUE(out.empty());

    auto& o2 = SceneObject::create("Runner2");
    auto& r2 = o2.addComponent<Runner>();
    r2.out = &out;
    r2.startRoutine(r2.waitThenLog(0.2, "after load"));
    engine->loadSceneNow("R");
    advance(0.5);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(engine->routineCount(), 0u);
}

TEST_F(RoutineTest, ZeroSecondWaitResumesWithinTheNextFrame) {
    runner->startRoutine(runner->waitThenLog(0.0, "now"));
    EXPECT_TRUE(out.empty()) << "a wait always suspends";
    frames(1);
    EXPECT_EQ(out.size(), 1u);
}

} // namespace
} // namespace ws::test
