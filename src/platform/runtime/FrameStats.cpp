/*
 * Keeps recent frame times in a fixed ring and works out the mean and percentiles from its filled
 * part on demand.
 */
#include "platform/runtime/FrameStats.h"

#include <algorithm>
#include <cmath>

namespace velmora {

FrameStats::FrameStats(size_t window) : times_(std::max<size_t>(window, 1), 0.0) {}

void FrameStats::Add(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0.0) return;
  times_[next_] = seconds;
  next_ = (next_ + 1) % times_.size();
  filled_ = std::min(filled_ + 1, times_.size());
  last_ = seconds;
}

void FrameStats::Clear() {
  next_ = filled_ = 0;
  last_ = 0.0;
}

double FrameStats::mean() const {
  if (filled_ == 0) return 0.0;
  double sum = 0.0;
  // Until the ring wraps, the filled slots are the first filled_ ones; after that, all of them
  // count.
  for (size_t i = 0; i < filled_; ++i) sum += times_[i];
  return sum / double(filled_);
}

double FrameStats::Percentile(double fraction) const {
  if (filled_ == 0) return 0.0;
  std::vector<double> sorted(times_.begin(), times_.begin() + std::ptrdiff_t(filled_));
  const double rank = std::ceil(std::clamp(fraction, 0.0, 1.0) * double(filled_));
  // Ten frames at 0.99 give rank ceil(9.9) = 10, so index 9; the minimum rank of 1 keeps fraction
  // 0 at index 0.
  const size_t k = size_t(std::max(rank, 1.0)) - 1;
  std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(k), sorted.end());
  return sorted[k];
}

}  // namespace velmora
