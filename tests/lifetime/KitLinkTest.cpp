// The kits keep handles to the pieces they drive: a car to its chassis body, a character to
// its body and capsule, both to their camera. Destroying a piece, then running frames (one
// of them too short for a physics step, so only the every-frame hooks run) must neither touch
// freed memory nor crash; the kit goes idle instead.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "physics/PhysicsFixture.h"
#include "platform/kits/character/ThirdPersonCamera.h"
#include "platform/kits/character/ThirdPersonCharacter.h"
#include "platform/kits/vehicle/CarController.h"

namespace velmora::test {
namespace {

struct Rig {
  CarController* car = nullptr;
  ThirdPersonCharacter* player = nullptr;
  ThirdPersonCamera* camera = nullptr;
  SceneObject* cameraObject = nullptr;
};

struct KitCase {
  std::string name;
  // What to destroy once the rig has settled.
  std::function<Object*(Rig&)> victim;
};

class KitLinkTest : public PhysicsFixture, public ::testing::WithParamInterface<KitCase> {
 protected:
  void SetUp() override {
    PhysicsFixture::SetUp();
    Ground();
    SceneObject* c = world().CreateObject("Car");
    c->SetPosition(Vec3(5, 0.75f, 0));
    c->AddBehaviour<RigidBody>()->SetMass(1200.f);
    c->AddBehaviour<BoxCollider>()->SetSize(Vec3(1.8f, 0.6f, 4.2f));
    rig.car = c->AddBehaviour<CarController>();
    rig.car->externalController = true;
    rig.car->SetInput({1, 0, 0.5f, 0});

    SceneObject* p = world().CreateObject("Player");
    p->SetPosition(Vec3(-5, 1.f, 0));
    p->AddBehaviour<RigidBody>()->SetMass(70.f);
    auto* capsule = p->AddBehaviour<CapsuleCollider>();
    capsule->SetRadius(0.3f);
    capsule->SetHeight(1.8f);
    rig.player = p->AddBehaviour<ThirdPersonCharacter>();
    rig.player->axes = [](std::string_view name) { return name == "Vertical" ? 1.f : 0.f; };
    rig.cameraObject = world().CreateObject("Camera");
    rig.camera = rig.cameraObject->AddBehaviour<ThirdPersonCamera>();
    rig.camera->axes = [](std::string_view) { return 0.f; };
    rig.camera->SetTarget(p);
    rig.player->SetCamera(rig.camera, rig.cameraObject);
    Frames(20);
  }
  Rig rig;
};

TEST_P(KitLinkTest, DestroyPieceThenRunFrames) {
  const Ref<CarController> car(rig.car);
  const Ref<ThirdPersonCharacter> player(rig.player);
  Destroy(GetParam().victim(rig));
  Frames(1);
  Frames(1, 0.004f);  // no fixed step: only the every-frame hooks
  Frames(20);
  Frames(1, 0.004f);
  // What is left still reads sane (the handles say what is left).
  ASSERT_TRUE(car);
  Vec3 p;
  Quat q;
  car->GetWheelPose(0, p, q);
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(car->speed()));
  if (player) {
    EXPECT_TRUE(std::isfinite(player->sceneObject()->position().y));
  }
}

std::vector<KitCase> KitCases() {
  return {
      {"CarBody", [](Rig& r) -> Object* { return r.car->GetBehaviour<RigidBody>(); }},
      {"CarCollider", [](Rig& r) -> Object* { return r.car->GetBehaviour<BoxCollider>(); }},
      {"CharacterBody", [](Rig& r) -> Object* { return r.player->GetBehaviour<RigidBody>(); }},
      {"CharacterCapsule", [](Rig& r) -> Object* { return r.player->GetBehaviour<CapsuleCollider>(); }},
      {"CharacterCameraObject", [](Rig& r) -> Object* { return r.cameraObject; }},
      {"CameraTarget", [](Rig& r) -> Object* { return r.player->sceneObject(); }},
  };
}

INSTANTIATE_TEST_SUITE_P(Links, KitLinkTest, ::testing::ValuesIn(KitCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace velmora::test
