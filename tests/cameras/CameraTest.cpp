/*
 * Drives the cameras through simulated input and a stepped physics world: which rig is active, how
 * the chase and orbit cameras place themselves, how input becomes turn and zoom, and how shakes
 * run and end. Simulated mouse, touch and gamepad events are turned by OrbitInput into a turn and
 * a zoom for the current frame, which the walking camera then uses. The camera manager picks a rig
 * by player type, links it to the player and reports the switch to a listener that fills the
 * fixture's list. Most values ease toward a target, so tests run frames before reading them.
 * Screen size and OrbitInput are global state, set afresh for each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "cameras/CameraEventHandler.h"
#include "cameras/CameraManager.h"
#include "cameras/CameraOrbit.h"
#include "cameras/CameraShake.h"
#include "cameras/OrbitInput.h"
#include "cameras/OrbitZoom.h"
#include "content/cameras/CameraRig.h"
#include "core/Toolbox.h"
#include "physics/PhysicsFixture.h"
#include "platform/input/InputSimulator.h"
#include "platform/kits/character/ThirdPersonCamera.h"
#include "platform/kits/character/ThirdPersonCharacter.h"
#include "platform/kits/vehicle/CarController.h"
#include "platform/kits/vehicle/ChaseCamera.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/time/Time.h"
#include "platform/ui/UiBuilder.h"

namespace velmora::test {
namespace {

class CameraTest : public PhysicsFixture {
 protected:
  // The base fixture comes first because the simulator is built on its runtime. The screen is
  // fixed at 1280 by 720 since expected turns and zooms are worked out from a height of 720.
  void SetUp() override {
    PhysicsFixture::SetUp();
    Screen::SetSize(1280, 720);
    sim = std::make_unique<InputSimulator>(*runtime);
    OrbitInput::Reset();
  }
  // The simulator was built on the runtime, so it goes before the base fixture is torn down.
  void TearDown() override {
    sim.reset();
    PhysicsFixture::TearDown();
    Screen::Reset();
  }
  SceneObject* Character(const Vec3& pos) {
    SceneObject* o = world().CreateObject("Walker");
    o->tag = "Player";
    o->SetPosition(pos);
    o->AddBehaviour<RigidBody>()->SetMass(70.f);
    auto* capsule = o->AddBehaviour<CapsuleCollider>();
    capsule->SetRadius(0.3f);
    capsule->SetHeight(1.8f);
    o->AddBehaviour<ThirdPersonCharacter>();
    return o;
  }
  SceneObject* Car(const Vec3& pos, float yaw = 0.f) {
    SceneObject* o = world().CreateObject("Taxi");
    o->tag = "Player";
    o->SetPositionAndRotation(pos, math::Euler(0.f, yaw, 0.f));
    o->AddBehaviour<RigidBody>()->SetMass(1200.f);
    o->AddBehaviour<BoxCollider>()->SetSize(Vec3(1.8f, 0.6f, 4.2f));
    o->AddBehaviour<CarController>()->externalController = true;
    return o;
  }
  // Takes the first entry of the type, as the manager does, and gives null when there is none.
  // BuildRig must have run, or manager is still null.
  SceneObject* Rig(PlayerType type) const {
    for (const CameraItem& c : manager->cameras)
      if (c.playerType == type) return c.cameraObject.Get();
    return nullptr;
  }
  // The listener is added before any SetCamera call, so changes holds every switch reported since
  // the last clear.
  void BuildRig() {
    manager = content::BuildCameraRig(*scene);
    manager->onCameraChanged.Add([this](SceneObject* o) { changes.push_back(o); });
    Frames(1);
  }
  /// The rig on a ground with a walker switched to: the walking camera.
  ThirdPersonCamera* OnFoot() {
    // The ground has to exist before the walker, who has a rigid body and would otherwise fall
    // during the frames below.
    Ground();
    BuildRig();
    SceneObject* walker = Character(Vec3(0, 1, 0));
    Frames(2);
    manager->SetCamera(PlayerType::Character, walker);
    return Rig(PlayerType::Character)->GetBehaviour<ThirdPersonCamera>();
  }
  std::unique_ptr<InputSimulator> sim;
  CameraManager* manager = nullptr;
  // Rig objects in the order the manager reported them.
  std::vector<SceneObject*> changes;
};

TEST_F(CameraTest, SwitchingActivatesOneRigAndReportsIt) {
  Ground();
  BuildRig();
  EXPECT_EQ(Toolbox::CameraManager(), manager) << "registers on creation";
  EXPECT_EQ(manager->activeCamera(), nullptr);
  SceneObject* car = Car(Vec3(0, 0.8f, 0));
  SceneObject* walker = Character(Vec3(5, 1, 0));
  Frames(2);

  struct Step {
    PlayerType type;
    SceneObject* player;
  } steps[] = {{PlayerType::Vehicle, car},
               {PlayerType::Vehicle, car},  // twice in a row: same rig, reported both times
               {PlayerType::Character, walker},
               {PlayerType::Vehicle, car}};
  for (const Step& s : steps) {
    SCOPED_TRACE(int(s.type));
    changes.clear();
    manager->SetCamera(s.type, s.player);
    Frames(1);
    SceneObject* want = Rig(s.type);
    SceneObject* other = Rig(s.type == PlayerType::Vehicle ? PlayerType::Character : PlayerType::Vehicle);
    EXPECT_TRUE(want->activeSelf());
    EXPECT_FALSE(other->activeSelf());
    EXPECT_EQ(manager->activeCamera(), want);
    // Exactly one report for each call, also when the rig was already active.
    EXPECT_EQ(changes, std::vector<SceneObject*>{want});
    EXPECT_EQ(manager->lastPlayerCam.cameraObject.Get(), want);
    // The one enabled lens is the main camera, and it looks at the player.
    Camera* main = Camera::main();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->sceneObject()->IsChildOf(want));
    const Vec3 toPlayer = math::Normalized(s.player->position() - main->sceneObject()->position());
    // A dot product of 0.9 allows about 26 degrees between the view direction and the player.
    EXPECT_GT(glm::dot(toPlayer, main->sceneObject()->forward()), 0.9f);
  }
  // The character rig orbits the walker and the walker walks relative to it.
  auto* orbit = Rig(PlayerType::Character)->GetBehaviour<ThirdPersonCamera>();
  EXPECT_EQ(orbit->target.Get(), walker);
  auto* character = walker->GetBehaviour<ThirdPersonCharacter>();
  // SetCamera links both ways: the orbit camera gets the walker as its target, and the walker gets
  // the orbit camera to steer by.
  EXPECT_EQ(character->orbitCamera.Get(), orbit);
  EXPECT_EQ(character->cameraObject.Get(), orbit->sceneObject());
  EXPECT_EQ(Rig(PlayerType::Vehicle)->GetBehaviour<ChaseCamera>()->target.Get(), car);

  // Off and on again for a cut scene: none active in between.
  manager->DisableLastCamera();
  EXPECT_EQ(manager->activeCamera(), nullptr);
  // No type or player is passed here, so the manager has to remember the rig it last used.
  manager->EnableLastCamera();
  EXPECT_EQ(manager->activeCamera(), Rig(PlayerType::Vehicle));
}

TEST_F(CameraTest, TheFirstRigOfATypeWinsAndAMissingTypeLeavesNoneActive) {
  BuildRig();
  SceneObject* spare = world().CreateObject("SpareVehicleCamera");
  spare->AddBehaviour<ChaseCamera>();
  // Appended behind the built vehicle rig, so a search from the front meets that one first.
  manager->cameras.push_back({PlayerType::Vehicle, spare});
  manager->SetCamera(PlayerType::Vehicle);
  EXPECT_EQ(manager->activeCamera(), Rig(PlayerType::Vehicle));
  EXPECT_FALSE(spare->activeSelf());

  // Only a vehicle rig left: asking for the character switches everything off.
  manager->cameras.erase(manager->cameras.begin());
  // A copy, to show below that a failed switch leaves the remembered camera as it was.
  const CameraItem before = manager->lastPlayerCam;
  changes.clear();
  // Cleared so that the single error counted below belongs to this one call.
  log->Clear();
  manager->SetCamera(PlayerType::Character);
  EXPECT_EQ(manager->activeCamera(), nullptr);
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(log->ErrorCount(), 1);
  EXPECT_EQ(manager->lastPlayerCam.cameraObject.Get(), before.cameraObject.Get());

  // A type the game does not know is logged, and its rig still switched on.
  manager->cameras.push_back({PlayerType(7), spare});
  log->Clear();
  manager->SetCamera(PlayerType(7));
  EXPECT_TRUE(log->Contains("Invalid PlayerType specified in SetCamera"));
  EXPECT_TRUE(spare->activeSelf());
}

TEST_F(CameraTest, ChaseViewsCycleBehindFarAndOnTheBumper) {
  Ground();
  BuildRig();
  // Turned by 90 degrees, so distance along the heading shows up in x and any sideways offset in
  // z.
  SceneObject* car = Car(Vec3(0, 0.8f, 0), 90.f);  // facing +x
  Frames(2);
  manager->SetCamera(PlayerType::Vehicle, car);
  auto* chase = Rig(PlayerType::Vehicle)->GetBehaviour<ChaseCamera>();
  // Where each view sits along the car's heading, relative to the car (the fourth wraps).
  const float along[] = {-7.5f, -13.f, 0.95f, -7.5f};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // The first pass checks the starting view without cycling; three cycles later the last pass is
    // back at -7.5.
    if (i) manager->CycleVehicleView();
    // 0.6 s for the camera to move to its new place before it is measured.
    Frames(30);
    const Vec3 rel = chase->sceneObject()->position() - car->position();
    EXPECT_NEAR(rel.x, along[i], 0.6f);
    EXPECT_NEAR(rel.z, 0.f, 0.3f);
    EXPECT_GT(chase->sceneObject()->forward().x, 0.5f);
  }
}

TEST_F(CameraTest, AWallBehindTheCarPullsTheChaseCameraInFrontOfIt) {
  Ground();
  BuildRig();
  SceneObject* car = Car(Vec3(0, 0.8f, 0));
  // A building 4 m behind the car: its front face at z = -4.
  Box("Building", Vec3(0, 5, -9), Vec3(20, 10, 10));
  // Left alone, the camera would sit at z = -7.5, which is 3.5 m inside a building that spans z =
  // -14 to -4.
  Frames(2);
  manager->SetCamera(PlayerType::Vehicle, car);
  SceneObject* cam = Rig(PlayerType::Vehicle);
  // Looked at in every frame, because a check at the end alone would miss a camera that passes
  // through the wall while it settles.
  for (int i = 0; i < 60; ++i) {
    Frames(1);
    ASSERT_GT(cam->position().z, -4.f) << "inside the building at frame " << i;
  }
  EXPECT_LT(cam->position().z, car->position().z) << "still behind the car";
  // Driving away from the wall, the camera eases back out to its distance.
  car->SetPosition(Vec3(0, 0.8f, 30));
  // With the car at z = 30 the full distance puts the camera near z = 22.5, far from the wall, and
  // 2.4 s lets it ease out there.
  Frames(120);
  EXPECT_NEAR(cam->position().z - car->position().z, -7.5f, 0.5f);
}

TEST_F(CameraTest, OrbitTurnsOnDragsOffTheUiAndTheRightStick) {
  Canvas* canvas = ui::CreateCanvas("Hud");
  ui::CreateButton(canvas->sceneObject(), "Pedal", {Vec2(1.f, 0.f), Vec2(-150.f, 150.f), Vec2(200.f)}, "Gas");
  Frames(1);
  // The button is laid out for 1920 by 1080 and shrinks by two thirds here: 150 units from the
  // right and bottom edges become 100 px, giving (1180, 620) with y counted downward.
  const Vec2 onButton(1280.f - 150.f * 1280.f / 1920.f, 720.f - 150.f * 720.f / 1080.f);
  // Turn() holds the amount for one frame only, so a gesture is measured by adding it up over all
  // the frames it takes.
  auto turnOver = [&](auto gesture, int frames) {
    Vec2 total(0.f);
    gesture();
    for (int i = 0; i < frames; ++i) {
      Frames(1);
      total += OrbitInput::Turn();
    }
    return total;
  };
  // Drags are measured against the screen height, so 100 px give 100 / 720 of dragUnitsPerScreen
  // on both axes.
  const float unitsPerPixel = OrbitInput::dragUnitsPerScreen / 720.f;

  // Mouse: press off the UI, then move 100 px right and 50 px down over four frames.
  Vec2 t(0.f);
  sim->MouseDown(Vec2(400.f, 400.f));
  Frames(1);
  // The press frame is included so that a jump at the moment of pressing would show up in the sum.
  t += OrbitInput::Turn();
  for (int i = 1; i <= 4; ++i) {
    sim->MoveMouse(Vec2(400.f + 25.f * float(i), 400.f + 12.5f * float(i)));
    Frames(1);
    t += OrbitInput::Turn();
  }
  EXPECT_NEAR(t.x, 100.f * unitsPerPixel, 0.05f);
  EXPECT_NEAR(t.y, -50.f * unitsPerPixel, 0.05f) << "dragging down looks down";
  sim->MouseUp(Vec2(500.f, 450.f));
  Frames(1);
  sim->MoveMouse(Vec2(600.f, 450.f));
  Frames(1);
  EXPECT_EQ(OrbitInput::Turn(), Vec2(0.f)) << "a mouse moved with no button held";

  // A drag that starts on a button belongs to the button.
  t = Vec2(0.f);
  sim->MouseDown(onButton);
  Frames(1);
  // The scaled button is about 133 px wide, so the first 100 px step already leaves it. The turn
  // stays zero all the same, because the place of the press decides who owns the drag.
  for (int i = 1; i <= 3; ++i) {
    sim->MoveMouse(onButton - Vec2(100.f * float(i), 0.f));
    Frames(1);
    t += OrbitInput::Turn();
  }
  EXPECT_EQ(t, Vec2(0.f));
  sim->MouseUp(onButton - Vec2(300.f, 0.f));
  Frames(2);

  // A finger off the UI turns; one that landed on the pedal does not.
  t = turnOver([&] { sim->Drag(1, Vec2(300.f, 300.f), Vec2(420.f, 300.f)); }, 8);
  // Eight frames cover the whole simulated drag of 120 px, press and release included.
  EXPECT_NEAR(t.x, 120.f * unitsPerPixel, 0.05f);
  t = turnOver([&] { sim->Drag(2, onButton, onButton - Vec2(200.f, 0.f)); }, 8);
  EXPECT_EQ(t, Vec2(0.f));

  // The right stick turns at a steady rate: one second fully right and up.
  const int pad = sim->AttachGamepad();
  sim->SetGamepadAxis(pad, GamepadAxis::RightX, 1.f);
  sim->SetGamepadAxis(pad, GamepadAxis::RightY, -1.f);
  // Runs outside the sum, so the 50 frames measured next are one full second with the stick
  // already held.
  Frames(1);
  t = turnOver([] {}, 50);
  EXPECT_NEAR(t.x, OrbitInput::stickUnitsPerSecond, 1.f);
  EXPECT_NEAR(t.y, OrbitInput::stickUnitsPerSecond, 1.f) << "stick up looks up";
}

TEST_F(CameraTest, WheelAndPinchZoomButNotOverTheUi) {
  Canvas* canvas = ui::CreateCanvas("Hud");
  ui::CreateButton(canvas->sceneObject(), "Pedal", {Vec2(1.f, 0.f), Vec2(-150.f, 150.f), Vec2(200.f)}, "Gas");
  Frames(1);
  const Vec2 onButton(1280.f - 100.f, 720.f - 100.f);
  struct Case {
    Vec2 at;
    float notches, zoom;
  } wheel[] = {{Vec2(400.f, 300.f), 1.f, OrbitInput::zoomPerNotch},
               {Vec2(400.f, 300.f), -2.f, -2.f * OrbitInput::zoomPerNotch},
               {onButton, 1.f, 0.f}};
  for (const Case& c : wheel) {
    // The pointer is placed before scrolling because its position decides whether the wheel zooms:
    // the same notch gives nothing over the button.
    sim->MoveMouse(c.at);
    sim->Scroll(c.notches);
    Frames(1);
    EXPECT_FLOAT_EQ(OrbitInput::Zoom(), c.zoom) << c.notches;
    Frames(1);
  }
  // Two fingers spread by 180 px: a zoom in, and no turn meanwhile.
  sim->TouchDown(1, Vec2(500.f, 360.f));
  sim->TouchDown(2, Vec2(700.f, 360.f));
  Frames(1);
  // A pinch is a change in spread, so the first frame with both fingers down has nothing to
  // compare with.
  EXPECT_EQ(OrbitInput::Zoom(), 0.f) << "fingers landing do not zoom yet";
  float zoom = 0.f;
  Vec2 turn(0.f);
  // Each finger moves 30 px outward per step, which widens the gap by 60 px, or 180 px after three
  // steps: a quarter of the screen height.
  for (int i = 1; i <= 3; ++i) {
    sim->TouchMove(1, Vec2(500.f - 30.f * float(i), 360.f));
    sim->TouchMove(2, Vec2(700.f + 30.f * float(i), 360.f));
    Frames(1);
    zoom += OrbitInput::Zoom();
    turn += OrbitInput::Turn();
  }
  EXPECT_NEAR(zoom, 180.f / 720.f * OrbitInput::pinchZoomPerScreen, 1e-3f);
  EXPECT_EQ(turn, Vec2(0.f));
  // Lifting one finger leaves the other turning the camera.
  sim->TouchUp(1);
  Frames(1);
  // The hand-over from two fingers to one must not itself turn the camera.
  EXPECT_EQ(OrbitInput::Turn(), Vec2(0.f));
  // The second finger was left at x = 790, so this moves it by 90 px, an eighth of the screen
  // height.
  sim->TouchMove(2, Vec2(880.f, 360.f));
  Frames(1);
  EXPECT_NEAR(OrbitInput::Turn().x, 90.f / 720.f * OrbitInput::dragUnitsPerScreen, 1e-3f);
  sim->TouchUp(2);
  Frames(1);
}

TEST_F(CameraTest, TheWalkingCameraZoomsBetweenItsLimits) {
  ThirdPersonCamera* orbit = OnFoot();
  auto* zoom = Rig(PlayerType::Character)->GetBehaviour<OrbitZoom>();
  ASSERT_NE(zoom, nullptr);
  const float start = orbit->distance;
  struct Case {
    float notches;
    // Zoom works by ratio: one notch in divides the distance by exp(zoomPerNotch). The distance
    // carries over from case to case, so the notch counts of the other two are large enough to run
    // into a limit from wherever the last one ended.
    float expect;
  } cases[] = {{1.f, start / std::exp(OrbitInput::zoomPerNotch)},
               {40.f, zoom->minDistance},
               {-80.f, zoom->maxDistance}};
  sim->MoveMouse(Vec2(400.f, 300.f));
  for (const Case& c : cases) {
    sim->Scroll(c.notches);
    // Gives the distance 2.4 s to settle before it is compared.
    Frames(120);
    EXPECT_NEAR(orbit->distance, c.expect, 0.01f) << c.notches;
  }
}

TEST_F(CameraTest, CharacterRigOrbitsWithTheDrag) {
  ThirdPersonCamera* orbit = OnFoot();
  const float yaw0 = orbit->yaw;
  sim->Drag(1, Vec2(300.f, 300.f), Vec2(480.f, 300.f));
  Frames(8);
  // 180 px are a quarter of the screen height, scaled again by the camera's sensitivity.
  // DeltaAngle keeps the check right when the yaw wraps past a full circle.
  EXPECT_NEAR(math::DeltaAngle(yaw0, orbit->yaw), 180.f / 720.f * OrbitInput::dragUnitsPerScreen * orbit->sensitivity, 1.f);
}

// Tests the orbit camera by itself, with no rig or manager. The camera hangs under a pivot, the
// pivot takes the angles and the camera moves along its local z.
class CameraOrbitTest : public CameraTest {
 protected:
  void SetUp() override {
    CameraTest::SetUp();
    pivot = world().CreateObject("Pivot");
    SceneObject* cam = pivot->CreateChild("Camera");
    orbit = cam->AddBehaviour<CameraOrbit>();
    // Replaces the axis source with the fixture's fields, so a value set once acts in every frame
    // until the test changes it.
    orbit->axes = [this](std::string_view name) {
      if (name == "Mouse X") return turn.x;
      if (name == "Mouse Y") return turn.y;
      return name == "Mouse ScrollWheel" ? scroll : 0.f;
    };
    Frames(1);
  }
  SceneObject* pivot = nullptr;
  CameraOrbit* orbit = nullptr;
  Vec2 turn{0.f};
  float scroll = 0.f;
};

TEST_F(CameraOrbitTest, PitchAndDistanceStayInTheirRanges) {
  struct Case {
    Vec2 turn;
    float scroll;
    int frames;
    float pitch, distance;
  } cases[] = {
      {{0.f, 1.f}, 0.f, 30, 0.f, 10.f},     // looking up stops at level
      {{0.f, -1.f}, 0.f, 60, 90.f, 10.f},   // looking down stops straight down
      {{0.f, 0.f}, 1.f, 60, 90.f, 1.5f},    // zooming in stops at 1.5
      {{0.f, 0.f}, -1.f, 200, 90.f, 100.f}, // zooming out stops at 100
  };
  // Nothing is reset between cases: the pitch of 90 reached in the second one is still expected in
  // the two zoom cases.
  for (const Case& c : cases) {
    turn = c.turn;
    scroll = c.scroll;
    Frames(c.frames);
    // _LocalRotation and _CameraDistance are the targets and are clamped at once; the objects
    // themselves follow more slowly and are checked at the end.
    EXPECT_FLOAT_EQ(orbit->_LocalRotation.y, c.pitch);
    EXPECT_FLOAT_EQ(orbit->_CameraDistance, c.distance);
  }
  // The step is a share of the distance: one notch in at 100 takes 6.
  turn = Vec2(0.f);
  scroll = 0.1f;
  Frames(1);
  EXPECT_NEAR(orbit->_CameraDistance, 94.f, 1e-3f);
  // And the camera eases to the distance, the pivot to the angles.
  scroll = 0.f;
  Frames(200);
  // Local z is negative because the camera sits behind its pivot.
  EXPECT_NEAR(orbit->sceneObject()->localPosition().z, -94.f, 0.05f);
  EXPECT_NEAR(math::DeltaAngle(pivot->eulerAngles().x, 90.f), 0.f, 0.5f);
}

TEST_F(CameraOrbitTest, LeftShiftFreezesTheInputWhileTheDampingGoesOn) {
  turn = Vec2(1.f, 0.f);
  Frames(10);
  // Ten frames at a full turn of 1 make 40, so 4 are added per frame.
  EXPECT_FLOAT_EQ(orbit->_LocalRotation.x, 40.f);
  sim->Tap(Key::LeftShift);
  Frames(1);
  ASSERT_TRUE(orbit->CameraDisabled);
  // Read after the frame that handled the key, so it doesn't matter whether that frame still took
  // input.
  const float frozen = orbit->_LocalRotation.x;
  const float pivotYaw = pivot->eulerAngles().y;
  Frames(10);
  EXPECT_FLOAT_EQ(orbit->_LocalRotation.x, frozen);
  EXPECT_GT(math::DeltaAngle(pivotYaw, pivot->eulerAngles().y), 1.f) << "still easing toward the angle";
  sim->Tap(Key::LeftShift);
  // The turn axis was held at 1 all along, so the angle grows again as soon as the input is back.
  Frames(2);
  EXPECT_FALSE(orbit->CameraDisabled);
  EXPECT_GT(orbit->_LocalRotation.x, frozen);
}

class CameraShakeTest : public CameraTest {
 protected:
  // The position is set before the shake is added, because the shake takes the place it finds on
  // activation as its resting place.
  CameraShake* Shaker(const Vec3& rest) {
    SceneObject* o = world().CreateObject("Lens");
    o->SetLocalPosition(rest);
    return o->AddBehaviour<CameraShake>();
  }
  /// Frames until the shake ends; the seconds of scaled time it lasted.
  float Duration(CameraShake* s) {
    int frames = 0;
    // The cap of 1000 frames keeps a shake that fails to end from hanging the test.
    while (s->shaking() && frames < 1000) {
      Frames(1);
      ++frames;
    }
    return float(frames) * frameTime;
  }
};

TEST_F(CameraShakeTest, LastsItsDurationOverTheFactorAroundTheRestingPlace) {
  struct Case {
    // Seconds are duration divided by factor: 0.5 at a factor of 2 lasts 0.25 s, and 1 at a factor
    // of 0.5 lasts 2 s.
    float duration, factor, seconds;
  } cases[] = {{0.5f, 1.f, 0.5f}, {0.5f, 2.f, 0.25f}, {1.f, 0.5f, 2.f}};
  const Vec3 rest(0.f, 2.f, -3.f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.factor);
    CameraShake* s = Shaker(rest);
    Frames(1);
    s->decreaseFactor = c.factor;
    s->shakeDuration = c.duration;
    float farthest = 0.f;
    int frames = 0;
    // Written out here, where Duration would do for the time alone, because the offset has to be
    // checked in every frame.
    while (s->shaking() && frames++ < 1000) {
      Frames(1);
      farthest = std::max(farthest, glm::length(s->sceneObject()->localPosition() - rest));
      EXPECT_LE(glm::length(s->sceneObject()->localPosition() - rest), s->shakeAmount + 1e-4f);
    }
    EXPECT_NEAR(float(frames) * frameTime, c.seconds, frameTime + 1e-4f);
    // Without this, a shake that never moved the camera would pass the upper limit above.
    EXPECT_GT(farthest, 0.1f);
    // The camera is given one more frame after the shake ends to be put back on its resting place.
    Frames(1);
    EXPECT_EQ(s->sceneObject()->localPosition(), rest) << "back at rest afterwards";
    Destroy(s->sceneObject());
    Frames(1);
  }
}

TEST_F(CameraShakeTest, PausedTimeJittersWithoutRunningDownAndReactivationTakesANewRest) {
  const Vec3 rest(1.f, 1.f, 1.f);
  CameraShake* s = Shaker(rest);
  Frames(1);
  s->shakeDuration = 0.5f;
  Time::SetTimeScale(0.f);
  Vec3 last = s->sceneObject()->localPosition();
  int moved = 0;
  for (int i = 0; i < 20; ++i) {
    Frames(1);
    moved += s->sceneObject()->localPosition() != last;
    last = s->sceneObject()->localPosition();
  }
  EXPECT_FLOAT_EQ(s->shakeDuration, 0.5f);
  // One of the 20 frames may leave the camera where it was; the rest have to move it although
  // scaled time stands still.
  EXPECT_GE(moved, 19);
  Time::SetTimeScale(1.f);
  Frames(3);
  // Switched off in the middle of a shake, the camera stays off centre, and that displaced spot
  // becomes the new rest on activation.
  const Vec3 jittered = s->sceneObject()->localPosition();
  s->sceneObject()->SetActive(false);
  s->sceneObject()->SetActive(true);
  EXPECT_EQ(s->originalPos, jittered);
  Duration(s);
  Frames(1);
  EXPECT_EQ(s->sceneObject()->localPosition(), jittered);

  // The routine ends a running shake one frame after it starts.
  s->shakeDuration = 5.f;
  // Two frames are far too few for a duration of 5 to run out, so only the routine can have ended
  // the shake.
  s->StartRoutine(s->Shake());
  Frames(2);
  EXPECT_FALSE(s->shaking());
  EXPECT_EQ(s->sceneObject()->localPosition(), jittered);
}

TEST_F(CameraShakeTest, CrashesOfTheDrivenCarShakeTheActiveCamera) {
  Ground();
  BuildRig();
  SceneObject* car = Car(Vec3(0, 0.8f, 0));
  // Never passed to SetCamera, so its crashes must leave the camera still.
  SceneObject* other = Car(Vec3(20, 0.8f, 0));
  SceneObject* walker = Character(Vec3(5, 1, 0));
  Frames(2);
  manager->SetCamera(PlayerType::Vehicle, car);
  CameraShake* shake = manager->activeShake();
  ASSERT_NE(shake, nullptr);
  struct Case {
    SceneObject* crashed;
    float strength;
    bool shakes;
  } cases[] = {{car, 1.f, true}, {car, 0.f, false}, {other, 1.f, false}};
  for (const Case& c : cases) {
    // Cleared first, so that a shake left from the case before can't count as this one's. The
    // crash takes effect within Invoke, so no frame has to run.
    shake->shakeDuration = 0.f;
    c.crashed->GetBehaviour<CarController>()->onCrash.Invoke(c.strength);
    EXPECT_EQ(shake->shaking(), c.shakes);
  }
  // A strong crash is not cut short by a small knock right after it.
  car->GetBehaviour<CarController>()->onCrash.Invoke(1.f);
  const float longShake = shake->shakeDuration;
  car->GetBehaviour<CarController>()->onCrash.Invoke(0.1f);
  // A weaker crash would ask for a shorter shake; the longer one already running is kept, along
  // with its full amount.
  EXPECT_FLOAT_EQ(shake->shakeDuration, longShake);
  EXPECT_FLOAT_EQ(shake->shakeAmount, manager->crashShakeAmount);
  // On foot, the car's crashes are no longer the camera's business.
  manager->SetCamera(PlayerType::Character, walker);
  CameraShake* walkShake = manager->activeShake();
  // This is now the walking rig's shake, at rest, so a manager still listening to the car would
  // set it going.
  walkShake->shakeDuration = 0.f;
  car->GetBehaviour<CarController>()->onCrash.Invoke(1.f);
  EXPECT_FALSE(walkShake->shaking());
  // The handler only says its reference is meant.
  log->Clear();
  walker->AddBehaviour<CameraEventHandler>()->shakeScript = walkShake;
  Frames(1);
  EXPECT_TRUE(log->Contains("Reference is not a bad thing here!"));
}

}  // namespace
}  // namespace velmora::test
