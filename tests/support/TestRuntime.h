#pragma once
// A headless runtime for tests: temporary data folder, fixed frame time, seeded random source,
// log capture. Booting a registered scene is up to the test.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/object/Log.h"
#include "platform/runtime/Runtime.h"

namespace velmora::test {

/// A fresh temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

/// FNV-1a over raw bytes, from seed h (start with kFnvSeed): state hashes of determinism tests.
inline constexpr uint64_t kFnvSeed = 1469598103934665603ull;
inline uint64_t Fnv(uint64_t h, const void* data, size_t n) {
  auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

/// Runs a program (the built velmora) with these arguments and waits; its exit code, or -1
/// when it could not start or did not exit normally.
int RunProgram(const std::string& program, const std::vector<std::string>& args);

class RuntimeFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  /// A runtime for a test: scenes load one build step a frame.
  static std::unique_ptr<Runtime> MakeRuntime(const RuntimeOptions& o);

  /// Runs n frames of frameTime seconds each.
  void Frames(int n, float dt = -1.f);
  /// Runs frames until the predicate holds or maxSeconds of frame time passed; true if it held.
  template <class P>
  bool RunUntil(P pred, float maxSeconds = 10.f) {
    for (float t = 0.f; t <= maxSeconds; t += frameTime) {
      if (pred()) return true;
      Frames(1);
    }
    return pred();
  }

  /// Frames with a millisecond of wall-clock time each, for workers that run on the real clock
  /// (the ads SDK); true if the predicate held within `frames`.
  template <class P>
  bool RunUntilWallClock(P pred, int frames = 600) {
    for (int i = 0; i < frames; ++i) {
      if (pred()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      Frames(1);
    }
    return pred();
  }

  World& world() { return runtime->world(); }

  float frameTime = 1.f / 60.f;
  std::unique_ptr<TempDir> dataDir;
  std::unique_ptr<Runtime> runtime;
  std::unique_ptr<LogCapture> log;
};

}  // namespace velmora::test
