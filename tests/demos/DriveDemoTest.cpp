// The drive demo: the taxi driven headless through simulated keys, and one offscreen frame of
// the real binary checked for the street and the taxi's yellow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "demos/Demos.h"
#include "demos/DriveDemo.h"
#include "platform/audio/AudioSource.h"
#include "platform/input/InputSimulator.h"
#include "platform/kits/vehicle/CarController.h"
#include "platform/object/World.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Light.h"
#include "platform/render/Texture.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "support/TestRuntime.h"


namespace velmora::test {
namespace {

class DriveDemoTest : public RuntimeFixture {
 protected:
  void SetUp() override {
    RuntimeFixture::SetUp();
    sim = std::make_unique<InputSimulator>(*runtime);
    const int index = demos::RegisterDemos("drive");
    ASSERT_GE(index, 0);
    runtime->Boot(index);
    Frames(60);  // settle on the springs
    demo = world().FindObjectOfType<demos::DriveDemo>();
    ASSERT_NE(demo, nullptr);
    car = demo->car.Get();
    ASSERT_NE(car, nullptr);
    camera = world().FindWithTag("MainCamera");
    ASSERT_NE(camera, nullptr);
  }
  void TearDown() override {
    sim.reset();
    RuntimeFixture::TearDown();
  }
  void Hold(Key key, float seconds) {
    sim->Press(key);
    Frames(int(seconds / frameTime));
    sim->Release(key);
    Frames(1);
  }
  /// The number on the speed label; -1 unless it reads "<n> km/h".
  int LabelKmh() const {
    const std::string& s = demo->speedLabel.Get()->text;
    const std::string unit = " km/h";
    if (s.size() <= unit.size() || s.compare(s.size() - unit.size(), unit.size(), unit) != 0)
      return -1;
    return std::stoi(s.substr(0, s.size() - unit.size()));
  }
  /// The camera's offset from the car along the car's heading (negative: behind).
  float CameraAlong() const {
    const Vec3 d = camera->position() - car->sceneObject()->position();
    return glm::dot(d, car->sceneObject()->forward());
  }
  SceneObject* Wheel(int i) const { return car->wheels[size_t(i)].visual.Get(); }

  std::unique_ptr<InputSimulator> sim;
  demos::DriveDemo* demo = nullptr;
  CarController* car = nullptr;
  SceneObject* camera = nullptr;
};

TEST_F(DriveDemoTest, ThrottleDrivesForwardAndBrakingStopsTheCar) {
  EXPECT_LT(car->speed(), 1.f) << "parked at the start";
  EXPECT_EQ(demo->speedLabel.Get()->text, "0 km/h");
  EXPECT_EQ(car->groundedWheels(), 4);
  const Vec3 start = car->sceneObject()->position();
  EXPECT_LT(CameraAlong(), -4.f);

  sim->Press(Key::W);
  float pitchSeen = 0.f;
  for (int i = 0; i < 180; ++i) {
    Frames(1);
    pitchSeen = std::max(pitchSeen, demo->engine.Get()->pitch);
    EXPECT_LT(CameraAlong(), -2.f) << "camera behind the car at frame " << i;
  }
  const Vec3 moved = car->sceneObject()->position() - start;
  EXPECT_GT(moved.z, 8.f) << "drives down the street (+Z)";
  EXPECT_LT(std::fabs(moved.x), 1.f) << "and straight";
  EXPECT_GT(LabelKmh(), 10) << demo->speedLabel.Get()->text;
  EXPECT_NEAR(LabelKmh(), car->speed(), 1.f);
  EXPECT_GT(pitchSeen, 1.f) << "the engine note rises with the revs";
  EXPECT_FLOAT_EQ(demo->engine.Get()->pitch, car->enginePitch());
  EXPECT_GT(camera->position().y, car->sceneObject()->position().y + 1.f);

  sim->Release(Key::W);
  sim->Press(Key::S);
  EXPECT_TRUE(RunUntil([&] { return car->speed() < 1.f; }, 6.f)) << car->speed();
  sim->Release(Key::S);  // before the gearbox would pick reverse
  Frames(30);
  EXPECT_LT(car->speed(), 1.f);
  EXPECT_EQ(LabelKmh(), 0) << demo->speedLabel.Get()->text;
  EXPECT_LT(CameraAlong(), -4.f) << "the camera settles behind the car";
  EXPECT_EQ(log->ErrorCount(), 0);
}

TEST_F(DriveDemoTest, FastSpeedsStayOnOneLineClearOfTheGearLabel) {
  Text* speed = demo->speedLabel.Get();
  Text* gear = demo->gearLabel.Get();
  ASSERT_NE(speed, nullptr);
  ASSERT_NE(gear, nullptr);
  speed->rectTransform()->ForceLayout();
  auto box = [](Text& t) {
    Vec2 mn(1e9f), mx(-1e9f);
    for (const auto& g : t.glyphs()) mn = glm::min(mn, g.min), mx = glm::max(mx, g.max);
    return std::pair(mn, mx);
  };
  const auto [gearMin, gearMax] = box(*gear);
  // Both labels are laid out in the panel's space.
  const UiRect panel = speed->sceneObject()->parent()->GetBehaviour<RectTransform>()->rect();
  const UiRect& own = speed->rectTransform()->rect();
  ASSERT_GT(own.size.x, 0.f);
  for (const char* reading : {"0 km/h", "99 km/h", "110 km/h", "140 km/h", "188 km/h"}) {
    SCOPED_TRACE(reading);
    speed->text = reading;
    EXPECT_EQ(speed->lineCount(), 1);
    const auto [mn, mx] = box(*speed);
    EXPECT_GT(mn.y, gearMax.y) << "the speed runs into the gear label";
    EXPECT_GE(mn.x, own.min.x - 1.f);
    EXPECT_LE(mx.x, own.max().x + 1.f);
    EXPECT_LE(mx.x - mn.x, panel.size.x);
  }
}

TEST_F(DriveDemoTest, WheelsFollowTheSuspensionSteerAndSpin) {
  ASSERT_EQ(car->wheels.size(), 4u);
  SceneObject* body = car->sceneObject();
  for (int i = 0; i < 4; ++i) {
    // Tyres on the road: centre one radius above the ground.
    EXPECT_NEAR(Wheel(i)->position().y, 0.38f, 0.08f) << "wheel " << i;
  }
  Hold(Key::W, 1.5f);
  sim->Press(Key::W);
  sim->Press(Key::D);
  Frames(20);
  int front = -1, rear = -1;
  for (int i = 0; i < 4; ++i) (car->wheels[size_t(i)].steer ? front : rear) = i;
  ASSERT_GE(front, 0);
  ASSERT_GE(rear, 0);
  // Front wheels turn right about the car's up axis; rear wheels roll about their axle.
  const Vec3 wheelFwd = Wheel(front)->rotation() * Vec3(0, 1, 0);  // Bullet's wheel forward
  const float steer = math::Angle(wheelFwd, body->forward());
  EXPECT_GT(steer, 3.f);
  EXPECT_GT(glm::dot(wheelFwd, body->right()), 0.f) << "steers to the right";
  const Quat before = glm::inverse(body->rotation()) * Wheel(rear)->rotation();
  Frames(3);
  const Quat after = glm::inverse(body->rotation()) * Wheel(rear)->rotation();
  EXPECT_GT(math::Angle(before, after), 5.f) << "the rear wheel spins";
  sim->Release(Key::D);
  sim->Release(Key::W);
}

TEST_F(DriveDemoTest, HazardResetAndNightKeys) {
  Light* sun = world().Find("Sun")->GetBehaviour<Light>();
  const float daySun = sun->intensity;
  struct Case {
    Key key;
    const char* what;
  } cases[] = {{Key::H, "hazards"}, {Key::R, "reset"}, {Key::N, "night"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const float y = car->sceneObject()->position().y;
    sim->Tap(c.key);
    Frames(2);
    if (c.key == Key::H) {
      EXPECT_TRUE(car->hazardOn());
      EXPECT_NE(demo->statusLabel.Get()->text.find("HAZARDS"), std::string::npos);
    } else if (c.key == Key::R) {
      (void)y;
      Frames(120);
      EXPECT_EQ(car->groundedWheels(), 4) << "lands on its wheels";
    } else {
      EXPECT_TRUE(demo->night());
      EXPECT_LT(sun->intensity, daySun);
    }
  }
  sim->Tap(Key::H);
  Frames(2);
  EXPECT_FALSE(car->hazardOn());
}

// R off the road puts the taxi back on the nearest lane of the street, facing the way that
// lane runs (traffic keeps right: +Z on the right-hand lane, -Z on the left-hand one).
TEST_F(DriveDemoTest, ResetPutsTheCarOnTheNearestLaneFacingAlongIt) {
  struct Case {
    const char* name;
    Vec3 at;
    float yaw, roll;
    float laneX, heading;
  } cases[] = {
      {"on the right pavement, nose towards the road", {8.5f, 1.f, 40.f}, 300.f, 0.f, 2.8f, 0.f},
      {"across the left lane, upside down", {-3.f, 1.5f, 90.f}, 170.f, 180.f, -2.8f, 180.f},
      {"on the grass past the far end", {20.f, 1.f, 240.f}, 20.f, 0.f, 2.8f, 0.f},
  };
  SceneObject* o = car->sceneObject();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    o->SetPositionAndRotation(c.at, math::Euler(0.f, c.yaw, c.roll));
    Frames(1);
    sim->Tap(Key::R);
    Frames(90);
    const Vec3 p = o->position();
    EXPECT_NEAR(p.x, c.laneX, 0.3f);
    EXPECT_GT(p.z, -22.5f);
    EXPECT_LT(p.z, 222.5f);
    EXPECT_NEAR(math::DeltaAngle(c.heading, o->eulerAngles().y), 0.f, 2.f);
    EXPECT_EQ(car->groundedWheels(), 4);
    EXPECT_LT(car->speed(), 1.f);
  }
}

TEST_F(DriveDemoTest, CrashIntoTheBarrierPlaysTheCrashSound) {
  // Launched backwards at the striped barrier behind the start.
  auto* rb = car->sceneObject()->GetBehaviour<RigidBody>();
  rb->SetVelocity(Vec3(0.f, 0.f, -14.f));
  EXPECT_TRUE(RunUntil([&] { return demo->crashes() > 0; }, 4.f));
  EXPECT_GT(car->lastCrashStrength(), 0.2f);
  EXPECT_TRUE(demo->crashSource.Get()->isPlaying());
  EXPECT_GT(car->sceneObject()->position().z, -26.f) << "the barrier holds";
}

// T swaps the taxi for the next player vehicle where it stands, round all four; the new one
// drives, is followed by the camera and brings its own engine.
TEST_F(DriveDemoTest, TSwapsThroughThePlayerVehiclesWhereTheCarStands) {
  sim->Press(Key::W);
  Frames(60);
  sim->Release(Key::W);
  Frames(60);
  for (int step = 1; step <= 4; ++step) {
    SCOPED_TRACE(step);
    const Vec3 at = demo->car.Get()->sceneObject()->position();
    AudioSource* oldEngine = demo->engine.Get();
    sim->Tap(Key::T);
    Frames(60);
    EXPECT_EQ(demo->vehicleIndex(), step % 4);
    CarController* now = demo->car.Get();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(world().FindObjectsOfType<CarController>().size(), 1u) << "the old taxi is gone";
    EXPECT_LT(math::Distance(now->sceneObject()->position(), at), 1.f);
    EXPECT_EQ(now->groundedWheels(), 4);
    ASSERT_NE(demo->engine.Get(), nullptr);
    EXPECT_NE(demo->engine.Get(), oldEngine);
    EXPECT_TRUE(demo->engine.Get()->sceneObject()->IsChildOf(now->sceneObject()));
    car = now;
    EXPECT_LT(CameraAlong(), -3.f) << "the chase camera follows the new taxi";
  }
  sim->Press(Key::W);
  Frames(90);
  sim->Release(Key::W);
  EXPECT_GT(demo->car.Get()->speed(), 10.f) << "the last one drives";
}

// The real binary offscreen: a lit street (sky above, road below) with the taxi in the middle.
TEST(DriveDemoBinaryTest, ScreenshotShowsTheStreetAndTheTaxi) {
  TempDir dir;
  const std::string png = dir.path() + "/drive.png";
  EXPECT_EQ(
      RunProgram(VELMORA_BINARY, {"--demo", "drive", "--frames", "40", "--window", "640x360",
                                  "--data-dir", dir.path(), "--screenshot-after", "39:" + png}),
      0);
  auto tex = Texture::FromImageFile(png);
  ASSERT_NE(tex, nullptr) << "no screenshot at " << png;
  const int w = tex->width(), h = tex->height();
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 360);
  auto px = [&](int x, int y) { return &tex->pixels()[(size_t(y) * size_t(w) + size_t(x)) * 4]; };
  float lo = 1.f, hi = 0.f;
  for (int y = 0; y < h; y += 3)
    for (int x = 0; x < w; x += 3) {
      const uint8_t* p = px(x, y);
      const float l = (0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]) / 255.f;
      lo = std::min(lo, l);
      hi = std::max(hi, l);
    }
  EXPECT_GT(hi - lo, 0.3f) << "blank or flat frame";
  const uint8_t* sky = px(w / 2, 70);  // below the key strip
  EXPECT_GT(sky[2], sky[0]) << "blue sky";
  // The taxi's yellow in the middle of the view, away from the HUD.
  int yellow = 0;
  for (int y = h * 3 / 10; y < h * 19 / 20; ++y)
    for (int x = w / 4; x < w * 3 / 4; ++x) {
      const uint8_t* p = px(x, y);
      if (p[0] > 170 && p[1] > 120 && p[2] < 90 && p[0] - p[2] > 110) ++yellow;
    }
  EXPECT_GT(yellow, 1500) << "taxi-yellow pixels: " << yellow;
}

}  // namespace
}  // namespace velmora::test
