/*
 * Gives callers move-only request handles and connects them to a backend that carries out the
 * transfers. Starting a request creates a shared state, lists it under a fresh id in the client's
 * table and hands the transfer to the backend. Polling the client looks up each ended id, unlists
 * it and stores the result in the state, whose done flag a waiting routine tests. Aborting a
 * request or destroying the client ends the state with a failure instead. A state still in the
 * table is therefore not done yet.
 */
#include "engine/net/http.h"

#include "engine/settings/settings.h"

#include <unordered_map>

namespace ws {

struct HttpRequestState {
    bool done = false;
    HttpResult result;
    HttpBackend::Id id = 0;
    std::weak_ptr<HttpClient::Core> client;
};

// Ids count up from 1 and are not reused, so a late result for an aborted request cannot reach a
// newer one.
struct HttpClient::Core {
    std::unique_ptr<HttpBackend> backend;
    Defaults defaults;
    HttpBackend::Id nextId = 1;
    std::unordered_map<HttpBackend::Id, std::weak_ptr<HttpRequestState>> running;
};

namespace {

void finish(HttpRequestState& s, HttpResult r) {
    s.done = true;
    s.result = std::move(r);
}

HttpResult failure(std::string why) {
    HttpResult r;
    r.error = std::move(why);
    return r;
}

} // namespace

HttpRequest& HttpRequest::operator=(HttpRequest&& o) noexcept {
    if (this != &o) {
        // The transfer held so far must end before its state is replaced, or it would run on with
        // no handle to stop it.
        abort();
        state_ = std::move(o.state_);
    }
    return *this;
}

// An empty or moved-from handle counts as done, so awaiting it does not suspend and yields the "no
// request" failure.
bool HttpRequest::done() const { return !state_ || state_->done; }

const HttpResult& HttpRequest::result() const {
    static const HttpResult none = failure("no request");
    return state_ ? state_->result : none;
}

void HttpRequest::abort() {
    if (!state_ || state_->done) return;
    if (auto core = state_->client.lock()) {
        if (core->running.erase(state_->id)) core->backend->cancel(state_->id);
    }
    finish(*state_, failure("aborted"));
}

void HttpRequest::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    auto s = state_;
    h.promise().wait = Routine::Wait::Until;
    // Captures the shared state, not the handle, so the test stays valid if the handle is moved or
    // destroyed.
    h.promise().until = [s] { return !s || s->done; };
}

HttpClient::HttpClient(std::unique_ptr<HttpBackend> backend) : HttpClient(std::move(backend), Defaults{}) {}

HttpClient::HttpClient(std::unique_ptr<HttpBackend> backend, Defaults d) : core_(std::make_shared<Core>()) {
    core_->backend = std::move(backend);
    core_->defaults = std::move(d);
    if (core_->defaults.userAgent.empty()) core_->defaults.userAgent = httpUserAgent();
}

HttpClient::~HttpClient() {
    // Handles can outlive the client; without this a routine awaiting one would never resume.
    for (auto& [id, weak] : core_->running) {
        core_->backend->cancel(id);
        if (auto s = weak.lock()) finish(*s, failure("the HTTP client was shut down"));
    }
    core_->running.clear();
}

HttpRequest HttpClient::get(const HttpRequestOptions& o) {
    auto s = std::make_shared<HttpRequestState>();
    s->client = core_;
    auto& d = core_->defaults;
    // Filled by position, so the order must match Transfer's fields. Only unset options take the
    // default: an explicit timeout of 0 stays 0.
    HttpBackend::Transfer t{o.url,
                            o.maxBodyBytes,
                            o.allowFile,
                            o.connectTimeout.value_or(d.connectTimeout),
                            o.totalTimeout.value_or(d.totalTimeout),
                            o.maxRedirects.value_or(d.maxRedirects),
                            d.userAgent,
                            o.postBody,
                            o.contentType};
    s->id = core_->nextId++;
    core_->running[s->id] = s;
    core_->backend->start(s->id, t);
    return HttpRequest(s);
}

void HttpClient::poll() {
    auto& c = *core_;
    std::vector<HttpBackend::Finished> ended;
    c.backend->poll(ended);
    for (auto& f : ended) {
        auto it = c.running.find(f.id);
        if (it == c.running.end()) continue; // aborted meanwhile
        // Lock before erasing, because the erase destroys the weak pointer that the iterator
        // refers to.
        auto s = it->second.lock();
        c.running.erase(it);
        if (s) finish(*s, std::move(f.result));
    }
}

std::size_t HttpClient::activeCount() const { return core_->backend->activeCount(); }
const HttpClient::Defaults& HttpClient::defaults() const { return core_->defaults; }

std::string httpUserAgent() { return std::string("Whistlestop/") + WS_VERSION; }

namespace {

HttpClient::Defaults defaultsFromSettings() {
    HttpClient::Defaults d;
    auto& st = Settings::get();
    if (st.has("net.connect_timeout")) d.connectTimeout = st.getFloat("net.connect_timeout");
    if (st.has("net.timeout")) d.totalTimeout = st.getFloat("net.timeout");
    if (st.has("net.max_redirects")) d.maxRedirects = st.getInt("net.max_redirects");
    return d;
}

} // namespace

NetModule::NetModule()
    : client_(std::make_unique<HttpClient>(makePlatformHttpBackend(), defaultsFromSettings())) {}

HttpRequest httpGet(const HttpRequestOptions& options) {
    NetModule* net = Engine::exists() ? Engine::get().module<NetModule>() : nullptr;
    if (!net) {
        auto s = std::make_shared<HttpRequestState>();
        // Already done and tied to no client, so awaiting it returns at once and destroying it
        // cancels nothing.
        finish(*s, failure("no HTTP client is running"));
        return HttpRequest(s);
    }
    return net->client().get(options);
}

HttpRequest httpPost(HttpRequestOptions options, std::string body) {
    // An empty body still sets the optional, so the request remains a POST.
    options.postBody = std::move(body);
    return httpGet(options);
}

} // namespace ws
