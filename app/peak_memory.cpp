#include "app/peak_memory.h"

#include <sys/resource.h>

namespace ws {

long peakMemoryKiB() {
    rusage use{};
    if (getrusage(RUSAGE_SELF, &use) != 0) return -1;
    return long(use.ru_maxrss); // kilobytes on Linux
}

} // namespace ws
