#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "physics/PhysicsFixture.h"
#include "platform/kits/vehicle/CarController.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

namespace velmora::test {
namespace {

class CarTest : public PhysicsFixture {
 protected:
  // A 1200 kg car whose wheels rest on the ground below y = pos.y - 0.7.
  CarController* Car(const Vec3& pos, const Quat& rot = math::Identity()) {
    SceneObject* o = world().CreateObject("Car");
    o->SetPositionAndRotation(pos, rot);
    auto* rb = o->AddBehaviour<RigidBody>();
    rb->SetMass(1200.f);
    rb->SetCenterOfMass(Vec3(0, -0.25f, 0));
    auto* box = o->AddBehaviour<BoxCollider>();
    box->SetSize(Vec3(1.8f, 0.6f, 4.2f));
    box->SetCenter(Vec3(0, 0.1f, 0));
    auto* car = o->AddBehaviour<CarController>();
    car->externalController = true;
    return car;
  }
  void Drive(CarController* car, float throttle, float brake, float steer, float handbrake,
             int steps) {
    car->SetInput({throttle, brake, steer, handbrake});
    Frames(steps);
  }
  // Brakes until the car reads under 1 km/h (before the gearbox would pick reverse).
  bool BrakeToStop(CarController* car) {
    car->SetInput({0, 1, 0, 0});
    for (int i = 0; i < 500; ++i) {
      Frames(1);
      if (car->speed() < 1.f) return true;
    }
    return false;
  }
  static float Yaw(CarController* car) { return car->sceneObject()->eulerAngles().y; }

 public:
  void Step() { Frames(1); }
};

TEST_F(CarTest, ANewCarsWheelsStartUnloadedAndItsFirstStepsAreSane) {
  Ground(200.f);
  CarController* car = Car(Vec3(0, 0.75f, 0));
  car->SetInput({1, 0, 0, 0});  // full throttle from the very first step
  btRaycastVehicle* v = car->bulletVehicle();
  ASSERT_NE(v, nullptr);
  for (int i = 0; i < v->getNumWheels(); ++i) {
    const btWheelInfo& w = v->getWheelInfo(i);
    EXPECT_EQ(w.m_wheelsSuspensionForce, 0.f) << "wheel " << i;
    EXPECT_EQ(w.m_skidInfo, 1.f) << "wheel " << i;
    EXPECT_FALSE(w.m_raycastInfo.m_isInContact) << "wheel " << i;
  }
  Frames(10);
  EXPECT_LT(car->speed(), 10.f);
  EXPECT_GE(car->groundedWheels(), 3);
}

TEST_F(CarTest, ReachesSixtyWithinTenSecondsWithoutALaunchSpike) {
  Ground(2000.f);
  CarController* car = Car(Vec3(0, 0.75f, 0));
  Frames(50);
  car->SetInput({1, 0, 0, 0});
  float prev = car->sceneObject()->GetBehaviour<RigidBody>()->velocity().z;
  float maxAccel = 0.f, maxVertical = 0.f, reachedAt = -1.f;
  for (int i = 1; i <= 500 && reachedAt < 0.f; ++i) {
    Frames(1);
    const Vec3 v = car->sceneObject()->GetBehaviour<RigidBody>()->velocity();
    maxAccel = std::max(maxAccel, (v.z - prev) / 0.02f);
    maxVertical = std::max(maxVertical, std::fabs(v.y));
    prev = v.z;
    if (car->speed() >= 60.f) reachedAt = float(i) * 0.02f;
  }
  EXPECT_GT(reachedAt, 0.f) << "speed after 10 s: " << car->speed();
  EXPECT_LE(reachedAt, 10.f);
  EXPECT_LT(maxAccel, 1.3f * 9.81f);
  EXPECT_LT(maxVertical, 0.5f);
  EXPECT_GT(car->sceneObject()->position().z, 20.f) << "drives toward +Z";
  EXPECT_NEAR(car->sceneObject()->position().x, 0.f, 0.5f);
  Drive(car, 1, 0, 0, 0, 250);
  EXPECT_GT(car->gear(), 1) << "the gearbox shifted up";
  EXPECT_LT(car->rpm(), car->maxRpm);
}

// A designer may give a car one fixed ratio (no forward gears), one gear, or cut the gears
// down while it drives in a high one: it still drives on what is left.
TEST_F(CarTest, DrivesOnAnyGearboxLayout) {
  struct Case {
    const char* name;
    std::vector<float> start, later;
  } cases[] = {
      {"no forward gears", {}, {}},
      {"one gear", {3.4f}, {3.4f}},
      {"gears cut down in top gear", {3.4f, 2.2f, 1.55f, 1.18f}, {3.4f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ground(2000.f);
    CarController* car = Car(Vec3(0, 0.75f, 0));
    car->gearRatios = std::vector<float>(c.start);
    Frames(50);
    Drive(car, 1, 0, 0, 0, 400);
    EXPECT_GT(car->forwardSpeed(), 20.f);
    car->gearRatios = std::vector<float>(c.later);
    Drive(car, 1, 0, 0, 0, 50);
    EXPECT_GT(car->forwardSpeed(), 20.f);
    EXPECT_TRUE(std::isfinite(car->rpm()));
    Destroy(car->sceneObject());
    Destroy(world().Find("Ground"));
    Frames(1);
  }
}

// Holds a speed by throttle and brake while steering: frames of a player who keeps the pace.
void Cruise(CarTest* t, CarController* car, float kmh, float steer, int steps,
            const std::function<void()>& each = {}) {
  for (int i = 0; i < steps; ++i) {
    const float err = kmh - car->forwardSpeed();
    car->SetInput({math::Clamp(err * 0.3f, 0.f, 1.f), math::Clamp(-err * 0.3f, 0.f, 1.f), steer, 0});
    t->Step();
    if (each) each();
  }
}

// Full steering held for a while from a straight run at a steady speed: at town speed and
// above a keyboard player must be able to hold a lane (a short press is a lane correction,
// not a swerve across the road), while at walking pace the car still turns tightly.
TEST_F(CarTest, SteeringIsGentleAtSpeedAndTightAtLowSpeed) {
  struct Case {
    float kmh;
    float seconds;
    float maxSideways;  // metres off the starting line, at most
    float minSideways;  // and at least (it does steer)
    float minYaw;       // degrees turned, at least
  } cases[] = {
      {60.f, 1.f, 3.f, 0.5f, 0.f},
      {100.f, 1.f, 3.f, 0.3f, 0.f},
      {140.f, 1.f, 3.f, 0.2f, 0.f},
      {12.f, 3.f, 100.f, 0.f, 90.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.kmh)) + " km/h");
    Ground(4000.f);
    CarController* car = Car(Vec3(0, 0.75f, -1500.f));
    Frames(50);
    Cruise(this, car, c.kmh, 0.f, 3000);
    ASSERT_NEAR(car->forwardSpeed(), c.kmh, 3.f);
    const Vec3 start = car->sceneObject()->position();
    const Vec3 fwd = math::Normalized(Vec3(car->sceneObject()->forward().x, 0, car->sceneObject()->forward().z));
    const Vec3 right(fwd.z, 0, -fwd.x);
    const float yaw0 = Yaw(car);
    float sideways = 0.f;
    Cruise(this, car, c.kmh, -1.f, int(c.seconds / 0.02f), [&] {
      sideways = std::max(sideways, std::fabs(glm::dot(car->sceneObject()->position() - start, right)));
    });
    const float turned = std::fabs(math::DeltaAngle(yaw0, Yaw(car)));
    EXPECT_LE(sideways, c.maxSideways);
    EXPECT_GE(sideways, c.minSideways);
    EXPECT_GE(turned, c.minYaw);
    EXPECT_GE(car->groundedWheels(), 3) << "stays on its wheels";
    Destroy(car->sceneObject());
    Destroy(world().Find("Ground"));
    Frames(1);
  }
}

TEST_F(CarTest, StopsUnderBrakeThenReversesWithSwappedPedals) {
  Ground(2000.f);
  CarController* car = Car(Vec3(0, 0.75f, 0));
  Frames(50);
  Drive(car, 1, 0, 0, 0, 300);
  ASSERT_GT(car->speed(), 40.f);
  EXPECT_TRUE(BrakeToStop(car));
  // Still holding the brake: the gearbox selects reverse and the brake drives backwards.
  Drive(car, 0, 1, 0, 0, 150);
  EXPECT_TRUE(car->reversing());
  EXPECT_LT(car->forwardSpeed(), -5.f);
  const float back = car->forwardSpeed();
  // In reverse the throttle brakes.
  Drive(car, 1, 0, 0, 0, 5);
  EXPECT_GT(car->forwardSpeed(), back);
  EXPECT_TRUE(car->reversing());
  Drive(car, 1, 0, 0, 0, 200);
  EXPECT_FALSE(car->reversing());
  EXPECT_GT(car->forwardSpeed(), 5.f);
}

TEST_F(CarTest, TurnsHarderWithTheHandbrake) {
  float yawChange[2];
  for (int hand = 0; hand < 2; ++hand) {
    Ground(2000.f);
    CarController* car = Car(Vec3(0, 0.75f, 0));
    Frames(50);
    Drive(car, 1, 0, 0, 0, 200);
    ASSERT_GT(car->speed(), 35.f);
    const float start = Yaw(car);
    Drive(car, 0, 0, 1, float(hand), 60);
    yawChange[hand] = math::DeltaAngle(start, Yaw(car));
    for (auto& r : std::vector<SceneObject*>{world().Find("Car"), world().Find("Ground")})
      Destroy(r);
    Frames(1);
  }
  EXPECT_GT(yawChange[0], 5.f) << "steering right turns right";
  EXPECT_GT(yawChange[1], yawChange[0] * 1.2f) << yawChange[0] << " vs " << yawChange[1];
}

// The stop test of the ride logic: one report per transition below 5 km/h.
TEST_F(CarTest, SpeedHookSeesEachStopOnce) {
  Ground(2000.f);
  CarController* car = Car(Vec3(0, 0.75f, 0));
  int stops = 0, hookCalls = 0;
  bool stopped = false;
  car->onSpeedUpdate.Add([&](float kmh) {
    ++hookCalls;
    EXPECT_FLOAT_EQ(kmh, car->speed());
    if (!stopped && kmh < 5.f) {
      stopped = true;
      ++stops;
    } else if (stopped && kmh > 5.f) {
      stopped = false;
    }
  });
  Frames(100);
  EXPECT_EQ(hookCalls, 100) << "once per physics step";
  EXPECT_EQ(stops, 1);
  for (int lap = 0; lap < 2; ++lap) {
    Drive(car, 1, 0, 0, 0, 150);
    ASSERT_TRUE(BrakeToStop(car));
    Drive(car, 0, 0, 0, 1, 200);  // parked with the handbrake for 4 s
  }
  EXPECT_EQ(stops, 3);
}

// A parked car must read at rest and stay put (the stock raycast vehicle creeps).
TEST_F(CarTest, ParkedCarStaysAtRest) {
  struct Case {
    const char* name;
    float slopePercent;
    float handbrake;
  } cases[] = {{"flat, no input", 0.f, 0.f}, {"10 % slope, handbrake", 10.f, 1.f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const float angle = std::atan(c.slopePercent / 100.f) * math::kRad2Deg;
    const Quat tilt = math::Euler(-angle, 0.f, 0.f);  // nose up the slope
    SceneObject* ground = Box("Ground", Vec3(0.f), Vec3(400, 1, 400));
    ground->SetRotation(tilt);
    ground->SetPosition(tilt * Vec3(0, -0.5f, 0));
    CarController* car = Car(tilt * Vec3(0, 0.75f, 0), tilt);
    car->SetInput({0, 0, 0, c.handbrake});
    Frames(100);  // settle on the springs
    const Vec3 start = car->sceneObject()->position();
    float maxSpeed = 0.f;
    for (int i = 0; i < 500; ++i) {
      Frames(1);
      maxSpeed = std::max(maxSpeed, car->speed());
    }
    EXPECT_LT(maxSpeed, 1.f);
    EXPECT_LT(glm::length(car->sceneObject()->position() - start), 0.01f);
    Destroy(car->sceneObject());
    Destroy(ground);
    Frames(1);
  }
}

TEST_F(CarTest, WithoutControlTheHandbrakeHoldsTheCar) {
  Ground(2000.f);
  CarController* car = Car(Vec3(0, 0.75f, 0));
  car->canControl = false;
  Drive(car, 1, 0, 1, 0, 200);
  EXPECT_EQ(car->input().throttle, 0.f);
  EXPECT_EQ(car->input().steer, 0.f);
  EXPECT_EQ(car->input().handbrake, 1.f);
  EXPECT_LT(car->speed(), 1.f);
}

TEST_F(CarTest, DirectResetCarKeepsHeadingAndLiftsThreeUnits) {
  Ground(2000.f);
  CarController* car = Car(Vec3(0, 0.75f, 0));
  Frames(20);
  SceneObject* o = car->sceneObject();
  o->SetRotation(math::Euler(20.f, 70.f, 160.f));
  const Vec3 before = o->position();
  const float yaw = o->eulerAngles().y;
  car->DirectResetCar();
  EXPECT_NEAR(o->position().y, before.y + 3.f, 1e-4f);
  const Vec3 e = o->eulerAngles();
  EXPECT_NEAR(math::DeltaAngle(0.f, e.x), 0.f, 1e-3f);
  EXPECT_NEAR(math::DeltaAngle(0.f, e.z), 0.f, 1e-3f);
  EXPECT_NEAR(math::DeltaAngle(yaw, e.y), 0.f, 1e-3f);
  Frames(150);
  EXPECT_LT(car->speed(), 1.f) << "lands and settles";
}

// The player's reset asks the placement hook for a road pose: the car lands there on its
// wheels, facing along the road, and settles without a bounce; on a raised road it lands on
// the road, not in it. Without a pose it falls back to the upright reset in place.
TEST_F(CarTest, ResetCarPutsTheCarOnTheRoadPoseFacingAlongIt) {
  struct Case {
    const char* name;
    float roadTop;  // height of the road surface
    bool hasPose;
  } cases[] = {
      {"on the ground", 0.f, true},
      {"on a raised deck", 2.f, true},
      {"no pose: upright in place", 0.f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ground(2000.f);
    SceneObject* deck = c.roadTop > 0.f ? Box("Deck", Vec3(40.f, c.roadTop - 0.5f, 30.f), Vec3(12.f, 1.f, 60.f)) : nullptr;
    CarController* car = Car(Vec3(0, 0.75f, 0));
    const CarResetPose lane{Vec3(40.f, c.roadTop, 30.f), math::Normalized(Vec3(1.f, 0.f, -1.f))};
    Vec3 askedFrom(0.f);
    car->resetPlacement = [&](const Vec3& at, const Vec3&) -> std::optional<CarResetPose> {
      askedFrom = at;
      if (!c.hasPose) return std::nullopt;
      return lane;
    };
    Frames(20);
    SceneObject* o = car->sceneObject();
    // Off the road and on its roof, still rolling.
    o->SetPositionAndRotation(Vec3(-6.f, 1.2f, 3.f), math::Euler(0.f, 200.f, 180.f));
    o->GetBehaviour<RigidBody>()->SetVelocity(Vec3(3.f, 0.f, 1.f));
    Frames(1);
    const Vec3 before = o->position();
    car->ResetCar();
    EXPECT_NEAR(askedFrom.x, before.x, 1e-3f);
    Frames(100);
    const Vec3 p = o->position();
    const Vec3 e = o->eulerAngles();
    EXPECT_NEAR(math::DeltaAngle(0.f, e.x), 0.f, 2.f);
    EXPECT_NEAR(math::DeltaAngle(0.f, e.z), 0.f, 2.f);
    EXPECT_LT(car->speed(), 0.5f) << "settles";
    EXPECT_EQ(car->groundedWheels(), 4);
    if (c.hasPose) {
      EXPECT_NEAR(p.x, lane.position.x, 0.1f);
      EXPECT_NEAR(p.z, lane.position.z, 0.1f);
      EXPECT_GT(p.y, c.roadTop) << "on the road surface";
      EXPECT_NEAR(math::DeltaAngle(135.f, e.y), 0.f, 1.f) << "faces along the road";
    } else {
      EXPECT_NEAR(p.x, before.x, 0.5f);
      EXPECT_NEAR(p.z, before.z, 0.5f);
    }
    Destroy(o);
    Destroy(world().Find("Ground"));
    if (deck) Destroy(deck);
    Frames(1);
  }
}

TEST_F(CarTest, CollisionHookRunsBeforeCrashHandling) {
  Ground(2000.f);
  Box("Wall", Vec3(0, 1, 40), Vec3(20, 2, 1));
  CarController* car = Car(Vec3(0, 0.75f, 0));
  std::vector<std::string> order;
  car->onCollision.Add(
      [&](const Collision& c) { order.push_back("collision " + c.sceneObject->name); });
  car->onCrash.Add([&](float s) {
    order.push_back("crash");
    EXPECT_GT(s, 0.f);
    EXPECT_LE(s, 1.f);
  });
  Frames(50);
  Drive(car, 1, 0, 0, 0, 400);
  ASSERT_GE(order.size(), 2u);
  EXPECT_EQ(order[0], "collision Wall");
  EXPECT_EQ(order[1], "crash");
}

TEST_F(CarTest, HazardIndicatorsToggleAndBlink) {
  Ground(2000.f);
  CarController* car = Car(Vec3(0, 0.75f, 0));
  SceneObject* lamp = car->sceneObject()->CreateChild("Lamp");
  car->hazardLights.push_back(lamp);
  lamp->SetActive(false);
  std::vector<bool> changes;
  car->onHazardChanged.Add([&](bool on) { changes.push_back(on); });
  car->ToggleHazardIndicators();
  EXPECT_TRUE(car->hazardOn());
  int flips = 0;
  bool last = lamp->activeSelf();
  for (int i = 0; i < 100; ++i) {  // 2 s
    Frames(1);
    if (lamp->activeSelf() != last) ++flips;
    last = lamp->activeSelf();
  }
  EXPECT_GE(flips, 3);
  car->ToggleHazardIndicators();
  EXPECT_FALSE(car->hazardOn());
  EXPECT_FALSE(lamp->activeSelf());
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace velmora::test
