#pragma once
// The autoplay demo's player, shared by the headless loop and the window: it looks at the screen
// after each frame and presses what a player would. Whoever owns the frame loop calls begin()
// once, step() after every Engine::frame, and finish() at the end.
#include "app/app_options.h"

#include <memory>
#include <string>

namespace ws {

class Autoplay {
public:
    enum class Step {
        Continue, // the plan goes on
        Ended,    // the plan is over (levels played, --frames reached, or the picture is due)
        Failed,   // the plan cannot go on; the reason is printed
    };

    Autoplay(Engine& engine, const AppOptions& opts);
    ~Autoplay();
    Autoplay(const Autoplay&) = delete;
    Autoplay& operator=(const Autoplay&) = delete;

    // 0 when the plan can start, else the exit code (a bad option is 2).
    int begin();
    // After each frame: acts on the active scene.
    Step step();
    // The frame loop stopped before the plan ended (window closed, boot scene missing).
    void interrupted(const std::string& why);
    // Prints the summary and the peak memory; returns the exit code: 0 only when every level
    // played was completed, nothing went wrong, and a picture that was asked for was taken.
    int finish();

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace ws
