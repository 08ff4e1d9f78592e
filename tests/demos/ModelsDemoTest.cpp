// The models demo headless: every template of the four families stands in it, the keys step
// through them and wrap, and the people and lamps answer M and N.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "content/agents/Agents.h"
#include "content/models/HumanModel.h"
#include "content/models/VehicleLights.h"
#include "content/players/Players.h"
#include "demos/Demos.h"
#include "demos/ModelsDemo.h"
#include "platform/animation/Animator.h"
#include "platform/input/InputSimulator.h"
#include "platform/object/World.h"
#include "platform/render/Camera.h"
#include "platform/ui/Text.h"
#include "support/TestRuntime.h"

namespace velmora::test {
namespace {

// Boots the registered demo scene and plays it with simulated key taps, each followed by a few
// frames so the demo can react before it is checked. Both tests walk the demo's item list, reached
// through the pointer that SetUp stores. One follows focus, camera and label through the list; the
// other counts animator states and headlights over it.
class ModelsDemoTest : public RuntimeFixture {
 protected:
  void SetUp() override {
    RuntimeFixture::SetUp();
    sim = std::make_unique<InputSimulator>(*runtime);
    const int index = demos::RegisterDemos("models");
    ASSERT_GE(index, 0);
    runtime->Boot(index);
    Frames(30);
    demo = world().FindObjectOfType<demos::ModelsDemo>();
    ASSERT_NE(demo, nullptr);
  }
  void TearDown() override {
    // The simulator was built on the runtime, so it goes before the base fixture's teardown.
    sim.reset();
    RuntimeFixture::TearDown();
  }
  std::unique_ptr<InputSimulator> sim;
  demos::ModelsDemo* demo = nullptr;
};

TEST_F(ModelsDemoTest, ShowsEveryModelAndStepsRoundThemWithTheCameraOnEach) {
  const size_t all = size_t(content::kPlayerVehicleCount + content::kPlayerCharacterCount +
                            content::kPedestrianLookCount + content::kTrafficModelCount);
  ASSERT_EQ(demo->items.size(), all);
  std::set<SceneObject*> distinct;
  for (auto& item : demo->items) distinct.insert(item.object.Get());
  EXPECT_EQ(distinct.size(), all);
  SceneObject* cam = Camera::main()->sceneObject();
  // Steps count from 1 because focus starts at 0; the last one gives all % all = 0, which checks
  // the wrap to the right.
  for (size_t step = 1; step <= all; ++step) {
    sim->Tap(Key::RightArrow);
    Frames(2);
    EXPECT_EQ(demo->focus(), int(step % all));
    SceneObject* o = demo->items[size_t(demo->focus())].object.Get();
    const Vec3 toModel = math::Normalized(o->position() - cam->position());
    // For unit vectors a dot product above 0.9 allows about 26 degrees off the centre of view.
    EXPECT_GT(glm::dot(toModel, cam->forward()), 0.9f) << "the camera looks at " << demo->items[size_t(demo->focus())].name;
    EXPECT_NE(demo->label.Get()->text.find(demo->items[size_t(demo->focus())].name), std::string::npos);
  }
  sim->Tap(Key::LeftArrow);
  Frames(2);
  EXPECT_EQ(demo->focus(), int(all) - 1) << "left wraps back";
}

TEST_F(ModelsDemoTest, MMovesThePeopleAndNLightsTheCars) {
  // Only items with a HumanRig count, and each of those needs an Animator as well.
  auto peopleIn = [&](const char* state) {
    int n = 0;
    for (auto& item : demo->items)
      if (SceneObject* o = item.object.Get(); o && o->GetBehaviour<content::HumanRig>())
        n += o->GetBehaviour<Animator>()->IsInState(state) ? 1 : 0;
    return n;
  };
  const int people = content::kPlayerCharacterCount + content::kPedestrianLookCount;
  EXPECT_EQ(peopleIn("Walk"), people);
  // Walk is the state before the first tap, so the third tap closes the cycle.
  const char* next[] = {"Run", "Idle", "Walk"};
  for (const char* state : next) {
    sim->Tap(Key::M);
    Frames(3);
    EXPECT_EQ(peopleIn(state), people) << state;
  }
  int lit = 0;
  sim->Tap(Key::N);
  Frames(2);
  // Items without VehicleLights add nothing, so the total matches only if the single tap lit every
  // vehicle of both families.
  for (auto& item : demo->items)
    if (SceneObject* o = item.object.Get())
      if (auto* lights = o->GetBehaviour<content::VehicleLights>()) lit += lights->headlights() ? 1 : 0;
  EXPECT_EQ(lit, content::kPlayerVehicleCount + content::kTrafficModelCount);
}

}  // namespace
}  // namespace velmora::test
