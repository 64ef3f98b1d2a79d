/*
 * Looks for options that contradict each other, in a fixed order of tests where the first hit
 * supplies the message. It runs before main turns on headless for --scenario and --bench, so it
 * works out the effective mode itself from the raw options.
 */
#include "app/app_options.h"

namespace ws {

std::string optionConflict(const AppOptions& o, bool levelGiven, bool trainGiven, bool levelsGiven) {
    const bool runner = !o.scenario.empty() || !o.bench.empty();
    if (!o.scenario.empty() && !o.bench.empty()) return "--scenario and --bench cannot be combined";
    if (o.autoplay && runner) return "--autoplay cannot be combined with --scenario or --bench";
    // --headless alone also means the demo, so "--headless --level 3" passes while "--level 3" by
    // itself is refused.
    const bool autoplay = !runner && (o.autoplay || o.headless);
    if (!autoplay && (levelGiven || trainGiven || levelsGiven))
        return "--level, --train and --levels steer the autoplay: add --autoplay (window) or --headless";
    const bool headless = o.headless || runner;
    if (o.frameStats && runner)
        return "--frame-stats times the window or the autoplay: it cannot be combined with --scenario or "
               "--bench";
    if (!o.screenshot.empty() && headless)
        return "--screenshot needs the window: it cannot be combined with --headless, --scenario or --bench";
    // The default is -1, so 0 is a real request: the first driving frame.
    if (o.shotAt >= 0) {
        if (!autoplay || headless)
            return "--shot-at needs the autoplay in the window: --autoplay --screenshot FILE --shot-at SECONDS";
        if (o.screenshot.empty()) return "--shot-at needs --screenshot FILE to write the picture to";
        if (o.levels > 1)
            return "--shot-at takes its picture in the first level: it cannot be combined with --levels above "
                   "1";
    }
    return {};
}

} // namespace ws
