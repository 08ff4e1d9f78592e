/*
 * Drives a physics-based player and its orbit camera through simulated frames, then checks
 * positions, angles and flags against hand-computed values. Both behaviours read their input from
 * one shared axis map, so a test steers by writing a value, running frames and clearing it again.
 * The camera's yaw sets which way "Vertical" walks, and the camera in turn follows the player.
 * Frames are 0.02 s long, so 50 of them make one second.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "physics/PhysicsFixture.h"
#include "platform/kits/character/ThirdPersonCamera.h"
#include "platform/kits/character/ThirdPersonCharacter.h"

namespace velmora::test {
namespace {

class CharacterTest : public PhysicsFixture {
 protected:
  void SetUp() override {
    PhysicsFixture::SetUp();
    Ground();
    SceneObject* o = world().CreateObject("Player");
    o->SetPosition(Vec3(0, 1.f, 0));
    o->AddBehaviour<RigidBody>()->SetMass(70.f);
    auto* capsule = o->AddBehaviour<CapsuleCollider>();
    capsule->SetRadius(0.3f);
    capsule->SetHeight(1.8f);
    capsule->SetCenter(Vec3(0, -0.1f, 0));
    player = o->AddBehaviour<ThirdPersonCharacter>();
    // An axis that no test has set is inserted by operator[] as 0, so it reads as a centred stick.
    player->axes = [this](std::string_view name) { return axes[std::string(name)]; };
    SceneObject* camObj = world().CreateObject("Camera");
    camera = camObj->AddBehaviour<ThirdPersonCamera>();
    camera->axes = [this](std::string_view name) { return axes[std::string(name)]; };
    camera->SetTarget(o);
    player->SetCamera(camera, camObj);
    // Gives the body 0.6 s to settle; the walking and jumping tests start from a player at rest on
    // the ground.
    Frames(30);
  }
  Vec3 Pos() const { return player->sceneObject()->position(); }
  std::map<std::string, float> axes;
  ThirdPersonCharacter* player = nullptr;
  ThirdPersonCamera* camera = nullptr;
};

TEST_F(CharacterTest, WalksRelativeToItsCameraAndStops) {
  ASSERT_TRUE(player->isGrounded());
  struct Case {
    float yaw;
    Vec3 direction;
  } cases[] = {{0.f, {0, 0, 1}}, {90.f, {1, 0, 0}}};
  for (const Case& c : cases) {
    camera->yaw = c.yaw;
    axes["Vertical"] = 1.f;
    const Vec3 start = Pos();
    Frames(100);  // 2 s
    const Vec3 moved = Pos() - start;
    // The second case starts wherever the first one stopped, so distance is measured from a fresh
    // start. The 0.5 tolerance leaves room for getting up to speed.
    EXPECT_NEAR(glm::dot(moved, c.direction), 2.f * player->walkSpeed, 0.5f) << c.yaw;
    EXPECT_NEAR(math::DeltaAngle(player->sceneObject()->eulerAngles().y, c.yaw), 0.f, 2.f);
    axes["Vertical"] = 0.f;
    Frames(5);
    const Vec3 rest = Pos();
    Frames(50);
    EXPECT_LT(glm::length(Pos() - rest), 0.02f) << "stops when the stick is released";
  }
}

TEST_F(CharacterTest, JumpsOnceWhenTheFlagIsSet) {
  auto hudJump = std::make_shared<bool>(true);
  // The flag is shared with the player, which must reset it through the pointer once the jump is
  // taken.
  player->jumpFlag = hudJump;
  const float floor = Pos().y;
  float peak = floor;
  for (int i = 0; i < 30; ++i) {
    Frames(1);
    peak = std::max(peak, Pos().y);
    if (i == 10) player->jump = true;  // in the air: ignored and cleared
  }
  EXPECT_FALSE(*hudJump);
  EXPECT_FALSE(player->jump);
  EXPECT_GT(peak - floor, 1.f);
  Frames(100);
  EXPECT_NEAR(Pos().y, floor, 0.05f) << "lands and stays";
  EXPECT_TRUE(player->isGrounded());
}

TEST_F(CharacterTest, StopsAtAWall) {
  Box("Wall", Vec3(0, 1, 4), Vec3(10, 3, 1));
  axes["Vertical"] = 1.f;
  Frames(200);
  // The wall's near face is at z = 4 - 0.5 = 3.5, so a capsule of radius 0.3 stops with its centre
  // near 3.2. The lower bound proves that it walked there at all.
  EXPECT_LT(Pos().z, 3.5f - 0.3f + 0.05f);
  EXPECT_GT(Pos().z, 3.f);
}

TEST_F(CharacterTest, DoesNotWalkUpASlopeSteeperThanItsLimit) {
  SceneObject* ramp = Box("Ramp", Vec3(0, 0, 0), Vec3(10, 1, 20));
  ramp->SetRotation(math::Euler(-60.f, 0, 0));
  ramp->SetPosition(Vec3(0, 0, 6));
  axes["Vertical"] = 1.f;
  Frames(200);
  // The ramp's upper end is about 10 * sin 60 = 8.7 up, so a climbing player would pass 2.
  EXPECT_LT(Pos().y, 2.f);
}

TEST_F(CharacterTest, DisabledMovementIgnoresInput) {
  player->SetEnabled(false);
  axes["Vertical"] = 1.f;
  const Vec3 start = Pos();
  Frames(50);
  EXPECT_LT(glm::length(Pos() - start), 0.05f);
}

TEST_F(CharacterTest, CameraOrbitsItsTargetAndMovesInFrontOfWalls) {
  camera->yaw = 0.f;
  camera->pitch = 0.f;
  Frames(1);
  const Vec3 pivot = Pos() + camera->targetOffset;
  EXPECT_NEAR(glm::length(camera->sceneObject()->position() - pivot), camera->distance, 1e-3f);
  EXPECT_LT(camera->sceneObject()->position().z, pivot.z);
  axes["Mouse X"] = 30.f;  // 90 degrees this frame
  Frames(1);
  // Left at 30, the axis would turn the camera by another 90 degrees on the next frame.
  axes["Mouse X"] = 0.f;
  EXPECT_NEAR(camera->yaw, 90.f, 1e-3f);
  EXPECT_LT(camera->sceneObject()->position().x, pivot.x - 4.f);
  Box("Wall", Vec3(-2, 2, 0), Vec3(0.5f, 4, 10));
  Frames(1);
  // The wall is 0.5 thick around x = -2, so the camera must end up on the player's side of its
  // face at -1.75.
  EXPECT_GT(camera->sceneObject()->position().x, -2.f + 0.25f);
}

}  // namespace
}  // namespace velmora::test
