#pragma once
// The frame times of a run and their summary, printed at exit by `--frame-stats`:
//   frame-stats: frames N median X ms p95 Y ms p99 Z ms
// Percentiles are nearest-rank over every frame kept (the p-th percentile is the smallest time
// that at least p % of the frames do not exceed), so each figure is a frame that really happened.
#include <string>
#include <vector>

namespace ws {

class FrameTimes {
public:
    void add(double milliseconds) { ms_.push_back(milliseconds); }
    size_t count() const { return ms_.size(); }
    // 0 when no frame was kept.
    double percentile(double p) const;
    std::string summary() const;

private:
    std::vector<double> ms_;
};

} // namespace ws
