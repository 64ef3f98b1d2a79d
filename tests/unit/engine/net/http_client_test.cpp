/*
 * Checks how HTTP requests end: as a response with any status, as a transport failure with an
 * error text, or aborted when their owner goes away. The first fixture drives a client by hand
 * against a local server, polling until the request is done. The second runs the engine's own
 * client, where a routine awaits the request and frames do the polling. In both, activeCount shows
 * whether a finished or dropped request was released.
 */
#include "engine/net/http.h"

#include "tests/unit/support/engine_fixture.h"
#include "tests/unit/support/http_server.h"

#include <filesystem>
#include <fstream>

namespace ws::test {
namespace {

// Runs the client until the request ends (or ~5 s pass), as the frame loop would.
HttpResult finish(HttpClient& client, HttpRequest& r) {
    // The 5 seconds outlast the fixture client's 2-second total time-out, so a request that hangs
    // ends with its own error before this loop gives up.
    for (int i = 0; i < 2500 && !r.done(); ++i) {
        client.poll();
        if (!r.done()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // An EXPECT, because gtest's ASSERT macros return without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(r.done());
    return r.result();
}

class HttpClientTest : public ::testing::Test {
public:
    void SetUp() override {
        auto& s = server.routes();
        s.Get("/ok",
              [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
        s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("<html>not here</html>", "text/html");
        });
        s.Get("/agent", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("User-Agent"), "text/plain");
        });
        s.Get("/cut", [](const httplib::Request&, httplib::Response& res) {
            // Declares 100 bytes but sends 10, so the client sees the connection close with 90
            // outstanding, the number the "cut short" case looks for.
            res.set_content_provider(100, "text/plain", [](size_t, size_t, httplib::DataSink& sink) {
                sink.write("0123456789", 10);
                return false; // hang up 90 bytes early
            });
        });
        s.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(5000, 'x'), "text/plain");
        });
        s.Get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
            // No total length is announced here, unlike /big, so the client can notice the cap
            // only while counting what arrives. Ten writes of 500 bytes make 5000, then the stream
            // ends.
            res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
                if (offset >= 5000)
                    sink.done();
                else
                    sink.write(std::string(500, 'y').data(), 500);
                return true;
            });
        });
        // Redirects to itself, so only the client's limit of 3 redirects ends it.
        s.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
        // Starts as plain HTTP and then points at a local file: the refusal of file URLs has to
        // hold for redirect targets too.
        s.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/hostname");
        });
        s.Get("/hop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/ok"); });
        server.start();
    }

    HttpResult get(HttpRequestOptions o) {
        auto r = client.get(o);
        return finish(client, r);
    }

    // Declared before the client so that it is destroyed after it; members go in reverse order.
    LoopbackServer server;
    HttpClient client{makeCurlBackend(), {.connectTimeout = 2, .totalTimeout = 2, .maxRedirects = 3}};
};

TEST_F(HttpClientTest, EndsAsAResponseOrATransportFailure) {
    SilentServer silent;
    auto tmp = std::filesystem::temp_directory_path() / "ws_http_client_test.txt";
    // The unnamed stream closes at the end of this statement, so the text is on disk before a
    // request reads it.
    std::ofstream(tmp) << "from a file";
    struct Case {
        const char* what;
        std::string url;
        bool ok;
        long status;
        std::string body;  // when ok
        std::string error; // part of the failure text
        size_t cap = 0;    // 0: the default
        bool allowFile = false;
        double timeout = 0; // 0: the client's
    };
    const std::string file = "file://" + tmp.string();
    // A 404 counts as ok, since a response did arrive; ok is false only when none could be
    // delivered. The two /big rows fix the cap as inclusive: 5000 bytes pass a cap of 5000 and
    // fail one of 1000.
    const std::vector<Case> cases = {
        {"200", server.url("/ok"), true, 200, "hello", ""},
        {"404 keeps its body", server.url("/missing"), true, 404, "<html>not here</html>", ""},
        {"one redirect", server.url("/hop"), true, 200, "hello", ""},
        {"refused", refusedUrl("/x"), false, 0, "", "connect"},
        {"never answers", silent.url("/x"), false, 0, "", "timed out", 0, false, 0.3},
        {"cut short", server.url("/cut"), false, 0, "", "90 bytes remaining"},
        {"declared over the cap", server.url("/big"), false, 0, "", "the response is larger than 1000 bytes",
         1000},
        {"chunked over the cap", server.url("/big-chunked"), false, 0, "",
         "the response is larger than 1000 bytes", 1000},
        {"exactly the cap", server.url("/big"), true, 200, std::string(5000, 'x'), "", 5000},
        {"redirect loop", server.url("/loop"), false, 0, "", "Maximum (3) redirects followed"},
        {"redirect to a file", server.url("/to-file"), false, 0, "", "file"},
        {"file refused", file, false, 0, "", "file"},
        {"ftp refused", "ftp://127.0.0.1/x", false, 0, "", "ftp"},
        {"no URL", "", false, 0, "", "URL"},
        {"file allowed", file, true, 0, "from a file", "", 0, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        HttpRequestOptions o;
        o.url = c.url;
        // Zero leaves the option at its default instead of asking for a cap of no bytes.
        if (c.cap) o.maxBodyBytes = c.cap;
        o.allowFile = c.allowFile;
        if (c.timeout > 0) o.totalTimeout = c.timeout;
        HttpResult r = get(o);
        EXPECT_EQ(r.ok, c.ok) << r.error;
        if (c.ok) {
            EXPECT_EQ(r.response.status, c.status);
            EXPECT_EQ(r.response.text(), c.body);
        } else {
            // Looks for a part of the text only, because the wording around it may vary.
            EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
            // A failure hands over no partial body, even for /cut, where 10 bytes had arrived.
            EXPECT_TRUE(r.response.body.empty());
        }
    }
    EXPECT_EQ(client.activeCount(), 0u);
    std::filesystem::remove(tmp);
}

TEST_F(HttpClientTest, NamesTheGameAndItsVersion) {
    HttpResult r = get({.url = server.url("/agent")});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.response.text(), std::string("Whistlestop/") + WS_VERSION);
}

TEST_F(HttpClientTest, EndsOnlyInAPollAndAbortsWhenDropped) {
    SilentServer silent;
    auto r = client.get({.url = "ftp://127.0.0.1/x"});
    EXPECT_FALSE(r.done()); // even a request refused at once ends in the next poll
    finish(client, r);

    // The 30-second time-out keeps the request from ending by itself during the test. The
    // unique_ptr lets reset() choose the moment it is destroyed.
    auto waiting = std::make_unique<HttpRequest>(client.get({.url = silent.url("/x"), .totalTimeout = 30}));
    client.poll();
    EXPECT_EQ(client.activeCount(), 1u);
    waiting.reset();
    // No poll comes in between: destroying the request must release it at once.
    EXPECT_EQ(client.activeCount(), 0u);
}

// The engine side: awaited in a routine, polled in frame step 1, aborted with the routine.
class Fetcher : public Behaviour {
public:
    std::string url;
    std::vector<std::string> seen;
    Routine fetch() {
        // The request lives in the coroutine's frame, so destroying that frame while it waits
        // drops the request and aborts it.
        HttpRequest request = httpGet({.url = url});
        HttpResult r = co_await request;
        seen.push_back(r.ok ? std::to_string(r.response.status) + " " + r.response.text() : "failed");
    }
};

class HttpInEngineTest : public EngineFixture {
public:
    void SetUp() override {
        EngineFixture::SetUp();
        // The type must be registered before the scene is loaded, since the scene names it as a
        // component.
        types().add<Fetcher>("Fetcher").field("url", &Fetcher::url);
        server.routes().Get("/ok", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello", "text/plain");
        });
        server.start();
        scenes["Net"] = R"({"objects": [{"name": "F", "components": [{"type": "Fetcher"}]}]})";
        ASSERT_TRUE(engine->loadSceneNow("Net"));
        fetcher = engine->activeScene().findPath("F")->getComponent<Fetcher>();
        ASSERT_NE(fetcher, nullptr);
    }
    HttpClient& client() { return engine->module<NetModule>()->client(); }
    // Sleeps between frames because the server answers in real time, which simulated frames alone
    // would not let pass. It returns quietly after 2500 rounds, so callers check the outcome
    // themselves.
    void runUntil(const std::function<bool()>& cond) {
        for (int i = 0; i < 2500 && !cond(); ++i) {
            frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    LoopbackServer server;
    Fetcher* fetcher = nullptr;
};

TEST_F(HttpInEngineTest, ARoutineAwaitsTheResponse) {
    fetcher->url = server.url("/ok");
    fetcher->startRoutine(fetcher->fetch());
    // Starting the routine must not deliver a result yet, however fast the server is; that takes a
    // poll in a later frame.
    EXPECT_TRUE(fetcher->seen.empty());
    runUntil([&] { return !fetcher->seen.empty(); });
    EXPECT_EQ(fetcher->seen, std::vector<std::string>{"200 hello"});
    EXPECT_EQ(client().activeCount(), 0u);
}

TEST_F(HttpInEngineTest, ACancelledRoutineAbortsAndReleasesItsRequest) {
    SilentServer silent;
    fetcher->url = silent.url("/x");
    auto handle = fetcher->startRoutine(fetcher->fetch());
    frames(2);
    EXPECT_EQ(client().activeCount(), 1u);
    handle.stop(); // the handle is still held: the request must go all the same
    frames(1);
    EXPECT_EQ(client().activeCount(), 0u);

    fetcher->startRoutine(fetcher->fetch());
    frames(2);
    EXPECT_EQ(client().activeCount(), 1u);
    // Second way to lose a routine: its object is destroyed while the request is still waiting,
    // with no call to stop().
    SceneObject::destroy(fetcher->object());
    frames(2);
    EXPECT_EQ(client().activeCount(), 0u);
}

} // namespace
} // namespace ws::test
