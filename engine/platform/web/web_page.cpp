/*
 * Passes questions and notices between the C++ game and its page, and keeps a data folder in the
 * browser's storage. The work runs as inline JavaScript, and its progress is held in flags on
 * Module, since mounting, saving and posting a picture finish after the C++ call has returned.
 * mountAndLoad comes first, and loaded() is then polled until the saved files are in. From then on
 * wrapped file system calls set changed_, which syncIfChanged turns into a write-back.
 */
#include "engine/platform/web/web_page.h"

#include "engine/log/log.h"

#include <emscripten.h>

// JavaScript inside EM_ASM is not C++: clang-format would split its operators (!== becomes != =).
// clang-format off
namespace ws {

namespace web_page {

// A width of 0 or none counts as 1280, while a real but tiny one such as 100 is raised to 160.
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
    // Starts at -1, which matches neither 0 nor 1, so the first call reaches the page whichever
    // state it brings.
    static int shown = -1;
    if (shown == int(paused)) return;
    shown = int(paused);
    EM_ASM({ if (Module.onPaused) Module.onPaused($0 != 0); }, int(paused));
}
void ended(int exitCode) {
    EM_ASM({ if (Module.onGameEnded) Module.onGameEnded($0); }, exitCode);
}

// Call it while the drawn frame is still in the canvas: WebGL may clear the buffer once control
// returns to the browser. The pending flag holds back the end notice in syncThenEnd until the post
// has settled.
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

// The hooks keep the address of changed_, so this object must stay in place for as long as the
// page uses the file system.
void DataFolderWatch::mountAndLoad() {
    EM_ASM(
        {
            var dir = UTF8ToString($0);
            var flag = $1;
            Module.wsDataLoaded = false;
            Module.wsDataSyncing = false;
            Module.wsDataAgain = false;
            try { FS.mkdir(dir); } catch (e) {}
            FS.mount(IDBFS, {}, dir);
            // Every call of the file system that changes what IDBFS keeps (contents, entries,
            // modes, times) goes through one of these; each marks the folder changed when it
            // touches a path inside it. Wrapped only after the load, whose own writes need no
            // write-back.
            function inside(p) {
                // Calls pass a path, a node or an open stream; a stream leads to its path through
                // its node.
                if (p && typeof p === "object") p = p.node ? FS.getPath(p.node) : FS.getPath(p);
                return typeof p === "string" && (p === dir || p.startsWith(dir + "/"));
            }
            function watch(name, pick) {
                var real = FS[name];
                FS[name] = function() {
                    try {
                        return real.apply(this, arguments);
                    } finally {
                        if (pick(arguments)) HEAP32[flag >> 2] = 1;
                    }
                };
            }
            function first(a) { return inside(a[0]); }
            function firstOrSecond(a) { return inside(a[0]) || inside(a[1]); }
            FS.syncfs(true, function(err) {
                // A failed load is logged and the game still starts, with whatever the folder
                // holds.
                if (err) console.error("data: cannot read the saved data: " + err);
                ["write", "msync", "truncate", "mknod", "rmdir", "unlink", "chmod", "utime"].forEach(
                    function(name) { watch(name, first); });
                ["rename", "symlink"].forEach(function(name) { watch(name, firstOrSecond); });
                // Set last, so a caller that waits for loaded() makes no change before the hooks
                // are in.
                Module.wsDataLoaded = true;
            });
        },
        folder_.c_str(), &changed_);
}

bool DataFolderWatch::loaded() const {
    return EM_ASM_INT({ return Module.wsDataLoaded ? 1 : 0; }) != 0;
}

void DataFolderWatch::syncIfChanged() {
    if (!changed_) return;
    // Cleared before the save starts, so a later change raises it again for the next call.
    changed_ = 0;
    syncNow();
}

void DataFolderWatch::syncNow() {
    // Counts requests, not finished saves: three calls during one slow save add three but cause a
    // single further save.
    ++writeBacks_;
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
                // A queued repeat starts inside the callback that ends the save before it, so this
                // wait covers both.
                if (Module.wsDataSyncing) { setTimeout(write, 20); return; }
                Module.wsDataSyncing = true;
                FS.syncfs(false, function(err) {
                    Module.wsDataSyncing = false;
                    if (err) console.error("data: cannot save to the browser's storage: " + err);
                    // Reached after a failed save too, so the page still learns that the game
                    // ended.
                    done();
                });
            }
            write();
        },
        exitCode);
}

} // namespace ws
// clang-format on
