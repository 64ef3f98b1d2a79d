#include "engine/platform/web/web_page.h"

#include "engine/log/log.h"

#include <emscripten.h>
#include <sys/stat.h>

// JavaScript inside EM_ASM is not C++: clang-format would split its operators (!== becomes != =).
// clang-format off
namespace ws {

namespace web_page {

int canvasWidth() {
    return EM_ASM_INT({ return Math.max(160, Math.round(window.innerWidth || 1280)); });
}
int canvasHeight() {
    return EM_ASM_INT({ return Math.max(120, Math.round(window.innerHeight || 720)); });
}
bool hidden() {
    return EM_ASM_INT({ return document.hidden ? 1 : 0; }) != 0;
}
void setPaused(bool paused) {
    static int shown = -1;
    if (shown == int(paused)) return;
    shown = int(paused);
    EM_ASM({ if (Module.onPaused) Module.onPaused($0 != 0); }, int(paused));
}
void ended(int exitCode) {
    EM_ASM({ if (Module.onGameEnded) Module.onGameEnded($0); }, exitCode);
}

void captureIfAsked() {
    EM_ASM({
        if (!new URLSearchParams(location.search).has("shot")) return;
        var url = Module.canvas.toDataURL("image/png");
        Module.wsShotPending = true;
        fetch("screenshot", {method: "POST", headers: {"Content-Type": "text/plain"}, body: url})
            .catch(function(e) { console.error("screenshot: not sent: " + e); })
            .finally(function() { Module.wsShotPending = false; });
    });
}

} // namespace web_page

void DataFolderWatch::mountAndLoad() {
    EM_ASM(
        {
            var dir = UTF8ToString($0);
            Module.wsDataLoaded = false;
            Module.wsDataSyncing = false;
            Module.wsDataAgain = false;
            try { FS.mkdir(dir); } catch (e) {}
            FS.mount(IDBFS, {}, dir);
            FS.syncfs(true, function(err) {
                if (err) console.error("data: cannot read the saved data: " + err);
                Module.wsDataLoaded = true;
            });
        },
        folder_.c_str());
}

bool DataFolderWatch::loaded() const {
    const bool ok = EM_ASM_INT({ return Module.wsDataLoaded ? 1 : 0; }) != 0;
    if (ok && last_.empty()) const_cast<DataFolderWatch*>(this)->last_ = scan();
    return ok;
}

DataFolderWatch::Signature DataFolderWatch::scan() const {
    Signature s;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        struct stat st {};
        if (::stat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        s[it->path().string()] = {static_cast<long long>(st.st_size),
                                  static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
    }
    return s;
}

void DataFolderWatch::syncIfChanged() {
    Signature now = scan();
    if (now == last_) return;
    last_ = std::move(now);
    syncNow();
}

void DataFolderWatch::syncNow() {
    // One write-back at a time; a change during one is written by another right after it.
    EM_ASM({
        function write() {
            Module.wsDataSyncing = true;
            Module.wsDataAgain = false;
            FS.syncfs(false, function(err) {
                Module.wsDataSyncing = false;
                if (err) console.error("data: cannot save to the browser's storage: " + err);
                if (Module.wsDataAgain) write();
            });
        }
        if (Module.wsDataSyncing) Module.wsDataAgain = true;
        else write();
    });
}

void DataFolderWatch::syncThenEnd(int exitCode) {
    EM_ASM(
        {
            var code = $0;
            function done() {
                if (Module.wsShotPending) { setTimeout(done, 20); return; }
                out("whistlestop: exit " + code);
                if (Module.onGameEnded) Module.onGameEnded(code);
            }
            function write() {
                if (Module.wsDataSyncing) { setTimeout(write, 20); return; }
                Module.wsDataSyncing = true;
                FS.syncfs(false, function(err) {
                    Module.wsDataSyncing = false;
                    if (err) console.error("data: cannot save to the browser's storage: " + err);
                    done();
                });
            }
            write();
        },
        exitCode);
}

} // namespace ws
// clang-format on
