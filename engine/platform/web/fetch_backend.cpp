// The HTTP backend in the browser: the page's own fetch (emscripten_fetch), behind the same calls
// as libcurl on the desktop. Its callbacks come from the browser's event loop between frames; they
// only queue, and poll() hands the ended transfers over in frame step 1 like the desktop backend.
// What the browser decides itself: redirects (followed), the user agent, TLS. file:// reads the
// packed files (the bundled demo catalogue), only where the request allows it.
#include "engine/net/http.h"

#include <emscripten/fetch.h>
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unordered_map>

namespace ws {

namespace {

bool hasScheme(const std::string& url, std::string_view scheme) {
    if (url.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    return true;
}

class FetchBackend;

struct FetchTransfer {
    HttpBackend::Id id = 0;
    std::size_t maxBody = 0;
    bool overCap = false;
    FetchBackend* owner = nullptr;
    emscripten_fetch_t* fetch = nullptr;
    std::string postBody;
    std::string contentType;
    const char* headers[3] = {nullptr, nullptr, nullptr};
};

class FetchBackend : public HttpBackend {
public:
    ~FetchBackend() override {
        for (auto& [id, t] : transfers_) close(*t);
    }

    void start(Id id, const Transfer& tr) override {
        if (tr.allowFile && hasScheme(tr.url, "file://")) {
            ended_.push_back({id, readFile(tr.url.substr(7), tr.maxBodyBytes)});
            return;
        }
        if (!hasScheme(tr.url, "http://") && !hasScheme(tr.url, "https://")) {
            ended_.push_back({id, {false, fmt::format("Protocol not supported: {}", tr.url), {}}});
            return;
        }
        auto t = std::make_unique<FetchTransfer>();
        t->id = id;
        t->maxBody = tr.maxBodyBytes;
        t->owner = this;
        emscripten_fetch_attr_t attr;
        emscripten_fetch_attr_init(&attr);
        std::strcpy(attr.requestMethod, tr.postBody ? "POST" : "GET");
        attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
        attr.timeoutMSecs = static_cast<unsigned long>(std::max(0.0, tr.totalTimeout) * 1000.0);
        attr.userData = t.get();
        attr.onsuccess = onEnd;
        attr.onerror = onEnd;
        attr.onprogress = onProgress;
        if (tr.postBody) {
            t->postBody = *tr.postBody;
            t->contentType = tr.contentType;
            t->headers[0] = "Content-Type";
            t->headers[1] = t->contentType.c_str();
            attr.requestHeaders = t->headers;
            attr.requestData = t->postBody.data();
            attr.requestDataSize = t->postBody.size();
        }
        FetchTransfer* raw = t.get();
        transfers_[id] = std::move(t);
        raw->fetch = emscripten_fetch(&attr, tr.url.c_str());
        if (!raw->fetch) {
            transfers_.erase(id);
            ended_.push_back({id, {false, "cannot create a transfer", {}}});
        }
    }

    void cancel(Id id) override {
        std::erase_if(ended_, [id](const Finished& f) { return f.id == id; });
        auto it = transfers_.find(id);
        if (it == transfers_.end()) return;
        close(*it->second);
        transfers_.erase(it);
    }

    void poll(std::vector<Finished>& out) override {
        for (auto& f : ended_) out.push_back(std::move(f));
        ended_.clear();
    }

    std::size_t activeCount() const override { return transfers_.size(); }

private:
    static void onProgress(emscripten_fetch_t* f) {
        auto* t = static_cast<FetchTransfer*>(f->userData);
        // A declared length over the cap fails before the body is kept, as on the desktop.
        if (t && (f->totalBytes > t->maxBody || f->dataOffset + f->numBytes > t->maxBody)) t->overCap = true;
    }

    static void onEnd(emscripten_fetch_t* f) {
        auto* t = static_cast<FetchTransfer*>(f->userData);
        if (!t || !t->owner) return;
        t->owner->ended(*t, f);
    }

    void ended(FetchTransfer& t, emscripten_fetch_t* f) {
        Finished done{t.id, {}};
        if (t.overCap || f->numBytes > t.maxBody) {
            done.result.error = fmt::format("the response is larger than {} bytes", t.maxBody);
        } else if (f->status == 0) {
            // The browser tells a page nothing more about a refused connection, a time-out or a
            // blocked cross-origin answer.
            done.result.error = f->statusText[0] ? fmt::format("network error: {}", f->statusText)
                                                 : std::string("network error (no response)");
        } else {
            done.result.ok = true;
            done.result.response.status = f->status;
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(f->data);
            if (bytes) done.result.response.body.assign(bytes, bytes + f->numBytes);
        }
        const Id id = t.id;
        close(t);
        transfers_.erase(id); // frees t
        ended_.push_back(std::move(done));
    }

    static void close(FetchTransfer& t) {
        if (!t.fetch) return;
        t.fetch->userData = nullptr;
        emscripten_fetch_close(t.fetch); // aborts it when still running
        t.fetch = nullptr;
    }

    static HttpResult readFile(const std::string& path, std::size_t cap) {
        HttpResult r;
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            r.error = fmt::format("Couldn't open file {}", path);
            return r;
        }
        std::vector<std::uint8_t> body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (body.size() > cap) {
            r.error = fmt::format("the response is larger than {} bytes", cap);
            return r;
        }
        r.ok = true;
        r.response.status = 0; // as libcurl reports for file://
        r.response.body = std::move(body);
        return r;
    }

    std::unordered_map<Id, std::unique_ptr<FetchTransfer>> transfers_;
    std::vector<Finished> ended_;
};

} // namespace

std::unique_ptr<HttpBackend> makePlatformHttpBackend() { return std::make_unique<FetchBackend>(); }

} // namespace ws
