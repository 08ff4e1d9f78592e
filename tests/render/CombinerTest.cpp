// The mesh combiner merges static renderers by material and takes single instances out again.
#include <gtest/gtest.h>

#include "platform/object/World.h"
#include "platform/render/MeshCombiner.h"
#include "platform/render/MeshRenderer.h"
#include "support/TestRuntime.h"

namespace velmora {
namespace {

class CombinerTest : public test::RuntimeFixture {
 protected:
  void SetUp() override {
    RuntimeFixture::SetUp();
    runtime->world().CreateScene("Test", 1);
    root = CreateObject("City");
    root->SetPosition({100.f, 0.f, 0.f});  // merged meshes live in the combiner's space
    combiner = root->AddBehaviour<MeshCombiner>();
    red = Material::Create("Red", Rgba(0xFF0000FFu));
    blue = Material::Create("Blue", Rgba(0x0000FFFFu));
    box = primitives::Box();
    for (int i = 0; i < 6; ++i) {
      SceneObject* o = root->CreateChild("Box" + std::to_string(i));
      o->SetPosition({100.f + float(i) * 10.f, 0.f, 0.f});
      auto* r = o->AddBehaviour<MeshRenderer>();
      r->mesh = box;
      r->material = i % 2 ? blue : red;
      sources.push_back(r);
    }
  }
  MeshRenderer* Combined(const MaterialRef& m) {
    for (MeshRenderer* r : combiner->combinedRenderers())
      if (r->material == m) return r;
    return nullptr;
  }
  SceneObject* root = nullptr;
  MeshCombiner* combiner = nullptr;
  MaterialRef red, blue;
  MeshRef box;
  std::vector<MeshRenderer*> sources;
};

TEST_F(CombinerTest, MergesByMaterialAtStartAndKeepsWorldPlacement) {
  Frames(1);
  ASSERT_EQ(combiner->combinedRenderers().size(), 2u);
  for (MeshRenderer* s : sources) EXPECT_FALSE(s->enabled());
  MeshRenderer* r = Combined(red);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->mesh->triangleCount(), 3 * box->triangleCount());
  // Red boxes stand at world x 100, 120, 140.
  EXPECT_NEAR(r->bounds().min.x, 99.5f, 1e-4f);
  EXPECT_NEAR(r->bounds().max.x, 140.5f, 1e-4f);
  // Only the merged renderers remain to draw.
  int drawn = 0;
  for (MeshRenderer* m : MeshRenderer::All()) drawn += m->mesh ? 1 : 0;
  EXPECT_EQ(drawn, 2);
  EXPECT_EQ(combiner->Combine(), 0);  // nothing left to merge
}

TEST_F(CombinerTest, RemovingAnInstanceTakesOnlyItsTriangles) {
  Frames(1);
  MeshRenderer* r = Combined(red);
  const int first = MeshCombiner::InstanceIdOf(*sources[0]);
  const int middle = MeshCombiner::InstanceIdOf(*sources[2]);
  const int last = MeshCombiner::InstanceIdOf(*sources[4]);
  EXPECT_TRUE(combiner->RemoveInstance(middle));
  EXPECT_EQ(r->mesh->triangleCount(), 2 * box->triangleCount());
  EXPECT_NEAR(r->bounds().max.x, 140.5f, 1e-4f);  // the last box is still where it was
  EXPECT_TRUE(combiner->RemoveInstance(last));
  EXPECT_NEAR(r->bounds().max.x, 100.5f, 1e-4f);
  for (uint32_t i : r->mesh->indices) EXPECT_LT(i, r->mesh->vertices.size());
  EXPECT_TRUE(combiner->ContainsInstance(first));
  EXPECT_EQ(Combined(blue)->mesh->triangleCount(), 3 * box->triangleCount());

  LogCapture log;
  EXPECT_FALSE(combiner->RemoveInstance(middle));  // already gone
  EXPECT_FALSE(combiner->RemoveInstance(-7));
  EXPECT_EQ(log.Count("no combined instance"), 2);
}

TEST_F(CombinerTest, CellsSplitTheMergedMeshes) {
  // World cells of 25: red boxes at x 100, 120, 140 fall in cells 4, 4, 5; blue ones at
  // 110, 130, 150 in 4, 5, 6.
  combiner->cellSize = 25.f;
  Frames(1);
  EXPECT_EQ(combiner->combinedRenderers().size(), 5u);
}

}  // namespace
}  // namespace velmora
