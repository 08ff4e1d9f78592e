#pragma once
// The benchmark process's own resident memory, from the kernel's status file (Linux).
#include <cstdlib>
#include <fstream>
#include <string>

namespace velmora::bench {

/// A "VmXXX:" line of /proc/self/status in MB, or 0 where there is none.
inline double StatusMb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t n = std::string(field).size();
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::atof(line.c_str() + n) / 1024.0;
  return 0.0;
}
/// The high-water mark of resident memory since the process started.
inline double PeakRssMb() { return StatusMb("VmHWM:"); }
inline double RssMb() { return StatusMb("VmRSS:"); }

}  // namespace velmora::bench
