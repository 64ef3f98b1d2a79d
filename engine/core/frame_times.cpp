/*
 * Picks nearest-rank percentiles from a sorted copy, so the kept times stay in arrival order.
 */
#include "engine/core/frame_times.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace ws {

double FrameTimes::percentile(double p) const {
    if (ms_.empty()) return 0;
    std::vector<double> sorted(ms_);
    std::sort(sorted.begin(), sorted.end());
    // With 10 frames, p95 gives ceil(9.5) = 10, index 9; p 0 gives rank 0, index 0.
    const double rank = std::ceil(std::clamp(p, 0.0, 100.0) / 100.0 * double(sorted.size()));
    const size_t i = rank < 1 ? 0 : std::min(sorted.size(), size_t(rank)) - 1;
    return sorted[i];
}

std::string FrameTimes::summary() const {
    return fmt::format("frame-stats: frames {} median {:.2f} ms p95 {:.2f} ms p99 {:.2f} ms", ms_.size(),
                       percentile(50), percentile(95), percentile(99));
}

} // namespace ws
