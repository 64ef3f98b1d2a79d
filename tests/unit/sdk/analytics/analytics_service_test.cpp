// The analytics service: the queue on disk, the upload against a real server on 127.0.0.1, the
// back-off, the cap and the switch that turns it all off.
#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/settings/settings.h"
#include "sdk/analytics/analytics.h"
#include "sdk/analytics/event_queue.h"
#include "tests/unit/support/engine_fixture.h"
#include "tests/unit/support/http_server.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;

namespace ws::test {
namespace {

// The process id keeps test processes that run at the same time out of each other's folders.
// Removing the folder first clears leftovers from an earlier process with the same id.
fs::path freshDir(const std::string& name) {
    fs::path d = fs::temp_directory_path() / fmt::format("ws-analytics-{}-{}", name, ::getpid());
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

// The sequence number starts at 0 because push() assigns the real one and writes it back into the
// event. Callers therefore need a named variable to push.
analytics::QueuedEvent event(const std::string& name) {
    return {0, "2026-01-01T00:00:00.000Z", "L", "1", name, "{}"};
}

// Traces five events: a and b are removed after sending, which leaves three. Trimming to two drops
// one more, c, so d and e remain.
TEST(AnalyticsQueue, KeepsOrderRemovesWhatWasSentAndTrimsTheOldest) {
    fs::path dir = freshDir("queue");
    analytics::EventQueue q;
    std::string why;
    ASSERT_TRUE(q.open(dir / "q.sqlite3", why)) << why;
    for (const char* n : {"a", "b", "c", "d", "e"}) {
        auto e = event(n);
        ASSERT_TRUE(q.push(e, why)) << why;
    }
    auto first = q.oldest(2);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].name, "a");
    EXPECT_EQ(first[1].name, "b");
    // Removal goes by sequence number and not by position, so it hits the events that were read
    // even if others were added meanwhile.
    ASSERT_TRUE(q.remove({first[0].seq, first[1].seq}, why)) << why;
    EXPECT_EQ(q.count(), 3);
    // Returns how many events were dropped, not how many are left: 3 - 2 = 1.
    EXPECT_EQ(q.trimTo(2), 1);
    auto rest = q.all();
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(rest[0].name, "d");
    EXPECT_EQ(rest[1].name, "e");
    // Sequence numbers never come back after a removal, so a late answer cannot remove a newer event.
    auto f = event("f");
    ASSERT_TRUE(q.push(f, why));
    EXPECT_GT(f.seq, rest[1].seq);
}

TEST(AnalyticsQueue, AFileThatIsNotAQueueIsMovedAsideAndANewOneStarts) {
    fs::path dir = freshDir("damaged");
    {
        std::ofstream out(dir / "q.sqlite3", std::ios::binary);
        // The inner block closes the stream, so the bytes are on disk before the queue opens the
        // file.
        out << std::string(4096, 'x');
    }
    analytics::EventQueue q;
    std::string why;
    // open() succeeds here and still fills why, which then carries a notice. A caller that wants
    // to report the loss must look at the text even on success.
    ASSERT_TRUE(q.open(dir / "q.sqlite3", why));
    EXPECT_NE(why.find("moved aside"), std::string::npos) << why;
    auto e = event("after");
    EXPECT_TRUE(q.push(e, why)) << why;
    int aside = 0;
    // Matches by prefix because the rest of the name is not fixed. Exactly one such file means
    // that the damaged one was kept and moved once.
    for (auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().rfind("q.sqlite3.corrupt-", 0) == 0) ++aside;
    EXPECT_EQ(aside, 1);
}

TEST(AnalyticsQueue, AnEventSurvivesTheProcessBeingKilledRightAfterIt) {
    fs::path dir = freshDir("kill");
    // The event is written in a child process so that it can be killed without ending the test
    // run. SIGKILL cannot be caught, so no destructor or buffered write gets a chance: what is
    // found later was stored before customEvent() returned.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Set before install() so that the service creates its database in the folder which the
        // parent reads afterwards.
        Application::dataPath = dir;
        {
            Engine engine;
            analytics::install(engine);
            analytics::customEvent("Killed Right After", {{"n", 7}});
            ::kill(::getpid(), SIGKILL);
        }
        ::_exit(3); // not reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Tells the kill apart from an ordinary exit. A child that got past the kill would exit with 3
    // and fail here.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    analytics::EventQueue q;
    std::string why;
    ASSERT_TRUE(q.open(dir / "analytics.sqlite3", why)) << why;
    auto all = q.all();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].name, "Killed Right After");
    EXPECT_EQ(all[0].params, R"({"n":7})");
    EXPECT_EQ(all[0].version, WS_VERSION);
    // The launch identifier is checked by length only, since its value is not known to the test.
    EXPECT_EQ(all[0].launch.size(), 32u);
}

// A server that records every upload and answers with the status the test sets.
class AnalyticsUpload : public EngineFixture {
public:
    void SetUp() override {
        EngineFixture::SetUp();
        Settings::get().load(Assets::path("settings.toml"), fs::path(), {}, false);
        dir = freshDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        Application::dataPath = dir;
        // The handler runs on the server's thread while the test runs frames. The lists it fills
        // are therefore guarded by the mutex, and the values the test changes are atomics.
        server.routes().Post("/events", [this](const httplib::Request& req, httplib::Response& res) {
            // Sleeps before taking the lock. Otherwise uploads(), called between frames, would
            // block for the whole delay and the slow-server test would measure the lock instead of
            // the service.
            if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs.load()));
            std::lock_guard lock(mutex);
            // Parsing without exceptions turns a malformed body into a discarded value, so the
            // upload is still counted and the test can fail on its content.
            bodies.push_back(nlohmann::json::parse(req.body, nullptr, false));
            contentTypes.push_back(req.get_header_value("Content-Type"));
            res.status = status;
            res.set_header("Connection", "close");
            res.set_content("{}", "application/json");
        });
        server.start();
        set("analytics.endpoint", server.url("/events"));
        set("analytics.send_interval", "0");
        set("analytics.retry_base", "1");
    }
    void TearDown() override {
        // Stopped first, because the handler uses members of this fixture and must not run while
        // they are being taken down.
        server.stop();
        engine.reset(); // the service closes its queue before the folder goes
        Application::dataPath.clear();
        fs::remove_all(dir);
        Settings::get().load(Assets::path("settings.toml"), fs::path(), {}, false);
        EngineFixture::TearDown();
    }
    void set(const std::string& key, const std::string& value) { ASSERT_TRUE(Settings::get().set(key, value)); }
    // Not part of SetUp(), so each test can change settings before the service is installed.
    void start() { analytics::install(*engine); }
    size_t uploads() {
        std::lock_guard lock(mutex);
        return bodies.size();
    }
    // Frames at 1/60 s of game time each, `pause` of real time apart, while the server works in
    // real time.
    int runUntil(const std::function<bool()>& done, double wallSeconds = 10,
                 std::chrono::microseconds pause = std::chrono::microseconds(200)) {
        // The limit is in real time and passing it is not a failure: the loop just ends. Callers
        // must check their condition again afterwards. The return value is the number of frames
        // run.
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
        int n = 0;
        while (!done() && std::chrono::steady_clock::now() < until) {
            engine->frame(1.0f / 60.0f);
            ++n;
            std::this_thread::sleep_for(pause);
        }
        return n;
    }
    // Reads the database through a second queue object while the service has it open. A failed
    // open gives -1, which keeps it from looking like an empty queue to loops that wait for 0.
    std::int64_t queued() {
        analytics::EventQueue q;
        std::string why;
        return q.open(dir / "analytics.sqlite3", why, true) ? q.count() : -1;
    }

    fs::path dir;
    LoopbackServer server;
    // Guards bodies and contentTypes.
    std::mutex mutex;
    std::vector<nlohmann::json> bodies;
    std::vector<std::string> contentTypes;
    std::atomic<int> status{200};
    std::atomic<int> delayMs{0};
};

// Seven events with a batch size of 3 make uploads of 3, 3 and 1. Joining the batches must give 0
// to 6 in the original order.
TEST_F(AnalyticsUpload, BatchesLeaveTheQueueInOrderOnceTheServerAnswers2xx) {
    set("analytics.batch_size", "3");
    start();
    for (int i = 0; i < 7; ++i)
        analytics::customEvent("E", {{"i", i}, {"App PlatForm", analytics::currentPlatform()}});
    // Waits for both conditions because the server records an upload before the service has taken
    // the answer and removed the events. With the queue empty no request is left, so the lists can
    // be read without the lock.
    runUntil([&] { return uploads() >= 3 && queued() == 0; });
    ASSERT_EQ(uploads(), 3u);
    std::vector<int> seen;
    std::vector<size_t> sizes;
    for (auto& b : bodies) {
        ASSERT_TRUE(b.is_object());
        EXPECT_EQ(b["game"], "Whistlestop");
        sizes.push_back(b["events"].size());
        for (auto& e : b["events"]) {
            EXPECT_EQ(e["name"], "E");
            EXPECT_EQ(e["params"]["App PlatForm"], "desktop");
            seen.push_back(e["params"]["i"].get<int>());
        }
    }
    EXPECT_EQ(sizes, (std::vector<size_t>{3, 3, 1}));
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(contentTypes[0], "application/json");
    EXPECT_EQ(queued(), 0);
}

TEST_F(AnalyticsUpload, AServerErrorKeepsTheEventsAndTheRetriesBackOff) {
    status = 503;
    start();
    analytics::customEvent("Kept", {{"n", 1}});
    analytics::customEvent("Kept", {{"n", 2}});
    // The game time at which each attempt reached the server and at which its answer was taken;
    // the next attempt waits 1, 2 then 4 s from that answer: never sooner, and well before the
    // step after it would be due. Frames 2 ms apart keep a request's trip to the loopback server
    // to a few frames of game time, also on a loaded machine.
    std::vector<double> at, answered;
    // Counts the log lines by their common beginning, since the retry time at the end differs from
    // line to line.
    auto failures = [&] {
        size_t n = 0;
        for (auto& l : log)
            if (l.rfind("analytics: sending 2 events failed (HTTP 503)", 0) == 0) ++n;
        return n;
    };
    runUntil(
        [&] {
            // The condition runs before each frame, so it also serves to stamp the game time at
            // which a new upload or a new failure line is first seen.
            if (uploads() > at.size()) at.push_back(Time::unscaledTime);
            if (failures() > answered.size()) answered.push_back(Time::unscaledTime);
            return at.size() == 4;
        },
        30, std::chrono::milliseconds(2));
    ASSERT_EQ(at.size(), 4u);
    // Three answers are enough: the loop stops when the fourth attempt arrives, and its answer may
    // still be on the way.
    ASSERT_GE(answered.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // The shift gives waits of 1, 2 and 4 s. The accepted ranges are 1 to 2, 2 to 4 and 4 to
        // 8, each without its upper end, so a skipped step of the back-off would fail.
        double gap = at[i + 1] - answered[i], wait = 1 << i;
        EXPECT_GE(gap, wait) << "attempt " << i + 2;
        EXPECT_LT(gap, 2 * wait) << "attempt " << i + 2;
    }
    EXPECT_TRUE(logged("analytics: sending 2 events failed (HTTP 503); next try in 1 s"));
    EXPECT_TRUE(logged("analytics: sending 2 events failed (HTTP 503); next try in 4 s"));
    EXPECT_EQ(queued(), 2);
    // Any 2xx answer should release the events, not just 200. The two that were kept go out with
    // the next retry.
    status = 204;
    runUntil([&] { return queued() == 0; }, 20);
    EXPECT_EQ(queued(), 0);
}

TEST_F(AnalyticsUpload, ARefusedConnectionKeepsTheEvents) {
    set("analytics.endpoint", refusedUrl("/events"));
    start();
    analytics::customEvent("Offline", {});
    runUntil([&] {
        // The comparison stops at the opening bracket, so the wording of the connection error does
        // not matter.
        for (auto& l : log)
            if (l.rfind("analytics: sending 1 events failed (", 0) == 0) return true;
        return false;
    });
    EXPECT_EQ(queued(), 1);
}

TEST_F(AnalyticsUpload, ASlowServerNeverHoldsUpAFrame) {
    delayMs = 1500;
    start();
    analytics::customEvent("Slow", {});
    // The upload is recorded only after the 1.5 s delay, so this counts the frames that ran during
    // it. A send that blocked the frame loop would leave only a handful.
    int framesWhileWaiting = runUntil([&] { return uploads() == 1; });
    // The frames went on at their own pace while the server sat on the request.
    EXPECT_GT(framesWhileWaiting, 100);
    // Still queued, because the server has the event but no frame has run since to take its
    // answer. Events are removed on the answer, not on sending.
    EXPECT_EQ(queued(), 1);
    runUntil([&] { return queued() == 0; });
    EXPECT_EQ(queued(), 0);
}

TEST_F(AnalyticsUpload, TurnedOffItStoresAndSendsNothing) {
    set("analytics.enabled", "false");
    start();
    // Empties the list of sent events first, so that the check below speaks for this test alone.
    analytics::clearSent();
    EXPECT_EQ(analytics::customEvent("Nothing", {{"n", 1}}), analytics::SendResult::Disabled);
    // The condition is never true, so this simply runs frames for half a second of real time, in
    // which an unwanted upload could show itself.
    runUntil([&] { return false; }, 0.5);
    EXPECT_EQ(uploads(), 0u);
    EXPECT_TRUE(analytics::sentThisRun().empty());
    // Turning the service off must also keep it from creating its database, not just from writing
    // to it.
    EXPECT_FALSE(fs::exists(dir / "analytics.sqlite3"));
}

TEST_F(AnalyticsUpload, AFullQueueDropsTheOldestWithOneLine) {
    set("analytics.endpoint", "");
    set("analytics.queue_cap", "5");
    start();
    // No frame runs in this test, so storing and trimming both happen inside customEvent(). Eight
    // events against a cap of 5 push out E0, E1 and E2.
    for (int i = 0; i < 8; ++i) analytics::customEvent(fmt::format("E{}", i), {});
    analytics::EventQueue q;
    std::string why;
    ASSERT_TRUE(q.open(dir / "analytics.sqlite3", why, true)) << why;
    auto all = q.all();
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all.front().name, "E3");
    EXPECT_EQ(all.back().name, "E7");
    int lines = 0;
    // Three events were dropped but one line is expected: the message marks the full queue and is
    // not repeated for each loss.
    for (auto& l : log)
        if (l == "analytics: the event queue is full (5 events); the oldest are dropped") ++lines;
    EXPECT_EQ(lines, 1);
}

} // namespace
} // namespace ws::test
