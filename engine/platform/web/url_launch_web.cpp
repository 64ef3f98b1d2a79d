#include "engine/platform/url_launch.h"

#include <emscripten.h>

// JavaScript inside EM_ASM is not C++: clang-format would split its operators (!== becomes != =).
// clang-format off
namespace ws {

// The address was checked (http or https only) before it came here; the new tab gets no handle
// back to the game's page.
bool launchUrlOpener(const std::string&, const std::string& address, int& pid, std::string& error) {
    pid = -1;
    const int ok = EM_ASM_INT({ return window.open(UTF8ToString($0), "_blank", "noopener,noreferrer") !== undefined ? 1 : 0; },
                              address.c_str());
    if (!ok) error = "the browser would not open a new tab";
    return ok != 0;
}

} // namespace ws
// clang-format on
