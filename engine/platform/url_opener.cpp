/*
 * Turns a requested link into a web address, records it and, in Launch mode, starts the opener
 * program for it. Control runs from open through webAddress, which rewrites store links and then
 * checks the result, to launch, which notes the child process. Mode, program, accepted links and
 * running children share one state object. Children stay listed until reapChildren collects them,
 * so it has to be called repeatedly.
 */
#include "engine/log/log.h"
#include "engine/platform/platform_services.h"
#include "engine/platform/url_launch.h"
#include "engine/settings/settings.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <sys/wait.h>

namespace ws {

namespace {

struct Child {
    pid_t pid;
    std::string address;
};

// Record is the default, so no program starts until setMode selects Launch.
struct OpenerState {
    UrlOpener::Mode mode = UrlOpener::Mode::Record;
    std::string program = "xdg-open";
    std::vector<UrlOpener::Request> opened;
    std::vector<Child> children;
};

OpenerState& state() {
    static OpenerState s;
    return s;
}

constexpr size_t kMaxUrl = 16 * 1024;

// Only s is lowered, so prefix must already be lower case. The cast matters because tolower is
// undefined for negative char values.
bool startsWithNoCase(const std::string& s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

// A link we hand on: http(s), no control characters, not absurdly long. Spaces and shell
// metacharacters are harmless here, as no shell ever sees the link.
std::string checkWeb(const std::string& url) {
    // Returns the reason for refusal; an empty string means accepted. A link of exactly 16384
    // bytes still passes.
    if (url.size() > kMaxUrl) return "the link is longer than " + std::to_string(kMaxUrl) + " bytes";
    if (!startsWithNoCase(url, "http://") && !startsWithNoCase(url, "https://"))
        return "only http, https and market links are opened";
    // Read as unsigned, since bytes of 0x80 and above could otherwise be negative and be taken for
    // control characters.
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7f) return "the link holds a control character";
    return {};
}

// An empty result is the failure signal, with why filled in; a key that is present but blank
// counts as not configured.
std::string setting(const char* key, std::string& why) {
    if (!Settings::get().has(key)) {
        why = std::string("no store web page is configured (") + key + ")";
        return {};
    }
    std::string v = Settings::get().getString(key);
    if (v.empty()) why = std::string("no store web page is configured (") + key + ")";
    return v;
}

// market://details?id=PKG -> store.web_base + PKG; market://search?q=Q -> store.web_search_base + Q.
// Any further query parameters follow with "&", as they came.
std::string storeWebAddress(const std::string& url, std::string& why) {
    std::string rest = url.substr(std::strlen("market://"));
    size_t q = rest.find('?');
    std::string what = rest.substr(0, q);
    std::string query = q == std::string::npos ? std::string() : rest.substr(q + 1);
    const char* key = nullptr;
    std::string param;
    if (what == "details") {
        key = "store.web_base";
        param = "id";
    } else if (what == "search") {
        key = "store.web_search_base";
        param = "q";
    } else {
        why = "unsupported store link \"" + what + "\"";
        return {};
    }

    std::string value, others;
    bool found = false;
    size_t pos = 0;
    // The <= lets an empty query or one ending in "&" make a pass with an empty item, which is
    // skipped. Only the first id= or q= becomes the value; a repeat goes into others.
    while (pos <= query.size()) {
        size_t amp = query.find('&', pos);
        std::string item = query.substr(pos, amp == std::string::npos ? std::string::npos : amp - pos);
        if (!found && item.rfind(param + "=", 0) == 0) {
            value = item.substr(param.size() + 1);
            found = true;
        } else if (!item.empty()) {
            others += "&" + item;
        }
        if (amp == std::string::npos) break;
        pos = amp + 1;
    }
    if (!found) {
        why = "store link without " + param + "=";
        return {};
    }
    std::string base = setting(key, why);
    if (base.empty()) return {};
    return base + value + others;
}

bool launch(const std::string& address) {
    auto& s = state();
    int pid = -1;
    std::string error;
    if (!launchUrlOpener(s.program, address, pid, error)) {
        logError("UrlOpener: cannot start {}: {}", s.program, error);
        return false;
    }
    // Only a real pid is stored: -1 means there is no child, and waitpid would take it as "any
    // child".
    if (pid > 0) s.children.push_back({pid_t(pid), address});
    return true;
}

} // namespace

std::string UrlOpener::webAddress(const std::string& url, std::string& why) {
    std::string address = url;
    if (startsWithNoCase(url, "market://")) {
        address = storeWebAddress(url, why);
        if (address.empty()) return {};
    }
    // Runs on the rewritten address as well, so a configured store base must itself be http or
    // https. It also leaves why empty on success.
    why = checkWeb(address);
    return why.empty() ? address : std::string();
}

bool UrlOpener::open(const std::string& url) {
    auto& s = state();
    // Collects finished openers first, so they don't pile up between calls.
    reapChildren(false);
    std::string why;
    std::string address = webAddress(url, why);
    if (address.empty()) {
        logError("UrlOpener: refused to open \"{}\": {}", url, why);
        return false;
    }
    Log::info(address == url ? "Opening URL " + url : "Opening URL " + url + " as " + address);
    // Recorded before launching, so Record and Launch modes list the same accepted links,
    // including one whose program then fails to start.
    s.opened.push_back({url, address});
    if (s.mode == Mode::Launch) return launch(address);
    return true;
}

const std::vector<UrlOpener::Request>& UrlOpener::opened() { return state().opened; }
void UrlOpener::clearOpened() { state().opened.clear(); }
void UrlOpener::setMode(Mode m) { state().mode = m; }
UrlOpener::Mode UrlOpener::mode() { return state().mode; }
void UrlOpener::setProgram(std::string program) { state().program = std::move(program); }
const std::string& UrlOpener::program() { return state().program; }
size_t UrlOpener::runningChildren() { return state().children.size(); }

// Waits on each listed pid by itself, so other child processes of the game are not collected here.
void UrlOpener::reapChildren(bool wait) {
    auto& kids = state().children;
    for (auto it = kids.begin(); it != kids.end();) {
        int status = 0;
        pid_t r = 0;
        do {
            // WNOHANG makes waitpid return 0 for a child that is still running, which keeps its
            // entry for a later call; with wait it blocks instead. A signal may interrupt the
            // call, hence the retry on EINTR.
            r = waitpid(it->pid, &status, wait ? 0 : WNOHANG);
        } while (r < 0 && errno == EINTR);
        if (r == 0) {
            ++it;
            continue;
        }
        if (r > 0 && WIFEXITED(status) && WEXITSTATUS(status) != 0)
            logError("UrlOpener: {} exited with status {} for {}", state().program, WEXITSTATUS(status),
                     it->address);
        else if (r > 0 && WIFSIGNALED(status))
            logError("UrlOpener: {} was ended by signal {} for {}", state().program, WTERMSIG(status),
                     it->address);
        // Also reached when waitpid fails, for instance because the child was already collected;
        // keeping such an entry would leave runningChildren above zero for good.
        it = kids.erase(it);
    }
}

} // namespace ws
