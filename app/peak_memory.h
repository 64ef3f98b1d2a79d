#pragma once
// The process's peak resident memory, as the demo and the benchmark workload report it.

namespace ws {

// Kibibytes; -1 when the system does not say.
long peakMemoryKiB();

} // namespace ws
