// The four looks of the city drawn on the offscreen driver and read back: the same streets
// under a day sky, a dark night, autumn's warm light and a white snowy cover.
#include <gtest/gtest.h>

#include <map>

#include "content/city/CityBuilder.h"
#include "content/city/CityLayout.h"
#include "content/city/CityLook.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Resources.h"
#include "render/GlFixture.h"

namespace velmora::content {
namespace {

using test::B;
using test::G;
using test::R;

int Sum(uint32_t c) {
  return R(c) + G(c) + B(c);
}

class CityLookGlTest : public test::GlFixture {};

TEST_F(CityLookGlTest, EachVariantColoursTheSameStreets) {
  Resources::SetRoot(VELMORA_RESOURCE_DIR);
  auto layout = SharedCityLayout();
  ASSERT_TRUE(layout);
  runtime->world().CreateScene("City", 2);
  SceneObject* city = BuildCityNow(*runtime->world().scenes().back(), CityBuildDef{}, layout);
  ASSERT_NE(city, nullptr);
  auto* look = city->GetBehaviour<CityLook>();
  SceneObject* camObj = CreateObject("Main Camera");
  camObj->tag = "MainCamera";
  auto* cam = camObj->AddBehaviour<Camera>();
  cam->nearClipPlane = 0.5f;

  // From the driver's seat at the first start, and from above the first park.
  const auto& s = layout->spawns.front();
  const Vec3 ahead = Yawed({0.f, 0.f, 1.f}, s.heading);
  const auto& park = layout->areas.front();
  Vec2 pc(0.f);
  for (const Vec2& v : park.outline) pc += v;
  pc /= float(park.outline.size());
  struct Shot {
    uint32_t sky, road, park;
    int total = 0;
  };
  std::map<CitySceneType, Shot> shots;
  for (CitySceneType v : {CitySceneType::Day, CitySceneType::Night, CitySceneType::Autumn,
                          CitySceneType::Snow}) {
    SCOPED_TRACE(CityVariantOf(v).name);
    look->SetVariant(v);
    Shot& shot = shots[v];
    camObj->SetPosition(s.position + Vec3(0.f, 1.5f, 0.f));
    camObj->LookAt(s.position + ahead * 20.f + Vec3(0.f, 1.5f, 0.f));
    Frames(2);
    shot.sky = Pixel(80, 2);
    shot.road = Pixel(80, 85);
    for (int y = 0; y < 90; y += 10)
      for (int x = 0; x < 160; x += 10) shot.total += Sum(Pixel(x, y));
    // Straight down onto the park, between its paths.
    camObj->SetPosition({pc.x + 9.f, 40.f, pc.y + 9.f});
    camObj->LookAt({pc.x + 9.f, 0.f, pc.y + 9.2f});
    Frames(2);
    shot.park = Pixel(80, 45);
  }
  const Shot &day = shots[CitySceneType::Day], &night = shots[CitySceneType::Night];
  const Shot &autumn = shots[CitySceneType::Autumn], &snow = shots[CitySceneType::Snow];
  // Day: a blue sky, grey asphalt, green grass.
  EXPECT_GT(B(day.sky), R(day.sky) + 30) << std::hex << day.sky;
  EXPECT_LT(std::abs(R(day.road) - B(day.road)), 30) << std::hex << day.road;
  EXPECT_GT(G(day.park), R(day.park) + 20) << std::hex << day.park;
  EXPECT_GT(G(day.park), B(day.park) + 20) << std::hex << day.park;
  // Night: the whole view far darker.
  EXPECT_LT(night.total * 2, day.total);
  EXPECT_LT(Sum(night.sky), 120) << std::hex << night.sky;
  // Autumn: warm grass and a warm horizon.
  EXPECT_GT(R(autumn.park), B(autumn.park) + 30) << std::hex << autumn.park;
  EXPECT_LT(G(autumn.park), G(day.park) + 40) << std::hex << autumn.park;
  // Snow: white cover on the park, a lighter road than on a dry day.
  EXPECT_GT(R(snow.park), 170) << std::hex << snow.park;
  EXPECT_GT(G(snow.park), 170) << std::hex << snow.park;
  EXPECT_GT(B(snow.park), 170) << std::hex << snow.park;
  EXPECT_GT(Sum(snow.road), Sum(day.road) + 30) << std::hex << snow.road << " " << day.road;
}

// Static chunk meshes go to the GPU within the step that builds them, so a build holds one
// chunk's CPU copies at a time whatever the loader's frame budget packs into a frame.
TEST_F(CityLookGlTest, EachChunkStepLeavesItsMeshesOnTheGpuOnly) {
  Resources::SetRoot(VELMORA_RESOURCE_DIR);
  auto layout = SharedCityLayout();
  ASSERT_TRUE(layout);
  Scene* scene = runtime->world().CreateScene("City", 2);
  CityBuildJob job(layout, CityBuildDef{});
  size_t staticMeshes = 0;
  while (!job.Step(*scene)) {
    SCOPED_TRACE("after step " + std::to_string(job.stepsDone()));
    std::vector<SceneObject*> open{job.root()};
    while (!open.empty()) {
      SceneObject* o = open.back();
      open.pop_back();
      for (const auto& c : o->children()) open.push_back(c.get());
      auto* r = o->GetBehaviour<MeshRenderer>();
      if (!r || !r->mesh || !r->mesh->gpuOnly) continue;
      ++staticMeshes;
      ASSERT_TRUE(r->mesh->released()) << r->mesh->name;
      EXPECT_TRUE(r->mesh->vertices.empty() && r->mesh->indices.empty()) << r->mesh->name;
    }
  }
  EXPECT_GT(staticMeshes, 100u);
  // Drawn from the GPU copies: the street ahead of the first start is there.
  SceneObject* camObj = CreateObject("Main Camera");
  camObj->tag = "MainCamera";
  auto* cam = camObj->AddBehaviour<Camera>();
  cam->nearClipPlane = 0.5f;
  const auto& s = layout->spawns.front();
  camObj->SetPosition(s.position + Vec3(0.f, 1.5f, 0.f));
  camObj->LookAt(s.position + Yawed({0.f, 0.f, 1.f}, s.heading) * 20.f + Vec3(0.f, 1.5f, 0.f));
  Frames(2);
  EXPECT_GT(render->stats().triangles, 1000);
  EXPECT_EQ(log->Count("freed after upload"), 0);
}

}  // namespace
}  // namespace velmora::content
