// The game started and ended at once, at several points of its start-up work (sounds are
// synthesised on worker threads): every run exits cleanly. Under the sanitizer build a worker
// that outlives what it uses at exit makes the run fail.
#include <gtest/gtest.h>

#include <string>

#include "support/TestRuntime.h"

namespace velmora::test {
namespace {

TEST(ExitTest, ShortHeadlessRunsExitCleanly) {
  for (const char* frames : {"1", "2", "20"}) {
    TempDir data;
    EXPECT_EQ(RunProgram(VELMORA_BINARY, {"--headless", "--frames", frames, "--data-dir", data.path()}), 0)
        << "--frames " << frames;
  }
}

}  // namespace
}  // namespace velmora::test
