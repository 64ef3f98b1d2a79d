// The window's events into the input system's queue.
#include "engine/platform/input_feed.h"

#include "engine/input/input.h"

namespace ws::input_feed {

void screenSize(int width, int height) { Input::setScreenSize(width, height); }
void key(std::string_view name, bool down) { Input::injectKey(name, down); }
void mouseButton(int button, bool down, float x, float y) { Input::injectMouseButton(button, down, {x, y}); }
void mouseMove(float x, float y) { Input::injectMouseMove({x, y}); }
void mouseWheel(float dx, float dy) { Input::injectMouseWheel({dx, dy}); }

void touch(TouchPhase phase, long long fingerId, float x, float y) {
    // SDL's finger ids are 64-bit; the game's are small ints. The mouse standing in for a finger
    // (touchId -1 on phone profiles) is finger 0, as the first finger on a phone is.
    int id = int(fingerId & 0x7fffffff);
    ws::TouchPhase p = phase == TouchPhase::Began   ? ws::TouchPhase::Began
                       : phase == TouchPhase::Moved ? ws::TouchPhase::Moved
                                                    : ws::TouchPhase::Ended;
    Input::injectTouch(id, p, {x, y});
}

void controllerAxis(std::string_view name, float value) { Input::injectControllerAxis(name, value); }
void controllerButton(std::string_view name, bool down) { Input::injectControllerButton(name, down); }
void focusLost() { Input::releaseAll(); }

} // namespace ws::input_feed
