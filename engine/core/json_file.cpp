/*
 * Turns JSON text or files into trees under size limits, and can parse files ahead on worker
 * threads. Text runs through a SAX handler that builds the tree and ends the parse at the first
 * broken limit. A file read with default limits first takes its entry from a shared table, then
 * reads the file again and uses the ready tree if the text is identical. The table's mutex guards
 * the entry flags, so a worker and a reader agree on who parses.
 */
#include "engine/core/json_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace ws {
namespace {

using json = nlohmann::json;

// Builds the document like the library's own reader, but counts depth, string sizes and
// elements as it goes, so a limit stops the parse before the offending part is held in memory.
class LimitedSax {
public:
    LimitedSax(json& root, const JsonLimits& limits) : root_(root), limits_(limits) {}

    std::string error;

    bool null() { return value(nullptr); }
    bool boolean(bool v) { return value(v); }
    bool number_integer(json::number_integer_t v) { return value(v); }
    bool number_unsigned(json::number_unsigned_t v) { return value(v); }
    bool number_float(json::number_float_t v, const json::string_t&) { return value(v); }
    bool string(json::string_t& v) {
        if (!fitsString(v)) return false;
        return value(std::move(v));
    }
    bool binary(json::binary_t&) { return fail("binary values are not JSON"); }
    bool start_object(std::size_t) { return open(json::object()); }
    bool start_array(std::size_t) { return open(json::array()); }
    bool key(json::string_t& k) {
        if (!fitsString(k)) return false;
        if (!count()) return false;
        // The slot is created as null and filled by the next value. A repeated key finds the same
        // slot, so the last value wins, yet every occurrence counts towards maxElements.
        member_ = &(*stack_.back().node)[k];
        return true;
    }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        // The library's message already says where ("at line 3, column 7").
        std::string what = e.what();
        // Library messages open with a bracketed id such as "[json.exception.parse_error.101] ";
        // the text after it is kept.
        if (auto p = what.find("] "); p != std::string::npos) what = what.substr(p + 2);
        return fail("malformed JSON: " + what);
    }

private:
    // An open container. An array may move its elements when it grows, but a parent gets no new
    // element while its child is open, so node stays valid.
    struct Level {
        json* node;
        std::size_t elements = 0;
    };

    bool fail(std::string why) {
        if (error.empty()) error = std::move(why);
        return false;
    }
    bool fitsString(const std::string& s) {
        if (s.size() <= limits_.maxString) return true;
        return fail(fmt::format("a string of {} bytes (at most {})", s.size(), limits_.maxString));
    }
    bool count() {
        if (++stack_.back().elements <= limits_.maxElements) return true;
        return fail(fmt::format("an object or array of more than {} elements", limits_.maxElements));
    }
    // Stores a value as the root, the next array element or the member named by the last key, and
    // returns its place so that open() can descend into it. Null means the array is full; object
    // members were already counted in key().
    json* place(json&& v) {
        if (stack_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        json& top = *stack_.back().node;
        if (top.is_array()) {
            if (!count()) return nullptr;
            top.push_back(std::move(v));
            return &top.back();
        }
        *member_ = std::move(v);
        return member_;
    }
    template <class V>
    bool value(V&& v) {
        return place(json(std::forward<V>(v))) != nullptr;
    }
    bool open(json&& container) {
        // The stack holds the containers already open. With maxDepth 2, "[[1]]" passes, while the
        // third bracket of "[[[" finds two open and is refused.
        if (int(stack_.size()) >= limits_.maxDepth)
            return fail(fmt::format("nested deeper than {} levels", limits_.maxDepth));
        json* node = place(std::move(container));
        if (!node) return false;
        stack_.push_back({node});
        return true;
    }
    bool close() {
        stack_.pop_back();
        return true;
    }

    json& root_;
    const JsonLimits& limits_;
    std::vector<Level> stack_;
    json* member_ = nullptr;
};

} // namespace

bool parseJsonText(std::string_view text, nlohmann::json& out, std::string& error, const JsonLimits& limits) {
    if (text.size() > limits.maxBytes) {
        error = fmt::format("larger than {} bytes", limits.maxBytes);
        return false;
    }
    // Built apart from out, which keeps its old content when the parse fails.
    json doc;
    LimitedSax sax(doc, limits);
    bool ok = false;
    try {
        ok = json::sax_parse(text.begin(), text.end(), &sax);
    } catch (const std::exception& e) {
        // Nothing in the parse is expected to throw; a library surprise is still a refusal.
        sax.error = sax.error.empty() ? e.what() : sax.error;
        ok = false;
    }
    if (!ok) {
        error = sax.error.empty() ? "malformed JSON" : sax.error;
        return false;
    }
    out = std::move(doc);
    return true;
}

bool readSmallFile(const std::string& path, std::size_t maxBytes, std::string& text, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    auto st = fs::status(path, ec);
    if (ec || !fs::exists(st)) {
        error = "file not found";
        return false;
    }
    // A folder reads as empty and a device may never end: only plain files are data.
    if (!fs::is_regular_file(st)) {
        error = "not a regular file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot be read";
        return false;
    }
    // Read in pieces rather than trusting the size: the file may grow while it is read.
    std::string buf;
    char chunk[1 << 16];
    while (in) {
        // The last read usually comes up short and sets the fail state, but gcount() still tells
        // how much arrived: 70000 bytes come as 65536 and 4464. Checking the size after each piece
        // limits the excess held to one piece.
        in.read(chunk, sizeof chunk);
        buf.append(chunk, std::size_t(in.gcount()));
        if (buf.size() > maxBytes) {
            error = fmt::format("larger than {} bytes", maxBytes);
            return false;
        }
    }
    if (in.bad()) {
        error = "cannot be read";
        return false;
    }
    text = std::move(buf);
    return true;
}

namespace {

// Parses ahead use the default limits, so their results stand for readers with the same four
// values; a stricter reader must get its own refusal.
bool defaultLimits(const JsonLimits& l) {
    const JsonLimits d;
    return l.maxBytes == d.maxBytes && l.maxDepth == d.maxDepth && l.maxString == d.maxString &&
           l.maxElements == d.maxElements;
}

// Parses made ahead, by path. An entry is taken out by the first read of its file; a read that
// comes before a worker reached its file takes the file back and parses it itself.
struct ParsedAhead {
    // Under the lock, either a worker sets started or a reader sets taken, and whoever comes first
    // does the parse. The worker fills text and doc before done, and the reader touches them after
    // it.
    struct Entry {
        bool started = false, taken = false, done = false, ok = false;
        std::string text;
        json doc;
    };
    std::mutex lock;
    std::condition_variable finished;
    std::unordered_map<std::string, std::shared_ptr<Entry>> entries;
    // Last member, so destroyed first: futures from std::async wait in their destructors, while
    // the lock and entries the workers use still exist.
    std::vector<std::future<void>> workers; // joined at exit

    // The entry of `path` once its parse is over, removed from the table; null when there is none
    // or no worker has started on it yet (the caller parses then).
    std::shared_ptr<Entry> take(const std::string& path) {
        std::unique_lock g(lock);
        if (entries.empty()) return nullptr;
        auto it = entries.find(path);
        if (it == entries.end()) return nullptr;
        auto e = it->second;
        entries.erase(it);
        if (!e->started) {
            e->taken = true;
            return nullptr;
        }
        // Waiting releases the lock, which the worker needs to set done. The local e keeps the
        // entry alive now that the table has dropped it.
        finished.wait(g, [&] { return e->done; });
        return e;
    }

    void parse(const std::vector<std::pair<std::string, std::shared_ptr<Entry>>>& batch) {
        const JsonLimits limits;
        for (auto& [path, e] : batch) {
            {
                std::lock_guard g(lock);
                if (e->taken) continue;
                e->started = true;
            }
            std::string text, why;
            json doc;
            bool ok = false;
            try {
                ok = readSmallFile(path, limits.maxBytes, text, why) && parseJsonText(text, doc, why, limits);
            } catch (const std::exception&) {
                ok = false; // out of memory: the reader parses it again and says so
            }
            std::lock_guard g(lock);
            e->ok = ok;
            if (ok) {
                e->text = std::move(text);
                e->doc = std::move(doc);
            }
            // Set after a failure too, or a reader in take() would wait forever.
            e->done = true;
            finished.notify_all();
        }
    }
};

ParsedAhead& parsedAhead() {
    static ParsedAhead p;
    return p;
}

} // namespace

void prefetchJsonFiles(const std::vector<std::string>& paths, int threads) {
#ifndef __EMSCRIPTEN__
    auto& ahead = parsedAhead();
    threads = std::max(1, threads);
    std::vector<std::vector<std::pair<std::string, std::shared_ptr<ParsedAhead::Entry>>>> batches(threads);
    {
        std::lock_guard g(ahead.lock);
        int next = 0;
        for (auto& p : paths) {
            // Also skips a path listed twice. next moves on for added files alone: five of them on
            // two threads give batches 0, 2, 4 and 1, 3.
            if (ahead.entries.count(p)) continue;
            auto e = std::make_shared<ParsedAhead::Entry>();
            ahead.entries[p] = e;
            // Dealt in turn, so each worker starts with the files needed first.
            batches[next++ % threads].emplace_back(p, e);
        }
    }
    for (auto& b : batches) {
        if (b.empty()) continue;
        auto work = [&ahead, batch = std::move(b)] { ahead.parse(batch); };
        try {
            auto f = std::async(std::launch::async, work); // a copy: the fallback below still has it
            std::lock_guard g(ahead.lock);
            ahead.workers.push_back(std::move(f));
        } catch (const std::system_error&) {
            work(); // no thread to be had: parse here and now
        }
    }
#else
    (void)paths;
    (void)threads;
#endif
}

void settleJsonPrefetch() {
    auto& ahead = parsedAhead();
    std::vector<std::future<void>> workers;
    {
        std::lock_guard g(ahead.lock);
        // Swapped out so that the wait runs without the lock; workers need it to finish, so
        // waiting while holding it would deadlock.
        workers.swap(ahead.workers);
    }
    for (auto& w : workers) w.wait();
}

bool readJsonFile(const std::string& path, const std::string& shownAs, nlohmann::json& out, std::string& error,
                  const JsonLimits& limits) {
    std::string text, why;
    // The entry is used up here even when the read below fails or the text has changed; later
    // reads parse afresh unless the file is prefetched again.
    auto ahead = defaultLimits(limits) ? parsedAhead().take(path) : nullptr;
    if (!readSmallFile(path, limits.maxBytes, text, why)) {
        error = shownAs + ": " + why;
        return false;
    }
    if (ahead && ahead->ok && text == ahead->text) {
        out = std::move(ahead->doc);
        return true;
    }
    if (!parseJsonText(text, out, why, limits)) {
        error = shownAs + ": " + why;
        return false;
    }
    return true;
}

bool readJsonFile(const std::string& path, nlohmann::json& out, std::string& error, const JsonLimits& limits) {
    return readJsonFile(path, path, out, error, limits);
}

namespace {
// Null means the key is absent. A member holding JSON null comes back as a value, so the callers'
// type checks refuse it instead of using the fallback.
const nlohmann::json* memberOf(const nlohmann::json& obj, const char* key) {
    if (!obj.is_object()) throw JsonFieldError(fmt::format("expected an object with \"{}\"", key));
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}
} // namespace

float jsonFloat(const nlohmann::json& v, const char* what) {
    if (!v.is_number()) throw JsonFieldError(fmt::format("\"{}\": expected a number", what));
    double d = v.get<double>();
    // Checked as a double, before narrowing: 1e39 is finite there but above the float maximum of
    // about 3.4e38, and would not survive the cast.
    if (!std::isfinite(d) || std::abs(d) > double(std::numeric_limits<float>::max()))
        throw JsonFieldError(fmt::format("\"{}\": {} is out of range", what, v.dump()));
    return float(d);
}

std::string jsonMember(const nlohmann::json& obj, const char* key, const std::string& fallback) {
    const nlohmann::json* v = memberOf(obj, key);
    if (!v) return fallback;
    if (!v->is_string()) throw JsonFieldError(fmt::format("\"{}\": expected a string", key));
    return v->get<std::string>();
}

float jsonMember(const nlohmann::json& obj, const char* key, float fallback) {
    const nlohmann::json* v = memberOf(obj, key);
    return v ? jsonFloat(*v, key) : fallback;
}

const nlohmann::json& jsonList(const nlohmann::json& obj, const char* key) {
    // Static, so the reference returned for an absent key stays valid. A list that is found lies
    // inside obj and lives no longer than it.
    static const nlohmann::json empty = nlohmann::json::array();
    const nlohmann::json* v = memberOf(obj, key);
    if (!v) return empty;
    if (!v->is_array()) throw JsonFieldError(fmt::format("\"{}\": expected a list", key));
    return *v;
}

} // namespace ws
