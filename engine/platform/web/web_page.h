#pragma once
// What the browser build asks of its page (cmake/web/index.html) and of the browser's storage.
#include <filesystem>
#include <string>

namespace ws {

namespace web_page {
int canvasWidth(); // CSS pixels the page gives the canvas at start-up
int canvasHeight();
bool hidden();               // the tab is in the background
void setPaused(bool paused); // shows or hides the page's "paused" note
void ended(int exitCode);    // the game has stopped: the page says so (tests read it)
// With ?shot=1 in the page's URL: the canvas as drawn now, as a PNG posted to /screenshot on the
// page's own server (the browser tests take their picture so).
void captureIfAsked();
} // namespace web_page

// The player's data folder on IndexedDB (IDBFS): loaded once before the game starts, written back
// after a frame in which anything in it changed (a store save, a cache file), so progress
// survives a reload and a closed tab. The page's file system tells of every change under the
// folder (a write, a new, renamed or removed file or directory, a truncation, a mode or time
// change) by setting a flag; a frame with nothing changed costs a look at that flag.
class DataFolderWatch {
public:
    explicit DataFolderWatch(std::filesystem::path folder) : folder_(std::move(folder)) {}
    void mountAndLoad();
    bool loaded() const;
    void syncIfChanged();
    void syncNow();
    // A last write-back; then "whistlestop: exit N" is printed and the page told.
    void syncThenEnd(int exitCode);
    int writeBacks() const { return writeBacks_; }

private:
    std::filesystem::path folder_;
    int changed_ = 0; // set to 1 from JavaScript when something under folder_ changes
    int writeBacks_ = 0;
};

} // namespace ws
