#include <gtest/gtest.h>

#include "platform/scene/Resources.h"
#include "support/TestRuntime.h"

namespace velmora {
namespace {

struct Recorder : Behaviour {
  std::vector<std::string>* log = nullptr;
  std::string tagName;
  void Awake() override { log->push_back(tagName + ":awake"); }
  void OnEnable() override { log->push_back(tagName + ":enable"); }
  void Start() override { log->push_back(tagName + ":start"); }
  void Update() override { log->push_back(tagName + ":update"); }
  void OnDisable() override { log->push_back(tagName + ":disable"); }
  void OnDestroy() override { log->push_back(tagName + ":destroy"); }
};

class LifecycleTest : public test::RuntimeFixture {
 protected:
  std::vector<std::string> events;  // outlives the objects: teardown raises their hooks
};

TEST_F(LifecycleTest, TemplateCreationHooksRunBeforeAnyStart) {
  Resources::RegisterTemplate("Test/Pair", [&](SceneObject& root) {
    auto* a = root.AddBehaviour<Recorder>();
    a->log = &events;
    a->tagName = "a";
    auto* b = root.CreateChild("child")->AddBehaviour<Recorder>();
    b->log = &events;
    b->tagName = "b";
  });
  auto t = Resources::LoadTemplate("Test/Pair");
  ASSERT_TRUE(t);
  t->Instantiate();
  EXPECT_EQ(events, (std::vector<std::string>{"a:awake", "a:enable", "b:awake", "b:enable"}));
  Frames(1);
  EXPECT_EQ(events, (std::vector<std::string>{"a:awake", "a:enable", "b:awake", "b:enable", "a:start",
                                              "b:start", "a:update", "b:update"}));
}

}  // namespace
}  // namespace velmora
