// The in-game HUD in a composed city: touch, keys and a gamepad drive the taxi together, the
// respawn button puts it back on a lane, and the ride clock counts down, dims stars and runs out.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <string>
#include <vector>

#include "content/menus/Hud.h"
#include "platform/kits/sceneloader/SceneLoader.h"
#include "flow/FlowFixture.h"
#include "platform/input/Input.h"
#include "platform/kits/navigation/RoadGraph.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/runtime/SdlEvents.h"
#include "platform/time/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "rides/HUDListner.h"

namespace velmora::test {
namespace {

// Starts the game with a prepared profile, clicks through the menu into the city, and then plays
// it by injecting touches, keys and gamepad states. Input takes effect as frames run, so each test
// changes the input, advances some frames, and then reads the HUD's static driving values, the
// car's own input and the car's movement. The respawn tests instead place the car badly and
// compare where it lands with the road graph. The ride clock tests set the remaining time directly
// and step the frames by known amounts.
class HudTest : public FlowFixture {
 protected:
  /// A returning player who has seen the tutorial, driving in free roam.
  void SetUp() override {
    FlowFixture::SetUp();
    // The profile is put in place before Restart, so the restarted game runs as a returning
    // player's.
    Prefs p = DefaultProfile();
    p.firstRun = false;
    p.tutorialShowed = true;
    prefs() = p;
    Restart();
    ASSERT_TRUE(RunUntilScene(1));
    ClickOn("Menu", "Play");
    ASSERT_TRUE(RunUntilScene(2));
    // The loading screen lifts off the HUD.
    ASSERT_TRUE(RunUntil([] { return SceneLoader::Instance()->screen() == nullptr; }, 5.f));
    // A fatal failure in SetUp keeps gtest from running the test body, so the helpers below may
    // dereference the player and car unchecked.
    ASSERT_NE(Player(), nullptr);
    ASSERT_NE(Player()->car(), nullptr);
  }
  HUDListner& hud() { return *Toolbox::HUDListner(); }
  SceneObject& Control(const char* path) {
    // A wrong path throws with the path in its message, which gtest reports as a failure, instead
    // of a null pointer being followed.
    SceneObject* o = hud().sceneObject()->Find(path);
    if (!o) throw std::runtime_error(std::string("the HUD has no ") + path);
    return *o;
  }
  CarController& car() { return *Player()->car(); }
  Vec3 CarPos() { return Player()->sceneObject()->position(); }
  float Heading() { return HeadingOf(Player()->sceneObject()); }
  // Wraps the difference into -180 to 180, so crossing north stays a small turn: from 350 to 10
  // gives 20, not -340. Positive is to the right.
  static float Turned(float from, float to) { return std::remainder(to - from, 360.f); }
};

TEST_F(HudTest, TwoFingersSteerAndAccelerateAtOnce) {
  PlaceCar(OnRoad(0, 10.f));
  const Vec3 start = CarPos();
  const float heading = Heading();
  // Each finger has its own id, so that lifting one below leaves the other's control pressed.
  ASSERT_TRUE(input->TouchDown(1, Control("Safe/Controls/VehicleControls/SteerLeft")));
  ASSERT_TRUE(input->TouchDown(2, Control("Safe/Controls/VehicleControls/Accelerator")));
  Frames(2);
  // The pedal value and the steering target jump at once; turnVal follows the target over later
  // frames, hence the long run before it is checked.
  EXPECT_EQ(HUDListner::accelVal, 1.f);
  EXPECT_EQ(HUDListner::tempTurnVal(), -1.f);
  Frames(150);
  EXPECT_LT(HUDListner::turnVal, -0.99f);
  EXPECT_GT(car().input().throttle, 0.99f);
  EXPECT_LT(car().input().steer, -0.99f);
  EXPECT_GT(glm::length(CarPos() - start), 4.f) << "the car did not move";
  EXPECT_LT(Turned(heading, Heading()), -5.f) << "the car did not turn left";
  // Lifting the steering thumb keeps the throttle; lifting the other stops it.
  input->TouchUp(1);
  Frames(2);
  EXPECT_EQ(HUDListner::tempTurnVal(), 0.f);
  EXPECT_EQ(HUDListner::accelVal, 1.f);
  input->TouchUp(2);
  Frames(2);
  EXPECT_EQ(HUDListner::accelVal, 0.f);
}

TEST_F(HudTest, SteeringKeysSetAndReleaseTheTarget) {
  struct Step {
    Key key;
    bool down;
    float target;  // tempTurnVal after the step
  };
  // The target follows the latest key event, not the set of held keys: with A and D both down,
  // releasing either one gives 0 although the other is still held.
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"A then D, A released first", {{Key::A, true, -1}, {Key::D, true, 1}, {Key::A, false, 0}, {Key::D, false, 0}}},
      {"A then D, D released first", {{Key::A, true, -1}, {Key::D, true, 1}, {Key::D, false, 0}, {Key::A, false, 0}}},
      {"D held, A pressed and released", {{Key::D, true, 1}, {Key::A, true, -1}, {Key::A, false, 0}}},
      {"arrows", {{Key::LeftArrow, true, -1}, {Key::RightArrow, true, 1}, {Key::LeftArrow, false, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const Step& s : c.steps) {
      if (s.down)
        input->Press(s.key);
      else
        input->Release(s.key);
      Frames(2);
      EXPECT_EQ(HUDListner::tempTurnVal(), s.target);
    }
    // Some cases end with a key still down, which would leak into the next case.
    for (Key k : {Key::A, Key::D, Key::LeftArrow, Key::RightArrow}) input->Release(k);
    // A tenth of the way left each frame: settled well within half a second.
    Frames(30);
    // Compared exactly: steering must arrive at 0, not merely come close to it.
    EXPECT_EQ(HUDListner::turnVal, 0.f);
    EXPECT_EQ(car().input().steer, 0.f);
  }
}

TEST_F(HudTest, PedalKeysAndScreenPedalsDoNotCancelEachOther) {
  // The key and the on-screen pedal feed the same accelVal, so letting go of one must not clear
  // what the other still holds.
  input->Press(Key::W);
  Frames(2);
  ASSERT_TRUE(input->TouchDown(1, Control("Safe/Controls/VehicleControls/Accelerator")));
  Frames(2);
  input->Release(Key::W);
  Frames(2);
  EXPECT_EQ(HUDListner::accelVal, 1.f) << "the thumb is still on the pedal";
  input->TouchUp(1);
  input->Press(Key::Space);
  input->Press(Key::S);
  Frames(2);
  EXPECT_EQ(HUDListner::accelVal, 0.f);
  EXPECT_EQ(HUDListner::brakeVal, 1.f);
  EXPECT_EQ(HUDListner::handBrakeVal, 1.f);
  // Hiding the HUD clears every driving value; a key still held counts as released.
  hud().DisableHUD();
  EXPECT_EQ(HUDListner::brakeVal, 0.f);
  EXPECT_EQ(HUDListner::handBrakeVal, 0.f);
  EXPECT_FALSE(hud().controlsShown());
  // S and Space are still down here, and running frames shows that a hidden HUD does not pick the
  // held brake key up again.
  Frames(2);
  EXPECT_EQ(HUDListner::brakeVal, 0.f);
  hud().EnableHUD();
  EXPECT_TRUE(hud().controlsShown());
}

TEST_F(HudTest, AGamepadDrivesAndPauses) {
  PlaceCar(OnRoad(1, 10.f));
  const Vec3 start = CarPos();
  const float heading = Heading();
  const int pad = input->AttachGamepad();
  input->SetGamepadAxis(pad, GamepadAxis::RightTrigger, 1.f);
  input->SetGamepadAxis(pad, GamepadAxis::LeftX, 0.8f);
  Frames(150);
  EXPECT_NEAR(HUDListner::accelVal, 1.f, 1e-3f);
  // The stick is analogue: steering settles near 0.8 where a key would drive it to a full 1.
  EXPECT_NEAR(HUDListner::turnVal, 0.8f, 0.02f);
  EXPECT_GT(glm::length(CarPos() - start), 4.f);
  EXPECT_GT(Turned(heading, Heading()), 5.f) << "the stick steers right";
  // The stick let go: steering returns to 0; a touch of the stick's dead zone does not steer.
  input->SetGamepadAxis(pad, GamepadAxis::LeftX, 0.1f);
  input->SetGamepadAxis(pad, GamepadAxis::RightTrigger, 0.f);
  input->SetGamepadAxis(pad, GamepadAxis::LeftTrigger, 1.f);
  input->SetGamepadButton(pad, GamepadButton::A, true);
  // Enough frames for the steering to run back to 0 from about 0.8; the stick's remaining 0.1 must
  // not hold it off centre.
  Frames(30);
  EXPECT_EQ(HUDListner::turnVal, 0.f);
  EXPECT_EQ(HUDListner::accelVal, 0.f);
  EXPECT_NEAR(HUDListner::brakeVal, 1.f, 1e-3f);
  EXPECT_EQ(HUDListner::handBrakeVal, 1.f);
  // The d-pad steers as the keys do.
  input->SetGamepadButton(pad, GamepadButton::DPadLeft, true);
  // The d-pad sets the target that the keys set, so the full -1 shows up without waiting for
  // turnVal.
  Frames(2);
  EXPECT_EQ(HUDListner::tempTurnVal(), -1.f);
  input->SetGamepadButton(pad, GamepadButton::DPadLeft, false);
  Frames(2);
  EXPECT_EQ(HUDListner::tempTurnVal(), 0.f);
  // Start opens the pause menu.
  input->SetGamepadButton(pad, GamepadButton::Start, true);
  Frames(2);
  EXPECT_TRUE(log->Contains("\"Menus/Pause\"")) << "the pause menu was asked for";
}

// A pad the way a windowed run sees one: an SDL virtual controller whose events go through the
// pump and SDL's game-controller mapping.
TEST_F(HudTest, AnSdlGameControllerDrivesThroughItsMapping) {
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0)
    GTEST_SKIP() << "no SDL game controller support: " << SDL_GetError();
  // The virtual device gets as many axes and buttons as SDL's controller enums define, so the
  // controls used below all exist on it.
  const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                               SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(device, 0) << SDL_GetError();
  SDL_Joystick* joy = SDL_JoystickOpen(device);
  ASSERT_NE(joy, nullptr) << SDL_GetError();
  // SDL takes in the virtual device's state when events are pumped. The queue is emptied into the
  // runtime before each frame, so that frame already sees the new input.
  const auto pump = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      SDL_PumpEvents();
      for (SDL_Event e; SDL_PollEvent(&e);) SdlEventPump::Dispatch(*runtime, e);
      Frames(1);
    }
  };
  // Devices attached before the controller subsystem was up are announced here.
  SDL_Event added{};
  added.type = SDL_CONTROLLERDEVICEADDED;
  // For an added event this field holds the device index, not the instance id that later
  // controller events carry.
  added.cdevice.which = device;
  SdlEventPump::Dispatch(*runtime, added);
  // A virtual trigger spans the whole axis: released is its minimum.
  SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_JOYSTICK_AXIS_MIN);
  SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, SDL_JOYSTICK_AXIS_MIN);
  pump(2);
  ASSERT_EQ(Input::gamepadCount(), 1);

  PlaceCar(OnRoad(3, 10.f));
  const Vec3 start = CarPos();
  const float heading = Heading();
  SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  // About -0.79 of full travel; the check below asks for less than -0.7, leaving room for the dead
  // zone.
  SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTX, -26000);
  pump(150);
  EXPECT_GT(HUDListner::accelVal, 0.95f);
  EXPECT_LT(HUDListner::turnVal, -0.7f);
  EXPECT_GT(glm::length(CarPos() - start), 4.f);
  EXPECT_LT(Turned(heading, Heading()), -5.f) << "stick left steers left";
  SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, SDL_JOYSTICK_AXIS_MIN);
  SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTX, 0);
  SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_A, 1);
  pump(30);
  EXPECT_EQ(HUDListner::accelVal, 0.f);
  EXPECT_EQ(HUDListner::turnVal, 0.f);
  EXPECT_EQ(HUDListner::handBrakeVal, 1.f);
  SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_A, 0);
  pump(2);
  EXPECT_EQ(HUDListner::handBrakeVal, 0.f);

  // The handle is closed before the device is detached, and the pump afterwards delivers the
  // removal so that the gamepad count can fall to 0. The subsystems are shut down last, to match
  // the initialization above.
  SDL_JoystickClose(joy);
  SDL_JoystickDetachVirtual(device);
  pump(2);
  EXPECT_EQ(Input::gamepadCount(), 0);
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
}

TEST_F(HudTest, RespawnPutsTheCarOnTheNearestLaneFacingAlongIt) {
  auto graph = content::SharedRoadGraph();
  ASSERT_TRUE(graph);
  struct Case {
    const char* name;
    float ahead;    // metres along the road from a free-roam start
    Vec3 offset;    // then moved aside
    float yaw;      // turned by this much from the road's heading
    float roll;
  };
  const Case cases[] = {
      {"across the road", 30.f, Vec3(0.f), 90.f, 0.f},
      {"on the pavement, backwards", 40.f, Vec3(6.f, 0.f, 0.f), 170.f, 0.f},
      {"on its side", 20.f, Vec3(0.f, 0.5f, 0.f), 30.f, 80.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RoadPose pose = OnRoad(2, c.ahead);
    // The offset is added along the world axes, not across the road, while yaw is relative to the
    // road's heading.
    Player()->sceneObject()->SetPositionAndRotation(pose.position + Vec3(0.f, 0.3f, 0.f) + c.offset,
                                                    math::Euler(0.f, pose.heading + c.yaw, c.roll));
    Frames(2);
    hud().OnPress_Respawn();
    // No frame runs between the press and this read, so respawning has to move the car
    // immediately.
    const Vec3 at = CarPos();
    const Vec3 fwd = Player()->sceneObject()->forward();
    // The lane is looked up without a heading, so it may be one running the opposite way. The
    // check on direction therefore takes the absolute value of the dot product. Distance is
    // measured on the ground plane, as height does not matter here.
    const nav::LanePose lane = graph->NearestLane(at);
    ASSERT_TRUE(lane.found);
    EXPECT_LT(glm::length(Vec2(at.x - lane.position.x, at.z - lane.position.z)), 0.5f) << "not on a lane centre";
    EXPECT_GT(std::fabs(glm::dot(Vec2(fwd.x, fwd.z), Vec2(lane.forward.x, lane.forward.z))), 0.99f)
        << "not along the lane";
    EXPECT_GT(Player()->sceneObject()->up().y, 0.99f) << "not upright";
    // The car gets time to drop and settle; at least three wheels must then touch the ground.
    Frames(180);
    EXPECT_GT(car().groundedWheels(), 2) << "not on its wheels";
  }
}

TEST_F(HudTest, RespawnLandsClearOfACarStandingOnTheLane) {
  auto graph = content::SharedRoadGraph();
  ASSERT_TRUE(graph);
  const RoadPose pose = OnRoad(3, 25.f);
  Player()->sceneObject()->SetPositionAndRotation(pose.position + Vec3(4.f, 0.3f, 0.f),
                                                  math::Euler(0.f, pose.heading + 90.f, 0.f));
  Frames(2);
  const Vec3 fwd = Player()->sceneObject()->forward();
  // Looked up before the press, while the car still stands at the old place, and with its heading
  // passed in, to predict the landing spot that is about to be blocked.
  const nav::LanePose lane = graph->NearestLane(CarPos(), &fwd);
  ASSERT_TRUE(lane.found);
  // A stopped car right where the reset would land.
  SceneObject* parked = world().CreateObject("Parked");
  parked->SetPositionAndRotation(
      lane.position + Vec3(0.f, 0.8f, 0.f),
      math::Euler(0.f, std::atan2(lane.forward.x, lane.forward.z) * 180.f / math::kPi, 0.f));
  // Kinematic, so neither gravity nor a hit moves the obstacle from its spot.
  parked->AddBehaviour<RigidBody>()->SetIsKinematic(true);
  parked->AddBehaviour<BoxCollider>()->SetSize({1.8f, 1.4f, 4.4f});
  Frames(1);
  hud().OnPress_Respawn();
  const Vec3 at = CarPos();
  const nav::LanePose landed = graph->NearestLane(at);
  ASSERT_TRUE(landed.found);
  EXPECT_LT(glm::length(Vec2(at.x - landed.position.x, at.z - landed.position.z)), 0.5f)
      << "not on a lane";
  // The parked box reaches 2.2 m from its centre along the lane, so 4.5 m between centres leaves
  // 2.3 m for the half length of the taxi.
  EXPECT_GT(glm::length(Vec2(at.x - lane.position.x, at.z - lane.position.z)), 4.5f)
      << "inside the parked car";
  Frames(180);
  EXPECT_GT(car().groundedWheels(), 2) << "thrown off its wheels";
  EXPECT_GT(Player()->sceneObject()->up().y, 0.95f);
}

TEST_F(HudTest, RideClockCountsDownDimsStarsAndRunsOut) {
  int timeUps = 0;
  // Counts the calls, so the checks below can tell one time-up from one repeated on each frame
  // after zero.
  hud().onRideTimeUp.Add(&hud(), [&] { ++timeUps; });
  // A star counts as lit while its colour is plain white; a lost one takes disableColor.
  const auto lit = [&] {
    int n = 0;
    for (const Ref<Image>& s : hud().rideStars) n += s->color == Vec4(1.f);
    return n;
  };
  ASSERT_EQ(hud().rideStars.size(), 3u);
  SceneObject* panel = &Control("Safe/RideTimer");
  EXPECT_FALSE(panel->activeSelf());

  // The ride lasts 64 seconds, and its time star is lost once less than 12.8 remain. totalStars is
  // the index of the last lit star, so three lit stars read as 2 and none as -1.
  hud().RideStartHandling(64.f, 12.8f);
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_EQ(hud().rideTimeTxt->text, "64.00");
  EXPECT_EQ(hud().totalStars, 2);
  // Sets the clock just above the star's limit: three steps of 0.05 take it from 12.90 to 12.75,
  // past 12.8.
  hud().SetTempTime(12.9f);
  Frames(3, 0.05f);  // 12.75 left: the time star goes, once
  EXPECT_EQ(hud().rideTimeTxt->text, "12.75");
  EXPECT_EQ(hud().totalStars, 1);
  EXPECT_EQ(lit(), 2);
  EXPECT_EQ(hud().rideStars[2]->color, hud().disableColor) << "stars go from the last";
  // Now at 12.60 the clock is still below the limit, yet no second star may go for it.
  Frames(3, 0.05f);
  EXPECT_EQ(hud().totalStars, 1);
  // Collisions take the rest; a loss with none lit is ignored.
  hud().LoseRideStarHandling();
  hud().LoseRideStarHandling();
  hud().LoseRideStarHandling();
  // From 1, the first two losses lead to 0 and -1, and the third changes nothing.
  EXPECT_EQ(hud().totalStars, -1);
  EXPECT_EQ(lit(), 0);
  // Paused, the clock stands.
  Time::SetTimeScale(0.f);
  Frames(10);
  EXPECT_EQ(hud().rideTimeTxt->text, "12.60");
  Time::SetTimeScale(1.f);
  // Less time than the next three frames take, so the clock passes its end; the text must stop at
  // 0.00 and not turn negative.
  hud().SetTempTime(0.02f);
  Frames(3);
  EXPECT_EQ(hud().rideTimeTxt->text, "0.00");
  EXPECT_FALSE(hud().StartRideTime());
  EXPECT_EQ(timeUps, 1);

  // The next ride lights every star again and can lose its time star at once.
  hud().RideStartHandling(30.f, 30.f);
  EXPECT_EQ(lit(), 3);
  // The star limit equals the full ride time, so the first tick already falls below it and takes
  // the star.
  Frames(1);
  EXPECT_EQ(hud().totalStars, 1);
  hud().RideEndHandling();
  EXPECT_FALSE(panel->activeSelf());
  Frames(10);
  EXPECT_EQ(timeUps, 1);
}

TEST_F(HudTest, ControlTypeShowsTheControlsOfWhatIsDriven) {
  SceneObject& vehicle = Control("Safe/Controls/VehicleControls");
  // These controls are hidden at this point, so the lookup has to find inactive objects too.
  SceneObject& character = Control("Safe/Controls/CharacterControls");
  EXPECT_TRUE(vehicle.activeSelf());
  EXPECT_FALSE(character.activeSelf());
  hud().SetControlType(PlayerType::Character);
  EXPECT_FALSE(vehicle.activeSelf());
  EXPECT_TRUE(character.activeSelf());
  EXPECT_FALSE(Control("Safe/Controls/CharacterControls/EnterVehicle").activeSelf()) << "no level car to enter";
  hud().SetControlType(PlayerType::Vehicle);
  EXPECT_TRUE(vehicle.activeSelf());
  hud().SetObjective("Drive to the station");
  EXPECT_TRUE(Control("Safe/Objective").activeSelf());
  EXPECT_EQ(hud().objectiveTxt->text, "Drive to the station");
  // An empty objective hides the panel instead of showing it blank.
  hud().SetObjective("");
  EXPECT_FALSE(Control("Safe/Objective").activeSelf());
}

}  // namespace
}  // namespace velmora::test
