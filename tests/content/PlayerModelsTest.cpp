// The player's taxis and characters headless: each taxi drives, brakes and turns with its own
// handling in the order its data promises; each character walks and runs on its legs; the data
// assets name the templates and describe them truthfully.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "content/city/CityLook.h"
#include "content/models/HumanModel.h"
#include "content/models/VehicleLights.h"
#include "content/players/Players.h"
#include "content/players/VehicleSound.h"
#include "core/GameTypes.h"
#include "flow/LevelData.h"
#include "menus/PlayerObjData.h"
#include "physics/PhysicsFixture.h"
#include "platform/animation/Animator.h"
#include "platform/kits/character/ThirdPersonCharacter.h"
#include "platform/kits/vehicle/CarController.h"
#include "platform/scene/Resources.h"
#include "rides/PlayerHandler.h"

namespace velmora::content {
namespace {

using test::PhysicsFixture;

class PlayerModelsTest : public PhysicsFixture {
 protected:
  // RegisterPlayers has to run before Spawn, which looks the templates up in Resources. The ground
  // is this large because the drive test holds full throttle for 34 s, and at 180 km/h that alone
  // covers 1.7 km.
  void SetUp() override {
    PhysicsFixture::SetUp();
    Ground(10000.f);
    RegisterPlayers();
  }
  // Resources is reached through static calls, so what a test registered would outlast it. It is
  // emptied here, and the next SetUp registers the players afresh.
  void TearDown() override {
    Resources::ResetAll();
    PhysicsFixture::TearDown();
  }
  // Gives null when no template is registered under the path, so callers assert on the result
  // before using it.
  SceneObject* Spawn(PlayerType type, int index, const Vec3& at = Vec3(0.f, 0.1f, 0.f)) {
    TemplateRef t = Resources::LoadTemplate(PlayerTemplatePath(type, index));
    return t ? t->Instantiate(at, math::Identity()) : nullptr;
  }
  // Spawns a taxi ready to be driven by Drive. The 50 frames let it drop from 0.1 m and come to
  // rest, so that speeds and distances measured afterwards are not those of the fall. Null is
  // passed on from Spawn.
  CarController* SpawnCar(int index, const Vec3& at = Vec3(0.f, 0.1f, 0.f)) {
    SceneObject* o = Spawn(PlayerType::Vehicle, index, at);
    if (!o) return nullptr;
    auto* car = o->GetBehaviour<CarController>();
    car->externalController = true;
    Frames(50);  // settle on the springs
    return car;
  }
  // The input is set once and held for the whole time, and it is not cleared at the end: the next
  // Drive or SetInput has to replace it. Seconds become whole frames, rounded down, so with a 0.02
  // s frame 4 s are 200 frames. In CarInput the tests use the first three values as throttle,
  // brake and steering.
  void Drive(CarController& car, const CarInput& in, float seconds) {
    car.SetInput(in);
    Frames(int(seconds / frameTime));
  }
};

// What one taxi achieved. The runs are kept in vehicle order, so that taxis can be compared once
// all of them have driven.
struct DriveRun {
  float kmhAfter4s = 0.f, topKmh = 0.f, stopMetres = 0.f, turnDeg = 0.f;
};

TEST_F(PlayerModelsTest, EveryTaxiDrivesBrakesAndTurnsInTheOrderItsHandlingPromises) {
  std::vector<DriveRun> runs;
  for (int i = 0; i < kPlayerVehicleCount; ++i) {
    SCOPED_TRACE(PlayerVehicleName(i));
    // Each taxi gets its own lane 60 m from the last. The check for a straight run is made against
    // that lane: taxi 2 starts at x = 120 and must still be between 117 and 123 after 34 s.
    CarController* car = SpawnCar(i, {float(i) * 60.f, 0.1f, 0.f});
    ASSERT_NE(car, nullptr);
    SceneObject* o = car->sceneObject();
    EXPECT_EQ(o->tag, "Player");
    EXPECT_EQ(car->groundedWheels(), 4) << "stands on its four wheels";
    EXPECT_LT(car->speed(), 1.f);
    DriveRun r;
    Drive(*car, {1.f, 0.f, 0.f, 0.f}, 4.f);
    r.kmhAfter4s = car->speed();
    // Carries on from the first 4 s without a stop. The top speed is the speed at the end of these
    // 34 s, not the highest one seen on the way.
    Drive(*car, {1.f, 0.f, 0.f, 0.f}, 30.f);
    r.topKmh = car->speed();
    EXPECT_LT(std::fabs(o->position().x - float(i) * 60.f), 3.f) << "runs straight on its own";
    EXPECT_EQ(car->groundedWheels(), 4);
    // Full brake from 80 km/h.
    car->sceneObject()->GetBehaviour<RigidBody>()->SetVelocity(o->forward() * (80.f / 3.6f));
    // Taken after the velocity is set but before a frame runs, so the stopping distance covers the
    // whole braking from 80 km/h, which is 22.2 m/s. Staying under 45 m takes an average
    // deceleration of about 5.5 m/s².
    const Vec3 from = o->position();
    car->SetInput({0.f, 1.f, 0.f, 0.f});
    EXPECT_TRUE(RunUntil([&] { return car->speed() < 1.f; }, 8.f)) << "brakes to a stop";
    r.stopMetres = math::Distance(from, o->position());
    // Lets go of the brake and gives the taxi a second to settle before its heading is read for
    // the turn.
    Drive(*car, {}, 1.f);
    // A turn on full lock at walking pace for three seconds.
    const float heading = o->eulerAngles().y;
    Drive(*car, {0.4f, 0.f, 1.f, 0.f}, 3.f);
    // The heading before the turn is close to 0 and may read as 359, so a plain subtraction could
    // be off by a full circle.
    r.turnDeg = math::DeltaAngle(heading, o->eulerAngles().y);
    EXPECT_GT(r.turnDeg, 30.f) << "turns right on right lock";
    runs.push_back(r);
    const VehicleHandling& h = PlayerVehicleHandling(i);
    // The band is relative to the taxi's own data: with a promised 150 km/h the measured top speed
    // has to lie between 120 and 157.5.
    EXPECT_GT(r.topKmh, h.topSpeedKmh * 0.8f) << "reaches near its top speed";
    EXPECT_LT(r.topKmh, h.topSpeedKmh * 1.05f) << "no faster than its gearing allows";
    EXPECT_LT(r.stopMetres, 45.f) << "a stop from 80 km/h";
    // The taxi leaves the world before the next one arrives. Neither o nor car may be used from
    // here on.
    world().Destroy(o);
    Frames(1);
  }
  ASSERT_EQ(runs.size(), size_t(kPlayerVehicleCount));
  // Positions in the vehicle list, also relied on by the silhouette checks in the next test.
  // Reordering the taxis means changing both places. Comparisons are strict, so no other taxi may
  // even tie with these two, while the remaining ones are free to tie among themselves.
  const int sports = 3, van = 2;
  for (int i = 0; i < kPlayerVehicleCount; ++i) {
    if (i != sports) {
      EXPECT_GT(runs[sports].kmhAfter4s, runs[size_t(i)].kmhAfter4s) << "the sports taxi pulls away fastest, " << i;
      EXPECT_GT(runs[sports].topKmh, runs[size_t(i)].topKmh) << i;
    }
    if (i != van) {
      EXPECT_LT(runs[van].kmhAfter4s, runs[size_t(i)].kmhAfter4s) << "the van is the slowest, " << i;
      EXPECT_LT(runs[van].topKmh, runs[size_t(i)].topKmh) << i;
    }
    std::printf("vehicle %d: %.0f km/h after 4 s, top %.0f km/h, stop from 80 in %.1f m, turn %.0f deg\n", i,
                runs[size_t(i)].kmhAfter4s, runs[size_t(i)].topKmh, runs[size_t(i)].stopMetres,
                runs[size_t(i)].turnDeg);
  }
}

TEST_F(PlayerModelsTest, EveryTaxiIsCheapToDrawAndCarriesItsLightsAndSounds) {
  std::vector<float> lengths, heights;
  for (int i = 0; i < kPlayerVehicleCount; ++i) {
    SCOPED_TRACE(PlayerVehicleName(i));
    SceneObject* o = Spawn(PlayerType::Vehicle, i, {float(i) * 10.f, 0.1f, 0.f});
    ASSERT_NE(o, nullptr);
    ASSERT_NE(o->GetBehaviour<PlayerHandler>(), nullptr);
    EXPECT_EQ(o->GetBehaviour<PlayerHandler>()->playerType, PlayerType::Vehicle);
    // CostOf counts inactive parts too, so indicators that are dark at this moment still use up
    // the budget.
    const test::DrawCost cost = test::CostOf(*o);
    EXPECT_LE(cost.renderers, 8) << "body, lamps, indicators and four wheels";
    EXPECT_LE(cost.triangles, 4000u);
    auto* car = o->GetBehaviour<CarController>();
    ASSERT_EQ(car->wheels.size(), 4u);
    ASSERT_EQ(car->hazardLights.size(), 1u);
    // Hazards blink the indicator object.
    car->ToggleHazardIndicators();
    // Looks for both states instead of expecting one at a given frame, so the test does not depend
    // on the blink's phase. A blink too slow to show both within 80 frames would fail and need a
    // longer loop.
    bool lit = false, dark = false;
    for (int f = 0; f < 80; ++f) {
      Frames(1);
      (car->hazardLights[0].Get()->activeSelf() ? lit : dark) = true;
    }
    EXPECT_TRUE(lit && dark);
    // Headlights: lamps glow and the beams light up; off again by day.
    auto* lights = o->GetBehaviour<VehicleLights>();
    ASSERT_NE(lights, nullptr);
    ASSERT_EQ(lights->beams.size(), 2u);
    // On comes first, so that the second pass proves the lights go out again and does not merely
    // find them in a dark starting state.
    for (bool on : {true, false}) {
      lights->SetHeadlights(on);
      Frames(1);
      EXPECT_EQ(lights->headMat->unlit, on);
      EXPECT_EQ(lights->beams[0].Get()->intensity > 0.f, on);
    }
    auto* sound = o->GetBehaviour<VehicleSound>();
    ASSERT_NE(sound, nullptr);
    // Stops the test here if the source or its clip is missing, since the next check goes through
    // the same pointer.
    ASSERT_TRUE(sound->engine.Get() && sound->engine.Get()->clip);
    EXPECT_TRUE(sound->engine.Get()->isPlaying()) << "the engine runs from the start";
    EXPECT_TRUE(sound->crashClip);
    // Wheels sit under the body, the body on the wheels.
    const Bounds b = test::MeshBoundsIn(*o);
    // The bounds are in the taxi's own space, so neither its place in the row nor its heading
    // changes them: z is the length and y the height.
    lengths.push_back(b.size().z);
    heights.push_back(b.size().y);
  }
  // Silhouettes: the van the tallest, the sports taxi the lowest, the compact the shortest.
  EXPECT_EQ(std::max_element(heights.begin(), heights.end()) - heights.begin(), 2);
  // The distance from begin() is the vehicle index, because the sizes were pushed in that order.
  // On a tie the lowest index is the one found.
  EXPECT_EQ(std::min_element(heights.begin(), heights.end()) - heights.begin(), 3);
  EXPECT_EQ(std::min_element(lengths.begin(), lengths.end()) - lengths.begin(), 0);
}

// Braking and reversing light the tail lamps whatever the headlights do.
TEST_F(PlayerModelsTest, TailLampsLightWhileBraking) {
  CarController* car = SpawnCar(0);
  ASSERT_NE(car, nullptr);
  auto* lights = car->sceneObject()->GetBehaviour<VehicleLights>();
  // With the headlights off, a glowing tail lamp can only come from the brake.
  lights->SetHeadlights(false);
  Drive(*car, {1.f, 0.f, 0.f, 0.f}, 2.f);
  EXPECT_FALSE(lights->braking());
  EXPECT_FALSE(lights->tailMat->unlit);
  // Two seconds of throttle have given the taxi some speed, and 0.3 s is short enough that it is
  // still slowing down when the lamps are looked at.
  Drive(*car, {0.f, 1.f, 0.f, 0.f}, 0.3f);
  EXPECT_TRUE(lights->braking());
  EXPECT_TRUE(lights->tailMat->unlit);
  EXPECT_GT(lights->tailMat->emissive.x, 0.f);
}

// Without a hand on the switch a taxi's headlights follow the city's look: on at night, off by
// day, whichever is set before or after the taxi arrives.
TEST_F(PlayerModelsTest, HeadlightsFollowTheCityLook) {
  auto* look = world().CreateObject("City")->AddBehaviour<CityLook>();
  look->SetVariant(CitySceneType::Night);
  CarController* car = SpawnCar(1);
  ASSERT_NE(car, nullptr);
  auto* lights = car->sceneObject()->GetBehaviour<VehicleLights>();
  ASSERT_TRUE(lights->followCity);
  // The lights need not change in the very frame the look does, so they get up to 1.5 s to follow.
  EXPECT_TRUE(RunUntil([&] { return lights->headlights(); }, 1.5f)) << "on at night";
  EXPECT_TRUE(lights->headMat->unlit);
  look->SetVariant(CitySceneType::Day);
  EXPECT_TRUE(RunUntil([&] { return !lights->headlights(); }, 1.5f)) << "off by day";
  // Day has just turned the lights off, so finding them on later is the work of the hand switch.
  // The change to Snow shows that a new look does not take the switch back.
  lights->SetHeadlights(true);
  look->SetVariant(CitySceneType::Snow);
  Frames(60);
  EXPECT_TRUE(lights->headlights()) << "a switch set by hand stays";
}

TEST_F(PlayerModelsTest, EveryCharacterStandsWalksAndRunsOnItsLegs) {
  for (int i = 0; i < kPlayerCharacterCount; ++i) {
    SCOPED_TRACE(PlayerCharacterName(i));
    SceneObject* o = Spawn(PlayerType::Character, i, {float(i) * 6.f, 0.f, 0.f});
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->tag, "Player");
    EXPECT_EQ(o->GetBehaviour<PlayerHandler>()->playerType, PlayerType::Character);
    auto* mover = o->GetBehaviour<ThirdPersonCharacter>();
    auto* anim = o->GetBehaviour<Animator>();
    ASSERT_TRUE(mover && anim);
    EXPECT_LE(test::CostOf(*o).renderers, 5);
    Frames(30);
    EXPECT_EQ(anim->currentState(), "Idle");
    struct Case {
      const char* what;
      float forward;
      bool run;
      // The order matters, as the same character goes through all three without a reset: "stop"
      // proves that it leaves the run again, and it also leaves the character standing when the
      // next one spawns.
      const char* state;
    } cases[] = {{"walk", 1.f, false, "Walk"}, {"run", 1.f, true, "Run"}, {"stop", 0.f, false, "Idle"}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      const float f = c.forward;
      // The mover keeps this callback after the loop has moved on, so the value is captured by
      // copy; a reference would dangle.
      mover->axes = [f](std::string_view axis) { return axis == "Vertical" ? f : 0.f; };
      mover->run = c.run;
      const Vec3 from = o->position();
      Frames(60);
      EXPECT_EQ(anim->currentState(), c.state);
      if (c.forward > 0.f) {
        EXPECT_GT(o->position().z - from.z, c.run ? 3.f : 1.f) << "moves ahead";
        // One frame could catch the leg in mid-stride, so the widest angle over 30 frames counts.
        // A leg swung 20 degrees the other way reads as 340, and the smaller of 340 and 360 - 340
        // gives 20 again.
        float swing = 0.f;
        for (int k = 0; k < 30; ++k) {
          Frames(1);
          const float x = math::ToEuler(o->Find("Leg_L")->localRotation()).x;
          swing = std::max(swing, std::min(x, 360.f - x));
        }
        EXPECT_GT(swing, c.run ? 30.f : 15.f) << "the legs stride";
      }
    }
  }
}

// The data assets the vehicle screen reads: one per template, bars 0..1, the speed bar ranking
// the taxis the way their handling does.
TEST_F(PlayerModelsTest, PlayerDataNamesItsTemplateAndRanksTheTaxisTruthfully) {
  for (PlayerType type : {PlayerType::Vehicle, PlayerType::Character}) {
    const int count = type == PlayerType::Vehicle ? kPlayerVehicleCount : kPlayerCharacterCount;
    std::vector<float> speedBars;
    for (int i = 0; i < count; ++i) {
      const std::string path = PlayerObjDataPath(PlayerTypeName(type), i);
      SCOPED_TRACE(path);
      auto data = Resources::Load<PlayerObjData>(path);
      ASSERT_TRUE(data);
      EXPECT_FALSE(data->name.empty());
      EXPECT_EQ(data->obj, PlayerTemplatePath(type, i));
      EXPECT_TRUE(Resources::HasTemplate(data->obj));
      ASSERT_GE(data->specs.size(), 4u) << "one value per bar of the vehicle screen";
      EXPECT_EQ(data->specsNumbers.size(), data->specs.size());
      for (float v : data->specs) {
        EXPECT_GE(v, 0.f);
        EXPECT_LE(v, 1.f);
      }
      // Checks both directions at once: the first must cost nothing, and a later one with price 0
      // fails as well.
      EXPECT_EQ(data->price == 0, i == 0) << "the first is free, the others cost";
      speedBars.push_back(data->specs[0]);
    }
    // Only vehicles have a handling to rank by; for characters the bars were just checked for
    // range.
    if (type != PlayerType::Vehicle) continue;
    // Goes through all ordered pairs. A taxi promising 150 km/h needs a strictly longer speed bar
    // than one promising 120, while equal top speeds ask nothing of their bars.
    for (int a = 0; a < count; ++a)
      for (int b = 0; b < count; ++b)
        if (PlayerVehicleHandling(a).topSpeedKmh > PlayerVehicleHandling(b).topSpeedKmh) {
          EXPECT_GT(speedBars[size_t(a)], speedBars[size_t(b)]) << a << " is faster than " << b;
        }
  }
  EXPECT_EQ(log->ErrorCount(), 0) << "no unknown keys or bad values";
}

}  // namespace
}  // namespace velmora::content
