#pragma once
// Frame times of the recent past: the mean and the 99th percentile of a sliding window, so a
// stutter every second or two shows even when the mean looks fine.
#include <cstddef>
#include <vector>

namespace velmora {

class FrameStats {
 public:
  /// Keeps the last `window` frame times.
  explicit FrameStats(size_t window = 600);

  void Add(double seconds);
  size_t count() const { return filled_; }
  void Clear();

  /// Seconds; 0 with no frames.
  double mean() const;
  /// The time that 99 % of the kept frames stayed within (nearest rank).
  double percentile99() const { return Percentile(0.99); }
  double Percentile(double fraction) const;
  double last() const { return last_; }

 private:
  std::vector<double> times_;
  size_t next_ = 0;
  size_t filled_ = 0;
  double last_ = 0.0;
};

}  // namespace velmora
