#pragma once
// Hands a checked web address to whatever shows it: the opener program on the desktop
// (url_launch_posix.cpp), a new tab in the browser build (web/url_launch_web.cpp).
#include <string>

namespace ws {

// True when started; `pid` is the child process to collect later, or -1 when there is none.
bool launchUrlOpener(const std::string& program, const std::string& address, int& pid, std::string& error);

} // namespace ws
