// The HTTP backend on libcurl's multi interface: every transfer advances a little in each poll.
#include "engine/net/http.h"

#include <curl/curl.h>

#include <fmt/format.h>

#include <unordered_map>

namespace ws {

namespace {

// One request in flight. libcurl keeps raw pointers to this object, its error buffer and its post
// body, so it lives on the heap and must not move until release() has run.
struct CurlTransfer {
    HttpBackend::Id id = 0;
    CURL* easy = nullptr;
    std::size_t maxBody = 0;
    // Tells the abort made by onBody() apart from other write errors.
    bool overCap = false;
    HttpResponse response;
    char errorText[CURL_ERROR_SIZE] = {};
    std::string postBody; // libcurl reads it during the transfer
    curl_slist* headers = nullptr;
};

// Called by libcurl for each piece of the body; returning fewer bytes than given aborts. With a
// cap of 1000 and 900 bytes held, a piece of 200 is refused whole.
size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<CurlTransfer*>(user);
    size_t n = size * count;
    if (t.response.body.size() + n > t.maxBody) {
        t.overCap = true;
        return 0; // ends the transfer with a write error
    }
    t.response.body.insert(t.response.body.end(), data, data + n);
    return n;
}

class CurlBackend : public HttpBackend {
public:
    CurlBackend() {
        // A function-local static runs the global setup once per process, however many backends
        // are made.
        static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        (void)initialised;
        multi_ = curl_multi_init();
    }
    ~CurlBackend() override {
        // Easy handles must leave the multi handle before it is cleaned up.
        for (auto& [id, t] : transfers_) release(*t);
        transfers_.clear();
        if (multi_) curl_multi_cleanup(multi_);
    }

    // Reports no failure directly: what goes wrong here is queued in startFailures_ and comes out
    // of the next poll(), like any other result.
    void start(Id id, const Transfer& tr) override {
        auto t = std::make_unique<CurlTransfer>();
        t->id = id;
        t->maxBody = tr.maxBodyBytes;
        t->easy = curl_easy_init();
        if (!t->easy || !multi_) {
            startFailures_.push_back({id, {false, "cannot create a transfer", {}}});
            if (t->easy) curl_easy_cleanup(t->easy);
            return;
        }
        CURL* e = t->easy;
        // 2.5 seconds become 2500. Anything under a millisecond becomes 0, which libcurl takes as
        // its default, not as an instant timeout.
        auto ms = [](double s) { return static_cast<long>(s * 1000.0); };
        curl_easy_setopt(e, CURLOPT_URL, tr.url.c_str());
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, tr.allowFile ? "http,https,file" : "http,https");
        // Leaves out file even when allowFile is set, so a server cannot redirect a request to a
        // local file.
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, tr.maxRedirects > 0 ? 1L : 0L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(tr.maxRedirects));
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, ms(tr.connectTimeout));
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, ms(tr.totalTimeout));
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_USERAGENT, tr.userAgent.c_str());
        // A declared length over the cap fails before any byte is read.
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(tr.maxBodyBytes));
        // Enforces the cap while data arrives, which also covers replies that declare no length.
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorText);
        // Lets poll() get from a finished easy handle back to its transfer.
        curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
        if (tr.postBody) {
            t->postBody = *tr.postBody;
            t->headers = curl_slist_append(nullptr, ("Content-Type: " + tr.contentType).c_str());
            // No "Expect: 100-continue" round: servers that never send the interim answer would
            // hold every larger upload for a second.
            t->headers = curl_slist_append(t->headers, "Expect:");
            curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
            // libcurl does not copy this buffer, hence the copy in the transfer. The explicit size
            // allows zero bytes in the body.
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->postBody.data());
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->postBody.size()));
        }
        if (CURLMcode rc = curl_multi_add_handle(multi_, e); rc != CURLM_OK) {
            startFailures_.push_back({id, {false, curl_multi_strerror(rc), {}}});
            // Freed by hand, because the transfer never reaches transfers_ and its struct does not
            // free curl's objects.
            curl_easy_cleanup(e);
            curl_slist_free_all(t->headers);
            return;
        }
        transfers_[id] = std::move(t);
    }

    // A cancelled request yields no Finished entry, even if it had already failed in start().
    // Unknown ids are ignored.
    void cancel(Id id) override {
        auto it = transfers_.find(id);
        if (it == transfers_.end()) {
            std::erase_if(startFailures_, [id](const Finished& f) { return f.id == id; });
            return;
        }
        release(*it->second);
        transfers_.erase(it);
    }

    // Appends to out without clearing it, queued start failures first.
    void poll(std::vector<Finished>& out) override {
        for (auto& f : startFailures_) out.push_back(std::move(f));
        startFailures_.clear();
        if (transfers_.empty()) return;
        int running = 0;
        curl_multi_perform(multi_, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            CurlTransfer* t = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
            if (!t) continue;
            Finished f{t->id, {}};
            // Read before release(), since removing the handle invalidates msg.
            CURLcode code = msg->data.result;
            // Means the exchange completed, so a 404 also counts as ok and carries its status.
            if (code == CURLE_OK) {
                f.result.ok = true;
                curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &t->response.status);
                f.result.response = std::move(t->response);
            } else if (t->overCap || code == CURLE_FILESIZE_EXCEEDED) {
                f.result.error = fmt::format("the response is larger than {} bytes", t->maxBody);
            } else {
                f.result.error = t->errorText[0] ? t->errorText : curl_easy_strerror(code);
            }
            // Copied because erasing the entry destroys t.
            Id id = t->id;
            release(*t);
            transfers_.erase(id);
            out.push_back(std::move(f));
        }
    }

    std::size_t activeCount() const override { return transfers_.size(); }

private:
    // Detaches the handle, then frees it, and the header list last because the handle refers to
    // it. A second call finds easy null and does nothing.
    void release(CurlTransfer& t) {
        if (!t.easy) return;
        curl_multi_remove_handle(multi_, t.easy);
        curl_easy_cleanup(t.easy);
        t.easy = nullptr;
        curl_slist_free_all(t.headers);
        t.headers = nullptr;
    }

    CURLM* multi_ = nullptr;
    std::unordered_map<Id, std::unique_ptr<CurlTransfer>> transfers_;
    std::vector<Finished> startFailures_;
};

} // namespace

std::unique_ptr<HttpBackend> makeCurlBackend() { return std::make_unique<CurlBackend>(); }

std::unique_ptr<HttpBackend> makePlatformHttpBackend() { return makeCurlBackend(); }

} // namespace ws
