// Unloading a scene runs its objects' deactivation and destruction hooks; game code in those
// hooks may create, load or unload scenes. The scene list must stay sound through all of it,
// every hook must run exactly once, and at teardown persistent objects end before the
// runtime's systems they may still use.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/SceneManager.h"
#include "support/TestRuntime.h"

namespace velmora {
namespace {

// Runs its action from the hook it is given and counts its hooks.
struct HookAction : Behaviour {
  enum class When { Disable, Destroy };
  When when = When::Disable;
  std::function<void()> action;
  int* disables = nullptr;
  int* destroys = nullptr;
  void OnDisable() override {
    ++*disables;
    if (when == When::Disable && action) action();
  }
  void OnDestroy() override {
    ++*destroys;
    if (when == When::Destroy && action) action();
  }
};

struct UnloadCase {
  std::string name;
  HookAction::When when;
  // What the hook does, given the world, the runtime's scene manager and the scene it is in.
  std::function<void(World&, SceneManager&, Scene*)> action;
};

class SceneUnloadTest : public test::RuntimeFixture, public ::testing::WithParamInterface<UnloadCase> {
 protected:
  void SetUp() override {
    RuntimeFixture::SetUp();
    SceneManager::Register(0, "Boot", [this](SceneBuild& b) {
      // Several hooked objects, so hooks keep running after the list has changed.
      for (int i = 0; i < 3; ++i) {
        auto* h = b.scene().CreateObject("hooked" + std::to_string(i))->AddBehaviour<HookAction>();
        h->when = GetParam().when;
        h->disables = &disables;
        h->destroys = &destroys;
        Scene* own = &b.scene();
        h->action = [this, own] { GetParam().action(world(), runtime->scenes(), own); };
      }
    });
    SceneManager::Register(1, "Next", [](SceneBuild& b) { b.scene().CreateObject("next"); });
    SceneManager::Register(2, "Other", [](SceneBuild& b) { b.scene().CreateObject("other"); });
  }
  void TearDown() override {
    RuntimeFixture::TearDown();
    SceneManager::ClearRegistry();
  }
  int disables = 0, destroys = 0;
};

TEST_P(SceneUnloadTest, HooksThatChangeTheSceneListDuringAnUnload) {
  runtime->Boot(0);
  // A second old scene beside the boot scene, ended by the same activation.
  world().CreateScene("Extra", 5)->CreateObject("extra");
  runtime->scenes().LoadScene(1);
  Frames(3);
  EXPECT_EQ(disables, 3);
  EXPECT_EQ(destroys, 3);
  EXPECT_EQ(world().Find("hooked0"), nullptr);
  ASSERT_NE(world().activeScene(), nullptr);
  // Whatever the hooks did, the scene list holds only live, distinct scenes.
  for (auto& s : world().scenes()) {
    ASSERT_NE(s, nullptr);
    EXPECT_NE(s->name(), "Boot");
  }
  Frames(30);  // and any load a hook started finishes
  EXPECT_FALSE(runtime->scenes().isLoading());
  EXPECT_EQ(log->ErrorCount(), 0);
}

std::vector<UnloadCase> UnloadCases() {
  using W = HookAction::When;
  auto createMany = [](World& w, SceneManager&, Scene*) {
    for (int i = 0; i < 16; ++i) w.CreateScene("made" + std::to_string(i), 10 + i);
  };
  auto load = [](World&, SceneManager& m, Scene*) { m.LoadScene(2); };
  auto unloadOwn = [](World& w, SceneManager&, Scene* own) { w.UnloadScene(own); };
  auto unloadOthers = [](World& w, SceneManager&, Scene* own) {
    for (size_t i = 0; i < w.scenes().size(); ++i)
      if (Scene* s = w.scenes()[i].get(); s != own && s->name() == "Extra") w.UnloadScene(s);
  };
  auto createObject = [](World& w, SceneManager&, Scene*) { w.CreateObject("made in a hook"); };
  return {
      {"DisableCreatesScenes", W::Disable, createMany},
      {"DestroyCreatesScenes", W::Destroy, createMany},
      {"DisableLoadsAScene", W::Disable, load},
      {"DestroyLoadsAScene", W::Destroy, load},
      {"DisableUnloadsItsOwnScene", W::Disable, unloadOwn},
      {"DestroyUnloadsItsOwnScene", W::Destroy, unloadOwn},
      {"DisableUnloadsAnotherOldScene", W::Disable, unloadOthers},
      {"DestroyCreatesAnObject", W::Destroy, createObject},
  };
}

INSTANTIATE_TEST_SUITE_P(Hooks, SceneUnloadTest, ::testing::ValuesIn(UnloadCases()),
                         [](const auto& info) { return info.param.name; });

// A scene builder that asks for another scene part-way keeps using its own build until it
// returns; the other scene then replaces it, whichever way it was asked for.
class BuilderLoadTest : public test::RuntimeFixture {
 protected:
  void TearDown() override {
    RuntimeFixture::TearDown();
    SceneManager::ClearRegistry();
  }
};

TEST_F(BuilderLoadTest, ABuilderThatLoadsAnotherSceneFinishesItsOwnStepFirst) {
  enum class How { Load, Async, Immediate };
  for (How how : {How::Load, How::Async, How::Immediate}) {
    SCOPED_TRACE(int(how));
    std::shared_ptr<AsyncOperation> asked;
    SceneManager::Register(0, "Boot", [](SceneBuild& b) { b.scene().CreateObject("boot"); });
    SceneManager::Register(1, "Redirect", [&, how](SceneBuild& b) {
      b.scene().CreateObject("first");
      SceneManager& m = runtime->scenes();
      if (how == How::Load) m.LoadScene(2);
      if (how == How::Async) asked = m.LoadSceneAsync(2);
      if (how == How::Immediate) m.LoadSceneImmediate(2);
      // Still its own build and scene here.
      b.scene().CreateObject("second");
      b.Step([](Scene& s) { s.CreateObject("later"); });
    });
    SceneManager::Register(2, "Other", [](SceneBuild& b) { b.scene().CreateObject("other"); });
    runtime->Boot(0);
    runtime->scenes().LoadScene(1);
    Frames(5);
    ASSERT_NE(world().activeScene(), nullptr);
    EXPECT_EQ(world().activeScene()->name(), "Other");
    EXPECT_NE(world().Find("other"), nullptr);
    EXPECT_EQ(world().Find("first"), nullptr);
    EXPECT_EQ(world().Find("later"), nullptr);
    EXPECT_EQ(world().scenes().size(), 1u);
    if (asked) {
      EXPECT_TRUE(asked->isDone);
    }
    EXPECT_EQ(log->ErrorCount(), 0);
    SceneManager::ClearRegistry();
  }
}

// A system whose teardown is written down, and a persistent behaviour that uses it when it ends.
struct JournalSystem : RuntimeSystem {
  explicit JournalSystem(std::vector<std::string>* j) : journal(j) {}
  ~JournalSystem() override { journal->push_back("system gone"); }
  void Use(const char* who) { journal->push_back(who); }
  std::vector<std::string>* journal;
};

struct UsesSystem : Behaviour {
  std::string id;
  JournalSystem* Sys() { return Runtime::Current() ? Runtime::Current()->GetSystem<JournalSystem>() : nullptr; }
  void OnDisable() override {
    if (auto* s = Sys()) s->Use((id + " disable").c_str());
  }
  void OnDestroy() override {
    if (auto* s = Sys()) s->Use((id + " destroy").c_str());
  }
};

class TeardownTest : public test::RuntimeFixture {};

TEST_F(TeardownTest, PersistentObjectsEndBeforeTheSystems) {
  std::vector<std::string> journal;
  runtime->AddSystem(std::make_unique<JournalSystem>(&journal));
  world().CreateScene("Level", 1);
  world().CreateObject("level")->AddBehaviour<UsesSystem>()->id = "level";
  SceneObject* keeper = world().CreateObject("keeper");
  keeper->AddBehaviour<UsesSystem>()->id = "persistent";
  DontDestroyOnLoad(keeper);
  Frames(2);
  runtime.reset();
  EXPECT_EQ(journal, (std::vector<std::string>{"level disable", "level destroy", "persistent disable",
                                               "persistent destroy", "system gone"}));
}

}  // namespace
}  // namespace velmora
