// The scene-loader kit: a load spread over frames behind its own screen, and refused requests.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/kits/sceneloader/SceneLoader.h"
#include "platform/object/World.h"
#include "support/TestRuntime.h"

namespace velmora {
namespace {

// Scene 0 holds the loader and scene 1 is built in twelve small steps, so tests can watch a load
// in progress.
class SceneLoaderTest : public test::RuntimeFixture {
 protected:
  void SetUp() override {
    test::RuntimeFixture::SetUp();
    SceneManager::ClearRegistry();
    SceneManager::Register(0, "Start", [this](SceneBuild& b) {
      SceneObject* o = b.scene().CreateObject("Loader");
      loader = o->AddBehaviour<SceneLoader>();
      // The order matches the build indices registered here, so LoadSceneAt(1) means "Big".
      loader->scenes = {"Start", "Big"};
      loader->tips = {"Tip one", "Tip two"};
      // The fixture's loader pointer has to stay valid after "Start" is replaced.
      DontDestroyOnLoad(o);
    });
    SceneManager::Register(1, "Big", [](SceneBuild& b) {
      for (int i = 0; i < 12; ++i)
        b.Step([i](Scene& s) { s.CreateObject("Piece" + std::to_string(i)); });
    });
    runtime->Boot(0);
    // With a larger time budget, steps this small could all finish in one frame and leave no
    // progress to observe.
    runtime->scenes().budgetSeconds = 0.0;  // one build step a frame
    Frames(1);
  }
  void TearDown() override {
    // The registered "Start" callback captures this fixture, so it must not outlive it.
    SceneManager::ClearRegistry();
    test::RuntimeFixture::TearDown();
  }
  int Active() { return runtime->scenes().GetActiveScene()->buildIndex(); }
  SceneLoader* loader = nullptr;
};

TEST_F(SceneLoaderTest, ALoadRunsOverFramesBehindTheScreenWhichOutlivesTheOldScene) {
  ASSERT_TRUE(loader->LoadSceneAt(1));
  SceneObject* screen = loader->screen();
  ASSERT_NE(screen, nullptr);
  EXPECT_NE(std::find(loader->tips.begin(), loader->tips.end(), loader->currentTip()), loader->tips.end());
  float last = -1.f;
  int frames = 0;
  // The frame limit turns a load that hangs into a failed check instead of an endless loop.
  while (Active() != 1 && frames < 100) {
    EXPECT_GE(loader->progress(), last);
    // The displayed bar may lag behind the real progress but must not run ahead of it.
    EXPECT_LE(loader->shownProgress(), loader->progress() + 1e-6f);
    last = loader->progress();
    Frames(1);
    ++frames;
  }
  EXPECT_EQ(Active(), 1);
  EXPECT_GE(frames, 10) << "the build was not spread over frames";
  EXPECT_EQ(loader->screen(), screen) << "the screen ends with the old scene";
  EXPECT_FALSE(loader->isLoading());
  // Up for a moment longer, then faded out and gone.
  EXPECT_TRUE(RunUntil([&] { return loader->screen() == nullptr; }, loader->minShowSeconds + loader->fadeSeconds + 0.5f));
}

TEST_F(SceneLoaderTest, UnknownScenesAndSecondRequestsAreRefused) {
  EXPECT_FALSE(loader->LoadScene("Nowhere"));
  EXPECT_FALSE(loader->LoadSceneAt(5));
  EXPECT_FALSE(loader->LoadSceneAt(-1));
  // One error for each refused request, and none of them may bring up the screen.
  EXPECT_EQ(log->ErrorCount(), 3);
  EXPECT_EQ(loader->screen(), nullptr);

  ASSERT_TRUE(loader->LoadScene("Big"));
  // Two frames leave the twelve-step build unfinished, so the valid name "Start" is refused only
  // because a load is running. That load must still complete.
  Frames(2);
  EXPECT_FALSE(loader->LoadScene("Start"));
  EXPECT_TRUE(log->Contains("another scene loads"));
  EXPECT_TRUE(RunUntil([&] { return Active() == 1; }, 3.f));
}

}  // namespace
}  // namespace velmora
