// The street heard from the camera: loudness falls with the distance, sounds sit to the side
// they stand on, and a car in the city plays its engine that way.
#include <gtest/gtest.h>

#include <cmath>

#include "city/Pedestrian.h"
#include "city/PedestrianSpawnerNew.h"
#include "city/PedestrianSystemManager.h"
#include "city/StreetSounds.h"
#include "city/Waypoint.h"
#include "content/citylife/CityLife.h"
#include "platform/audio/AudioSource.h"
#include "platform/object/SceneObject.h"
#include "platform/render/Camera.h"
#include "support/TestRuntime.h"

namespace velmora {
namespace {

// The expected gains are (1 - distance / range) squared: 10 of 40 gives 0.75 * 0.75 = 0.5625, and
// 39 of 40 gives 0.025 * 0.025 = 0.000625. Past the range the result must stay at 0, since
// squaring alone would bring 90 of 40 back up to 1.5625. A range of 0 must give silence as well,
// not a division by zero.
TEST(StreetSoundsMathTest, LoudnessFallsWithTheSquareOfTheWayToSilence) {
  struct Case {
    float distance, range, gain;
  };
  for (Case c : {Case{0.f, 40.f, 1.f}, Case{10.f, 40.f, 0.5625f}, Case{20.f, 40.f, 0.25f},
                 Case{39.f, 40.f, 0.000625f}, Case{40.f, 40.f, 0.f}, Case{90.f, 40.f, 0.f},
                 Case{5.f, 0.f, 0.f}}) {
    EXPECT_NEAR(StreetSounds::Attenuation(c.distance, c.range), c.gain, 1e-6f)
        << c.distance << " of " << c.range;
  }
}

// The listener stands at the origin, and pan is the sideways share of the level direction to the
// source, from -1 (left) to 1 (right). Ahead and behind both give 0, so pan alone does not tell
// them apart.
TEST(StreetSoundsMathTest, PanFollowsTheSideTheSoundStandsOnSeenFromTheCamera) {
  struct Case {
    const char* what;
    Vec3 forward, source;
    float pan;
  };
  // The sine of 45 degrees, about 0.707: the sideways share of a source as far to the side as it
  // is ahead or behind.
  const float r = std::sqrt(0.5f);
  for (Case c : {
           // The last two rows cover height: a camera tilted down still hears a source square to
           // its side at full pan, and a source almost straight below stays centred although it is
           // 0.5 to the right.
           Case{"ahead", {0.f, 0.f, 1.f}, {0.f, 0.f, 20.f}, 0.f},
           Case{"behind", {0.f, 0.f, 1.f}, {0.f, 0.f, -20.f}, 0.f},
           Case{"square right", {0.f, 0.f, 1.f}, {15.f, 0.f, 0.f}, 1.f},
           Case{"square left", {0.f, 0.f, 1.f}, {-15.f, 0.f, 0.f}, -1.f},
           Case{"ahead right", {0.f, 0.f, 1.f}, {10.f, 0.f, 10.f}, r},
           Case{"behind left", {0.f, 0.f, 1.f}, {-10.f, 0.f, -10.f}, -r},
           Case{"looking east, north is left", {1.f, 0.f, 0.f}, {0.f, 0.f, 30.f}, -1.f},
           Case{"looking down at a slant", {0.f, -0.6f, 0.8f}, {12.f, -3.f, 0.f}, 1.f},
           Case{"under the listener", {0.f, 0.f, 1.f}, {0.5f, -4.f, 0.f}, 0.f},
       }) {
    for (float width : {1.f, 0.7f})
      EXPECT_NEAR(StreetSounds::Pan({0.f, 0.f, 0.f}, c.forward, c.source, width), c.pan * width,
                  1e-5f)
          << c.what << ", width " << width;
  }
}

// A car standing to the camera's right on a bare street plays its engine there.
class StreetSoundsTest : public test::RuntimeFixture {};

TEST_F(StreetSoundsTest, ACarToTheRightIsHeardOnTheRightAndSoftlyFarAway) {
  content::DefineCityLifeLayers();
  SceneObject* camObj = world().CreateObject("Camera");
  camObj->tag = "MainCamera";
  camObj->AddBehaviour<Camera>();
  camObj->SetPositionAndRotation({0.f, 2.f, 0.f}, math::LookRotation({0.f, 0.f, 1.f}));
  auto* spawner = camObj->CreateChild("Spawner")->AddBehaviour<PedestrianSpawnerNew>();
  auto* manager = world().CreateObject("Traffic")->AddBehaviour<PedestrianSystemManager>();
  manager->spawner = spawner;
  // With no fill at the start and a long delay, the one pooled car is left for the test to take
  // from the first waypoint.
  manager->spawnAllAvailableInStart = false;
  manager->timeDelay = 1000.f;
  manager->pooledPediParent = world().CreateObject("Pool");
  // A lane running north past the camera's right side, 12 m off.
  content::BuildWaypointChain(*manager, {{12.f, 0.f, -40.f}, {12.f, 0.f, 40.f}}, true);
  content::MakeTrafficAgent(manager->pooledPediParent.Get(), 0);
  Frames(1);
  SceneObject* car = manager->waypointObjects[0]->GetBehaviour<Waypoint>()->InitPooled_Pedestrian();
  ASSERT_NE(car, nullptr);
  // An idle car stays where each case puts it, and the volume expected below is that of a standing
  // car.
  car->GetBehaviour<Pedestrian>()->movementType = Pedestrian::MovementType::IDLE;
  auto* sounds = car->GetBehaviour<StreetSounds>();
  auto* engine = sounds->loopSource.Get();
  ASSERT_NE(engine, nullptr);

  struct Case {
    Vec3 at;
    bool right;
  };
  // From the camera at height 2 these are about 12.2, 32.4 and 20.7 m away, so audibleRange has to
  // exceed 32.4 for the second car to be playing.
  for (Case c : {Case{{12.f, 0.f, 0.f}, true}, Case{{12.f, 0.f, 30.f}, true},
                 Case{{-20.f, 0.f, 5.f}, false}}) {
    car->SetPosition(c.at);
    Frames(20);
    const float d = math::Distance(c.at, spawner->sceneObject()->position());
    SCOPED_TRACE(testing::Message() << "car at " << c.at.x << "," << c.at.z);
    EXPECT_TRUE(engine->isPlaying());
    // Standing: the idle hum at half the loudness for the distance.
    EXPECT_NEAR(engine->volume, 0.5f * sounds->maxVolume * StreetSounds::Attenuation(d, sounds->audibleRange),
                1e-4f);
    EXPECT_EQ(engine->panStereo > 0.f, c.right);
    EXPECT_LE(std::fabs(engine->panStereo), sounds->panWidth + 1e-6f);
  }
  // About 71 m away: the source must stop, not just play on at zero volume.
  car->SetPosition({12.f, 0.f, 70.f});
  Frames(20);
  EXPECT_FALSE(engine->isPlaying()) << "out of earshot";
}

}  // namespace
}  // namespace velmora
