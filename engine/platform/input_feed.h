#pragma once
// What the window shell hands to the input system, already free of SDL types. Positions are
// screen pixels with the origin at the bottom-left, as the game reads them.
#include <string_view>

namespace ws::input_feed {

enum class TouchPhase { Began, Moved, Ended };

void screenSize(int width, int height);
void key(std::string_view name, bool down);                // lower-case names: "space", "f9", "left", "w"
void mouseButton(int button, bool down, float x, float y); // 0 left, 1 right, 2 middle
void mouseMove(float x, float y);
void mouseWheel(float dx, float dy);
void touch(TouchPhase phase, long long fingerId, float x, float y);
void controllerAxis(std::string_view name, float value); // "leftx", "lefty", ... in -1..1
void controllerButton(std::string_view name, bool down); // "a", "b", "start", "dpup", ...
void focusLost(); // releases everything held, so no key sticks while the window is away

} // namespace ws::input_feed
