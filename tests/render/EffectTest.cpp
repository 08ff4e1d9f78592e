// Billboard effects and blob shadows are simulated without a GPU.
#include <gtest/gtest.h>

#include "platform/object/World.h"
#include "platform/render/BillboardEffect.h"
#include "platform/render/BlobShadow.h"
#include "support/TestRuntime.h"

namespace velmora {
namespace {

// Steps particle effects and shadow placement through time and checks the numbers they hold, with
// no pixels involved. SetUp builds the base runtime first, then a scene for the objects, and sets
// the frame time to 0.05 s. The particle counts and ages expected below rest on that step:
// Frames(4) is 0.2 s.
class EffectTest : public test::RuntimeFixture {
 protected:
  void SetUp() override {
    RuntimeFixture::SetUp();
    runtime->world().CreateScene("Test", 1);
    frameTime = 0.05f;
  }
};

TEST_F(EffectTest, ABurstLivesItsLifetimeAndFades) {
  auto* fx = CreateObject("Sparkle")->AddBehaviour<BillboardEffect>();
  fx->burstCount = 10;
  fx->lifetime = 0.5f;
  // Without jitter all ten expire together, so the 11 frames run below, 0.55 s, outlast them.
  fx->lifetimeJitter = 0.f;
  fx->spread = 0.5f;
  fx->duration = 0.5f;
  fx->Play();
  EXPECT_EQ(fx->particles().size(), 10u);
  Frames(4);  // 0.2 s
  EXPECT_EQ(fx->particles().size(), 10u);
  for (auto& p : fx->particles()) EXPECT_GT(p.position.y, 0.f);  // thrown upwards
  Frames(7);                                                     // past 0.5 s
  EXPECT_TRUE(fx->particles().empty());
  EXPECT_FALSE(fx->isPlaying());
  const Vec4 mid = fx->ColorAt(0.5f);
  EXPECT_NEAR(mid.a, 0.5f * (fx->startColor.a + fx->endColor.a), 1e-5f);
  EXPECT_NEAR(fx->SizeAt(1.f), fx->endSize, 1e-6f);
  EXPECT_NEAR(fx->SizeAt(2.f), fx->endSize, 1e-6f);  // clamped past the end
}

TEST_F(EffectTest, LoopingEmitsUntilStoppedOrClearedAndHonoursTheCap) {
  SceneObject* o = CreateObject("Fountain");
  auto* fx = o->AddBehaviour<BillboardEffect>();
  fx->playOnEnable = false;
  fx->burstCount = 0;
  fx->emissionRate = 100.f;
  fx->lifetime = 10.f;
  fx->maxParticles = 30;
  fx->loop = true;
  fx->Play();
  Frames(2);  // 0.1 s: 10 particles
  EXPECT_EQ(fx->particles().size(), 10u);
  // Uncapped, the total would reach 110; nothing expires meanwhile, as the lifetime is 10 s.
  Frames(20);
  EXPECT_EQ(fx->particles().size(), 30u);
  fx->Stop();
  // With the cap raised, 0.25 s more at 100 a second would add 25, so a steady 30 shows that Stop
  // ended the emission.
  fx->maxParticles = 100;
  Frames(5);
  EXPECT_EQ(fx->particles().size(), 30u);
  o->SetActive(false);  // a pooled effect comes back clean
  EXPECT_TRUE(fx->particles().empty());
  o->SetActive(true);
  fx->Play();
  Frames(2);
  ASSERT_FALSE(fx->particles().empty());
  fx->Clear();  // gone at once, and nothing more comes
  EXPECT_TRUE(fx->particles().empty());
  Frames(5);
  EXPECT_TRUE(fx->particles().empty());
}

TEST_F(EffectTest, PausedTimeFreezesParticles) {
  auto* fx = CreateObject("Sparkle")->AddBehaviour<BillboardEffect>();
  Frames(1);
  // A copy, since the live list is compared with it after the pause.
  const auto before = fx->particles();
  ASSERT_FALSE(before.empty()) << "the effect plays on its first frame";
  Time::SetTimeScale(0.f);
  Frames(10);
  ASSERT_EQ(fx->particles().size(), before.size());
  for (size_t i = 0; i < before.size(); ++i)
    EXPECT_EQ(fx->particles()[i].position, before[i].position);
  Time::SetTimeScale(1.f);
}

TEST_F(EffectTest, BlobShadowLiesOnTheGroundAndFadesWithHeight) {
  SceneObject* car = CreateObject("Car");
  auto* s = car->AddBehaviour<BlobShadow>();
  s->opacity = 0.5f;
  s->fadeHeight = 4.f;
  Vec3 c;
  car->SetPosition({3.f, 0.f, 7.f});
  EXPECT_NEAR(s->Placement(c), 0.5f, 1e-5f);
  EXPECT_NEAR(c.x, 3.f, 1e-5f);
  EXPECT_NEAR(c.y, 0.02f, 1e-5f);
  // Half of fadeHeight above the ground halves the opacity: 0.5 * (1 - 2 / 4) = 0.25.
  car->SetPosition({3.f, 2.f, 7.f});
  EXPECT_NEAR(s->Placement(c), 0.25f, 1e-5f);
  car->SetPosition({3.f, 5.f, 7.f});
  EXPECT_EQ(s->Placement(c), 0.f);
  car->SetPosition({3.f, 4.5f, 7.f});
  // A height of 4.5 is past fadeHeight when measured from ground at 0, so the full 0.5 expected
  // below can only come from measuring from the probe's deck.
  BlobShadow::SetGroundProbe([](const Vec3&, float& y) {
    y = 4.5f;  // a raised deck under the car
    return true;
  });
  EXPECT_NEAR(s->Placement(c), 0.5f, 1e-5f);
  EXPECT_NEAR(c.y, 4.52f, 1e-5f);
  // The probe is set through a static call, not on this one shadow, so it is taken away again at
  // the end.
  BlobShadow::SetGroundProbe(nullptr);
}

}  // namespace
}  // namespace velmora
