#pragma once
// HTTP requests for game code, polled from the frame loop (no threads). A request is started with
// httpGet and awaited in a routine:
//
//   HttpRequest request = httpGet({.url = url, .maxBodyBytes = 64 * 1024});
//   HttpResult r = co_await request;
//   if (!r.ok) logInfo("failed: {}", r.error); else use(r.response.status, r.response.body);
//
// Keep the request in a named local: g++ 12 frees a temporary awaited directly twice.
// It ends either as a transport failure (no connection, time-out, too many redirects, a body over
// the cap, a refused scheme: `error` holds the backend's text) or as a response with its status and
// body, whatever the status. Finished transfers are picked up in frame step 1; a routine waiting on
// one resumes in that frame's routine step. Dropping the request (its routine was cancelled, its
// object destroyed) aborts the transfer and releases it.
#include "engine/core/engine.h"
#include "engine/core/routine.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ws {

struct HttpResponse {
    long status = 0;
    std::vector<std::uint8_t> body;
    std::string text() const { return std::string(body.begin(), body.end()); }
};

struct HttpResult {
    bool ok = false;   // a response arrived (of any status)
    std::string error; // why not, when !ok
    HttpResponse response;
};

struct HttpRequestOptions {
    std::string url = {};
    // A larger body ends the request as a transport failure.
    std::size_t maxBodyBytes = 1 << 20;
    // file:// too, for a bundled catalogue named by a setting; never for URLs from downloaded data.
    bool allowFile = false;
    // Unset: the client's defaults (settings net.connect_timeout, net.timeout, net.max_redirects).
    std::optional<double> connectTimeout = std::nullopt;
    std::optional<double> totalTimeout = std::nullopt;
    std::optional<int> maxRedirects = std::nullopt;
    // Set: the request is a POST of these bytes with this content type (uploads such as analytics).
    std::optional<std::string> postBody = std::nullopt;
    std::string contentType = "application/json";
};

struct HttpRequestState;

// A running or finished request. Move-only; destroying it before the end aborts the transfer.
class HttpRequest {
public:
    HttpRequest() = default;
    explicit HttpRequest(std::shared_ptr<HttpRequestState> s) : state_(std::move(s)) {}
    HttpRequest(HttpRequest&&) noexcept = default;
    HttpRequest& operator=(HttpRequest&& o) noexcept;
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;
    ~HttpRequest() { abort(); }

    bool done() const;
    const HttpResult& result() const; // meaningful once done()
    void abort();                     // ends it as a failure "aborted" unless already done

    bool await_ready() const { return done(); }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
    HttpResult await_resume() const { return result(); }

private:
    std::shared_ptr<HttpRequestState> state_;
};

// Where transfers really happen: libcurl on the desktop; another backend can sit behind the same
// calls (the browser's fetch on the web).
class HttpBackend {
public:
    using Id = std::uint64_t;
    struct Transfer {
        std::string url;
        std::size_t maxBodyBytes;
        bool allowFile;
        double connectTimeout, totalTimeout;
        int maxRedirects;
        std::string userAgent;
        std::optional<std::string> postBody = std::nullopt;
        std::string contentType = {};
    };
    struct Finished {
        Id id;
        HttpResult result;
    };
    virtual ~HttpBackend() = default;
    virtual void start(Id id, const Transfer& t) = 0;
    virtual void cancel(Id id) = 0;
    // Advances the transfers without blocking and appends those that ended.
    virtual void poll(std::vector<Finished>& out) = 0;
    virtual std::size_t activeCount() const = 0;
};

std::unique_ptr<HttpBackend> makeCurlBackend();
// The backend of this build: libcurl on the desktop, the browser's fetch on the web.
std::unique_ptr<HttpBackend> makePlatformHttpBackend();

class HttpClient {
public:
    struct Defaults {
        double connectTimeout = 10;
        double totalTimeout = 30;
        int maxRedirects = 3;
        std::string userAgent = {}; // empty: httpUserAgent()
    };
    explicit HttpClient(std::unique_ptr<HttpBackend> backend);
    HttpClient(std::unique_ptr<HttpBackend> backend, Defaults d);
    ~HttpClient(); // requests still running end as failures
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    HttpRequest get(const HttpRequestOptions& options);
    // Delivers the transfers that ended since the last call.
    void poll();
    std::size_t activeCount() const;
    const Defaults& defaults() const;

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

// "Whistlestop/<version>"
std::string httpUserAgent();

// The engine's client (frame step 1 polls it). Without one, the request fails at once.
class NetModule : public EngineModule {
public:
    NetModule(); // curl backend, defaults from the settings
    explicit NetModule(std::unique_ptr<HttpClient> client) : client_(std::move(client)) {}
    const char* moduleName() const override { return "net"; }
    void beginFrame() override { client_->poll(); }
    HttpClient& client() { return *client_; }

private:
    std::unique_ptr<HttpClient> client_;
};

HttpRequest httpGet(const HttpRequestOptions& options);
// A POST of `body` (of options.contentType); otherwise as httpGet.
HttpRequest httpPost(HttpRequestOptions options, std::string body);

// The scenario command `http wait`.
void registerNetTypes();

} // namespace ws
