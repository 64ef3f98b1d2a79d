// Until the input system exists this is the seam: the events are accepted and dropped.
#include "engine/platform/input_feed.h"

namespace ws::input_feed {

void screenSize(int, int) {}
void key(std::string_view, bool) {}
void mouseButton(int, bool, float, float) {}
void mouseMove(float, float) {}
void mouseWheel(float, float) {}
void touch(TouchPhase, long long, float, float) {}
void controllerAxis(std::string_view, float) {}
void controllerButton(std::string_view, bool) {}
void focusLost() {}

} // namespace ws::input_feed
