// Every --demo in the table: it registers under its own name and index, boots headless and
// runs frames without an error line, takes F1 screenshots, and --help lists it.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "demos/Demos.h"
#include "platform/app/Application.h"
#include "platform/input/InputSimulator.h"
#include "platform/object/Scene.h"
#include "platform/object/World.h"
#include "platform/scene/SceneManager.h"
#include "support/TestRuntime.h"

namespace velmora::test {
namespace {

TEST(DemoTableTest, NamesAndIndexesAreDistinctAndUnknownNamesAreRefused) {
  std::set<std::string> names;
  std::set<int> indexes;
  for (const demos::DemoInfo& demo : demos::AllDemos()) {
    EXPECT_TRUE(names.insert(demo.name).second) << "two demos named " << demo.name;
    const int index = demos::RegisterDemos(demo.name);
    EXPECT_GT(index, 0) << demo.name << " must not take the bootstrap scene's index";
    EXPECT_TRUE(indexes.insert(index).second) << demo.name << " shares index " << index;
    EXPECT_EQ(SceneManager::NameOf(index), std::string("Demo:") + demo.name);
    // The two spaces before and the one after make the match a whole entry: a name that only
    // begins a longer one does not count as listed.
    EXPECT_NE(demos::DemoHelp().find(std::string("  ") + demo.name + " "), std::string::npos)
        << "--help does not list " << demo.name;
  }
  // The lookup is exact: an empty name, a different case and a trailing space are each refused
  // with -1, the value the tests below rule out before they boot.
  for (const char* unknown : {"", "foo", "Render", "render "})
    EXPECT_EQ(demos::RegisterDemos(unknown), -1) << "'" << unknown << "'";
}

// Joins the booted runtime of RuntimeFixture with a demo name as parameter, so each demo gets a
// fresh runtime and its own pass or fail.
class EveryDemoTest : public RuntimeFixture, public ::testing::WithParamInterface<std::string> {};

TEST_P(EveryDemoTest, BootsAndRunsWithoutErrors) {
  const int index = demos::RegisterDemos(GetParam());
  ASSERT_GE(index, 0);
  runtime->Boot(index);
  Frames(120);
  ASSERT_NE(SceneManager::Current()->GetActiveScene(), nullptr);
  EXPECT_EQ(SceneManager::Current()->GetActiveScene()->name(), "Demo:" + GetParam());
  EXPECT_EQ(log->ErrorCount(), 0);
}

TEST_P(EveryDemoTest, F1SavesTheNextUnusedScreenshot) {
  std::vector<std::string> captured;
  // The handler stands in for the real capture but still writes a file, so the number is taken on
  // disk when the next key press picks one.
  Application::SetCaptureHandler([&](const std::string& p) {
    captured.push_back(p);
    std::ofstream(p) << "png";
    return true;
  });
  // With number 0 already on disk, the first F1 must choose 1 and the second 2; starting at 0
  // would overwrite the earlier picture.
  std::ofstream(dataDir->path() + "/Screenshots_0.png") << "from an earlier run";
  InputSimulator sim(*runtime);
  const int index = demos::RegisterDemos(GetParam());
  ASSERT_GE(index, 0);
  runtime->Boot(index);
  Frames(5);
  for (int i = 0; i < 2; ++i) {
    sim.Tap(Key::F1);
    Frames(2);
  }
  Application::SetCaptureHandler(nullptr);
  // Exactly two: a tap that captured on both of its frames would give four.
  ASSERT_EQ(captured.size(), 2u);
  EXPECT_EQ(captured[0], dataDir->path() + "/Screenshots_1.png");
  EXPECT_EQ(captured[1], dataDir->path() + "/Screenshots_2.png");
}

std::vector<std::string> DemoNames() {
  std::vector<std::string> names;
  for (const demos::DemoInfo& demo : demos::AllDemos()) names.emplace_back(demo.name);
  return names;
}

// The demo name becomes the test's suffix, so a name in the table has to be unique and made of
// letters, digits and underscores, or GoogleTest rejects it.
INSTANTIATE_TEST_SUITE_P(Table, EveryDemoTest, ::testing::ValuesIn(DemoNames()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace velmora::test
