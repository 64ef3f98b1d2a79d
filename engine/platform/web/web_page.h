#pragma once
// What the browser build asks of its page (cmake/web/index.html) and of the browser's storage.
#include <filesystem>
#include <map>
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
// whenever a file in it has changed since the last write (a store save, a cache file), so progress
// survives a reload and a closed tab.
class DataFolderWatch {
public:
    explicit DataFolderWatch(std::filesystem::path folder) : folder_(std::move(folder)) {}
    void mountAndLoad();
    bool loaded() const;
    void syncIfChanged();
    void syncNow();
    // A last write-back; then "whistlestop: exit N" is printed and the page told.
    void syncThenEnd(int exitCode);

private:
    using Signature = std::map<std::string, std::pair<long long, long long>>; // name -> size, mtime
    Signature scan() const;
    std::filesystem::path folder_;
    Signature last_;
};

} // namespace ws
