#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "platform/scene/DataAsset.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneManager.h"
#include "support/TestRuntime.h"

namespace velmora {
namespace {

struct Counter : Behaviour {
  int value = 1;
  int starts = 0;
  int valueInAwake = -1;
  bool sawWheelInAwake = false;
  void Awake() override {
    valueInAwake = value;
    sawWheelInAwake = sceneObject()->Find("wheel") != nullptr;
  }
  void Start() override { ++starts; }
};

class SceneTest : public test::RuntimeFixture {
 protected:
  void SetUp() override {
    RuntimeFixture::SetUp();
    SceneManager::Register(0, "Boot", [](SceneBuild& b) { b.scene().CreateObject("boot"); });
    // Ten steps of about 3 ms each: more than one frame's budget.
    SceneManager::Register(1, "Slow", [](SceneBuild& b) {
      for (int i = 0; i < 10; ++i)
        b.Step([i](Scene& s) {
          const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(3);
          while (std::chrono::steady_clock::now() < until) {
          }
          s.CreateObject("slow" + std::to_string(i))->AddBehaviour<Counter>();
        });
    });
  }
  void TearDown() override {
    RuntimeFixture::TearDown();
    SceneManager::ClearRegistry();
    Resources::ResetAll();
  }
};

TEST_F(SceneTest, AsyncLoadReportsProgressAndSwapsAtTheEndOfAFrame) {
  runtime->Boot(0);
  ASSERT_NE(world().Find("boot"), nullptr);
  SceneObject* keeper = CreateObject("keeper");
  DontDestroyOnLoad(keeper);
  Ref<SceneObject> keep(keeper);
  Ref<SceneObject> boot(world().Find("boot"));

  auto op = runtime->scenes().LoadSceneAsync(1);
  std::vector<float> seen;
  while (!op->isDone && seen.size() < 100) {
    Frames(1);
    seen.push_back(op->progress);
    if (!op->isDone) {
      EXPECT_TRUE(boot);  // the old scene lives until the new one is ready
      EXPECT_EQ(world().Find("slow0"), nullptr);  // nothing of a loading scene is findable
    }
  }
  ASSERT_TRUE(op->isDone);
  EXPECT_GT(seen.size(), 2u);  // spread over several frames by the budget
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_FLOAT_EQ(seen.back(), 1.f);
  EXPECT_FALSE(boot);
  EXPECT_TRUE(keep);
  EXPECT_EQ(runtime->scenes().GetActiveScene()->name(), "Slow");
  EXPECT_NE(world().Find("slow9"), nullptr);
  EXPECT_FLOAT_EQ(Time::timeSinceLevelLoad(), 0.f);  // counts from the new scene's activation
  EXPECT_GT(Time::time(), 0.f);
  Frames(1);
  EXPECT_EQ(world().Find("slow9")->GetBehaviour<Counter>()->starts, 1);
}

TEST_F(SceneTest, SceneActivationCanBeHeldBack) {
  runtime->Boot(0);
  auto op = runtime->scenes().LoadSceneAsync(1);
  op->allowSceneActivation = false;
  Frames(30);
  EXPECT_FLOAT_EQ(op->progress, 1.f);
  EXPECT_FALSE(op->isDone);
  EXPECT_EQ(runtime->scenes().GetActiveScene()->name(), "Boot");
  op->allowSceneActivation = true;
  Frames(1);
  EXPECT_TRUE(op->isDone);
  EXPECT_EQ(runtime->scenes().GetActiveScene()->name(), "Slow");
}

// A step that splits its own work (the city: layout, then set-up and chunks) runs the pieces
// before the steps queued after it; the activation waits for a frame with no steps.
TEST_F(SceneTest, StepsQueuedNextRunBeforeLaterStepsAndActivationGetsItsOwnFrame) {
  std::vector<std::string> order;
  SceneManager::Register(2, "Split", [&order](SceneBuild& b) {
    SceneBuild* build = &b;
    b.Step([&order, build](Scene&) {
      order.push_back("first");
      build->StepNext([&order](Scene&) { order.push_back("piece 1"); });
      build->StepNext([&order, build](Scene&) {
        order.push_back("piece 2");
        build->StepNext([&order](Scene&) { order.push_back("piece 2a"); });
      });
    });
    b.Step([&order](Scene&) { order.push_back("last"); });
  });
  runtime->Boot(0);
  runtime->scenes().budgetSeconds = 10.0;  // every step in one frame
  auto op = runtime->scenes().LoadSceneAsync(2);
  Frames(1);
  EXPECT_EQ(order, (std::vector<std::string>{"first", "piece 1", "piece 2", "piece 2a", "last"}));
  EXPECT_FALSE(op->isDone);
  EXPECT_FLOAT_EQ(op->progress, 1.f);
  Frames(1);
  EXPECT_TRUE(op->isDone);
  EXPECT_EQ(runtime->scenes().GetActiveScene()->name(), "Split");
}

// Behind a loading screen: the old scene's objects end first, in a frame of their own after
// the asking one (it stays the active scene, empty), then the new one is built, then
// activated: the two are never held at once.
TEST_F(SceneTest, AReplacingLoadEndsTheOldScenesObjectsBeforeTheNewOneIsBuilt) {
  runtime->Boot(0);
  SceneObject* keeper = CreateObject("keeper");
  DontDestroyOnLoad(keeper);
  Ref<SceneObject> keep(keeper);
  Ref<SceneObject> boot(world().Find("boot"));
  runtime->scenes().budgetSeconds = 10.0;  // every step in one frame
  auto op = runtime->scenes().LoadSceneAsyncReplacing("Slow");
  Frames(1);  // the asking frame: nothing ends or is built yet
  EXPECT_TRUE(boot);
  EXPECT_LT(op->progress, 1.f);
  Frames(1);  // the old scene's objects end
  EXPECT_FALSE(boot);
  EXPECT_TRUE(keep);
  EXPECT_LT(op->progress, 1.f);  // nothing of the new scene built yet
  EXPECT_FALSE(op->isDone);
  ASSERT_NE(runtime->scenes().GetActiveScene(), nullptr);
  EXPECT_EQ(runtime->scenes().GetActiveScene()->name(), "Boot");
  EXPECT_EQ(runtime->scenes().GetActiveScene()->rootCount(), 0u);
  Frames(1);  // built
  EXPECT_FLOAT_EQ(op->progress, 1.f);
  EXPECT_FALSE(op->isDone);
  Frames(1);  // activation
  EXPECT_TRUE(op->isDone);
  EXPECT_EQ(runtime->scenes().GetActiveScene()->name(), "Slow");
  EXPECT_EQ(world().scenes().size(), 1u);  // the emptied scene is gone
  Frames(1);
  EXPECT_EQ(world().Find("slow9")->GetBehaviour<Counter>()->starts, 1);
}

TEST_F(SceneTest, UnknownSceneIsLoggedAndIgnored) {
  runtime->Boot(0);
  auto op = runtime->scenes().LoadSceneAsync(42);
  EXPECT_TRUE(op->isDone);
  EXPECT_TRUE(log->Contains("build index 42"));
  Frames(2);
  EXPECT_EQ(runtime->scenes().GetActiveScene()->name(), "Boot");
}

TEST_F(SceneTest, ASceneIdTakenByAnotherSceneIsRefused) {
  struct Case {
    int index;
    const char* name;
    bool accepted;
  };
  const Case cases[] = {
      {0, "Other", false},  // index 0 is "Boot"
      {5, "Boot", false},   // "Boot" is index 0
      {0, "Boot", true},    // the same scene again takes the new builder
      {6, "Six", true},
  };
  for (const Case& c : cases) {
    const bool accepted = SceneManager::Register(
        c.index, c.name, [](SceneBuild& b) { b.scene().CreateObject("replacement"); });
    EXPECT_EQ(accepted, c.accepted) << c.index << " " << c.name;
  }
  EXPECT_EQ(log->ErrorCount(), 2);
  EXPECT_TRUE(log->Contains("build index 0 is already the scene 'Boot'; refused 'Other'"));
  EXPECT_TRUE(log->Contains("the name 'Boot' is already build index 0"));
  EXPECT_EQ(SceneManager::NameOf(0), "Boot");
  EXPECT_EQ(SceneManager::IndexOf("Boot"), 0);
  EXPECT_EQ(SceneManager::NameOf(5), "");
  EXPECT_EQ(SceneManager::IndexOf("Other"), -1);
  runtime->Boot(0);
  EXPECT_TRUE(world().Find("replacement"));
}

TEST_F(SceneTest, TemplatesAreSharedAndCarryModifications) {
  int builds = 0;
  Resources::RegisterTemplate("Prefabs/Thing", [&](SceneObject& root) {
    ++builds;
    root.AddBehaviour<Counter>();
    root.CreateChild("wheel")->SetLocalPosition({0, 1, 0});
  });
  auto t1 = Resources::LoadTemplate("Prefabs/Thing");
  auto t2 = Resources::LoadTemplate("Prefabs/Thing");
  ASSERT_TRUE(t1);
  EXPECT_EQ(t1, t2);

  SceneObject* a = t1->Instantiate({5, 0, 0}, math::Euler(0, 90, 0));
  EXPECT_EQ(a->name, "Thing");
  EXPECT_EQ(a->GetBehaviour<Counter>()->value, 1);
  EXPECT_NEAR(glm::distance(a->Find("wheel")->position(), Vec3(5, 1, 0)), 0.f, 1e-5f);

  t2->Modify<Counter>([](Counter& c) { c.value = 7; });
  SceneObject* parent = CreateObject("parent");
  parent->SetPosition({0, 10, 0});
  SceneObject* b = t1->Instantiate(parent);
  EXPECT_EQ(b->parent(), parent);
  EXPECT_EQ(b->GetBehaviour<Counter>()->value, 7);
  // Creation hooks ran after the whole hierarchy and the modification were in place.
  EXPECT_EQ(b->GetBehaviour<Counter>()->valueInAwake, 7);
  EXPECT_TRUE(b->GetBehaviour<Counter>()->sawWheelInAwake);
  EXPECT_EQ(a->GetBehaviour<Counter>()->value, 1);  // earlier instances keep theirs
  EXPECT_NEAR(glm::distance(b->position(), Vec3(0, 10, 0)), 0.f, 1e-5f);
  EXPECT_EQ(builds, 2);

  EXPECT_EQ(Resources::LoadTemplate("Prefabs/Missing"), nullptr);
  EXPECT_TRUE(log->Contains("Prefabs/Missing"));
}

struct RideRecord {
  int fare = 10;
  float range = 2.5f;
  std::string label = "none";
  std::vector<int> stops;
  VELMORA_RECORD(RideRecord, fare, range, label, stops)
};

TEST_F(SceneTest, DataAssetsKeepDefaultsReportUnknownKeysAndAreShared) {
  Resources::SetJson("Prefabs/Ride", nlohmann::json{{"fare", 25}, {"bogus", true}, {"stops", {1, 2}}});
  auto a = Resources::Load<RideRecord>("Prefabs/Ride");
  ASSERT_TRUE(a);
  // A typo must not fall back to the default silently.
  EXPECT_EQ(log->ErrorCount(), 1);
  EXPECT_TRUE(log->Contains("'Prefabs/Ride': unknown key 'bogus'"));
  EXPECT_EQ(a->fare, 25);
  EXPECT_FLOAT_EQ(a->range, 2.5f);
  EXPECT_EQ(a->label, "none");
  EXPECT_EQ(a->stops, (std::vector<int>{1, 2}));
  auto b = Resources::Load<RideRecord>("Prefabs/Ride");
  EXPECT_EQ(a.get(), b.get());
  a->fare = 99;  // every holder sees the one instance
  EXPECT_EQ(b->fare, 99);
}

TEST_F(SceneTest, BadValuesKeepTheirDefaultsAndTheRestOfTheAssetLoads) {
  struct Case {
    const char* path;
    nlohmann::json json;
    const char* logged;
  };
  // Each asset also carries a good label, which must arrive whatever happens to the bad key.
  const Case cases[] = {
      {"Bad/WrongType", {{"fare", "lots"}}, "key 'fare' holds \"lots\""},
      {"Bad/Fraction", {{"fare", 12.75}}, "key 'fare' holds 12.75"},
      {"Bad/Overflow", {{"fare", 1e10}}, "key 'fare'"},
      {"Bad/BoolForInt", {{"fare", true}}, "key 'fare' holds true"},
      {"Bad/FloatRange", {{"range", 1e39}}, "key 'range'"},
      // No default element to compare with: the read itself shows 2.5 became 2.
      {"Bad/Element", {{"stops", {1, 2.5}}}, "key 'stops[1]' did not keep its value"},
      {"Bad/ElementRange", {{"stops", {1, 1e10}}}, "key 'stops[1]'"},
  };
  const RideRecord defaults;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    nlohmann::json j = c.json;
    j["label"] = "kept";
    Resources::SetJson(c.path, j);
    auto r = Resources::Load<RideRecord>(c.path);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->label, "kept");
    EXPECT_EQ(r->fare, defaults.fare);
    EXPECT_FLOAT_EQ(r->range, defaults.range);
    EXPECT_EQ(r->stops, defaults.stops);
    EXPECT_TRUE(log->Contains(std::string("'") + c.path + "': " + c.logged));
    EXPECT_TRUE(log->Contains(std::string("'") + c.path +
                              "' is malformed; these keys keep their defaults: " +
                              c.json.begin().key()));
  }
}

TEST_F(SceneTest, MalformedOrMissingDataAssetsReadAbsentWithAnErrorLog) {
  Resources::SetJson("Bad/NotObject", nlohmann::json::array({1, 2}));
  EXPECT_EQ(Resources::Load<RideRecord>("Bad/NotObject"), nullptr);
  EXPECT_TRUE(log->Contains("'Bad/NotObject' is malformed: it holds array, not an object"));
  EXPECT_EQ(Resources::Load<RideRecord>("Bad/DoesNotExist"), nullptr);
  EXPECT_TRUE(log->Contains("no data asset at 'Bad/DoesNotExist'"));
  EXPECT_EQ(Resources::Load<RideRecord>("../etc/passwd"), nullptr);
}

TEST_F(SceneTest, DataAssetFilesAreReadFromTheResourceFolder) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.path() + "/Prefabs");
  std::ofstream(dir.path() + "/Prefabs/FromFile.json") << R"({"fare": 3, "label": "file"})";
  std::ofstream(dir.path() + "/Prefabs/Broken.json") << R"({"fare": )";
  Resources::SetRoot(dir.path());
  auto r = Resources::Load<RideRecord>("Prefabs/FromFile");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->fare, 3);
  EXPECT_EQ(r->label, "file");
  EXPECT_EQ(Resources::Load<RideRecord>("Prefabs/Broken"), nullptr);
  EXPECT_TRUE(log->Contains("not valid JSON"));
}

}  // namespace
}  // namespace velmora
