// The render queue headless: what one camera draws, in which buckets and order, and what
// submitting it costs in draw calls and triangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/object/World.h"
#include "platform/render/BillboardEffect.h"
#include "platform/render/BlobShadow.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderQueue.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/SpriteRenderer.h"
#include "support/TestRuntime.h"

namespace velmora {
namespace {

int64_t Triangles(const MeshRef& mesh) { return int64_t(mesh->indices.size() / 3); }

// A camera at the origin looking along +Z.
class RenderQueueTest : public test::RuntimeFixture {
 protected:
  void SetUp() override {
    RuntimeFixture::SetUp();
    runtime->world().CreateScene("Test", 1);
    SceneObject* o = CreateObject("Camera");
    o->tag = "MainCamera";
    cam = o->AddBehaviour<Camera>();
    cam->farClipPlane = 200.f;
  }
  MeshRenderer* Add(const Vec3& pos, const MeshRef& mesh, const MaterialRef& mat, int layer = 0) {
    SceneObject* o = CreateObject("Thing");
    o->SetPosition(pos);
    o->layer = layer;
    auto* r = o->AddBehaviour<MeshRenderer>();
    r->mesh = mesh;
    r->material = mat;
    return r;
  }
  /// The sorted distances of the transparent list, as z along the view.
  std::vector<float> TransparentDepths() const {
    std::vector<float> z;
    for (const auto& t : queue.transparent()) z.push_back(t.instance.model[14]);
    return z;
  }

  Camera* cam = nullptr;
  RenderQueue queue;
  MeshRef box = primitives::Box();
  MaterialRef grey = Material::Create("Grey", Vec4(0.5f, 0.5f, 0.5f, 1.f));
  MaterialRef red = Material::Create("Red", Vec4(1.f, 0.f, 0.f, 1.f));
  MaterialRef glass = Material::Create("Glass", Vec4(1.f, 1.f, 1.f, 0.4f), BlendMode::AlphaBlend);
};

TEST_F(RenderQueueTest, OpaqueRenderersShareABucketPerMaterialAndMesh) {
  for (float z : {10.f, 12.f, 14.f}) Add({0.f, 0.f, z}, box, grey);
  Add({2.f, 0.f, 10.f}, box, red);
  Add({-2.f, 0.f, 10.f}, box, nullptr);  // the default material
  MeshRef ball = primitives::Box(Vec3(0.5f));
  Add({0.f, 2.f, 10.f}, ball, grey);
  Add({0.f, 0.f, -10.f}, box, grey);  // behind the camera
  Add({0.f, 0.f, 300.f}, box, grey);  // past the far plane
  cam->cullingMask = ~(1u << 5);
  Add({0.f, 0.f, 10.f}, box, grey, 5);  // a layer the camera does not see
  queue.Build(*cam);

  std::vector<size_t> sizes;
  for (const auto& b : queue.buckets())
    if (!b.instances.empty()) sizes.push_back(b.instances.size());
  EXPECT_EQ(sizes, (std::vector<size_t>{3, 1, 1, 1}));
  EXPECT_EQ(queue.visibleRenderers(), 6);
  EXPECT_EQ(queue.culledRenderers(), 2) << "the unseen layer is neither visible nor culled";
  EXPECT_TRUE(queue.transparent().empty());
  EXPECT_EQ(queue.shadows(), nullptr);
  EXPECT_EQ(queue.drawCalls(), 4);
  EXPECT_EQ(queue.triangles(), 5 * Triangles(box) + Triangles(ball));

  // A second build counts afresh, and a bucket nobody uses any more is forgotten.
  queue.Build(*cam);
  EXPECT_EQ(queue.drawCalls(), 4);
  for (MeshRenderer* r : std::vector<MeshRenderer*>(MeshRenderer::All()))
    if (r->mesh == ball) Destroy(r->sceneObject());
  Frames(1);
  queue.Build(*cam);
  EXPECT_EQ(queue.drawCalls(), 3);
  auto ballBuckets = [&](const Mesh* mesh) {
    int n = 0;
    for (const auto& b : queue.buckets()) n += b.mesh.get() == mesh ? 1 : 0;
    return n;
  };
  const Mesh* gone = ball.get();
  queue.Prune();
  EXPECT_EQ(ballBuckets(gone), 1) << "the ball's mesh is still held here";
  ball.reset();
  queue.Prune();
  EXPECT_EQ(ballBuckets(gone), 0);
  EXPECT_EQ(ballBuckets(box.get()), 3) << "grey, red and default boxes are still drawn";
}

// Opaque buckets go nearest first so the depth test rejects hidden pixels before shading; a
// bucket counts by its nearest instance, and a big mesh the camera stands in is nearest of all.
TEST_F(RenderQueueTest, OpaqueBucketsDrawNearestFirst) {
  MaterialRef blue = Material::Create("Blue", Vec4(0.f, 0.f, 1.f, 1.f));
  Add({0.f, 0.f, 40.f}, box, grey);
  Add({1.f, 0.f, 12.f}, box, red);
  Add({-1.f, 0.f, 80.f}, box, red);  // far, but the red bucket's nearest is at 12
  Add({0.f, -1.f, 30.f}, primitives::Box(Vec3(100.f, 1.f, 100.f)), blue);  // under the camera
  queue.Build(*cam);
  std::vector<const Material*> order;
  for (size_t i : queue.opaqueOrder()) order.push_back(queue.buckets()[i].material);
  EXPECT_EQ(order, (std::vector<const Material*>{blue.get(), red.get(), grey.get()}));
  // Buckets nobody sees this frame are left out.
  cam->sceneObject()->SetPosition({0.f, 0.f, 200.f});
  queue.Build(*cam);
  EXPECT_TRUE(queue.opaqueOrder().empty());
}

TEST_F(RenderQueueTest, TransparentMeshesAndSpritesDrawFarthestFirst) {
  for (float z : {5.f, 40.f, 12.f}) Add({0.f, 0.f, z}, box, glass);
  Add({1.f, 0.f, 20.f}, box, grey);
  SceneObject* s = CreateObject("Sprite");
  s->SetPosition({0.f, 0.f, 25.f});
  s->AddBehaviour<SpriteRenderer>()->additive = true;
  SceneObject* hidden = CreateObject("Sprite");
  hidden->SetPosition({0.f, 0.f, -25.f});
  hidden->AddBehaviour<SpriteRenderer>();
  queue.Build(*cam);

  EXPECT_EQ(TransparentDepths(), (std::vector<float>{40.f, 25.f, 12.f, 5.f}));
  const auto& sprite = queue.transparent()[1];
  EXPECT_EQ(sprite.material->blend, BlendMode::Additive);
  EXPECT_TRUE(sprite.material->doubleSided);
  EXPECT_EQ(queue.drawCalls(), 1 + 4);
}

// Forty waiting passengers' glows cost one draw, and what the fog hides completely costs none.
TEST_F(RenderQueueTest, GlowsOfOnePairAreOneDrawAndWhatTheFogHidesIsCulled) {
  RenderSettings& rs = *RenderSettings::Active();
  rs.fog = true;
  rs.fogEnd = 100.f;
  cam->farClipPlane = 500.f;
  MaterialRef glow = Material::Create("Glow", Vec4(1.f, 0.8f, 0.2f, 0.35f), BlendMode::Additive);
  for (int i = 0; i < 40; ++i) Add({float(i % 8) - 4.f, 0.f, 10.f + float(i)}, box, glow);
  Add({0.f, 0.f, 300.f}, box, glow);  // a glow adds light even through full fog: kept
  MaterialRef beacon = Material::Create("Beacon", Vec4(1.f));
  beacon->fog = false;
  Add({0.f, 0.f, 300.f}, box, beacon);  // not fogged: seen from anywhere
  Add({0.f, 0.f, 300.f}, box, grey);    // all fog: culled
  Add({0.f, 0.f, 300.f}, box, glass);   // all fog: culled
  Add({0.f, 0.f, 99.f}, box, red);      // its near side is inside the fog's end: drawn
  queue.Build(*cam);

  ASSERT_EQ(queue.additive().size(), 1u);
  EXPECT_EQ(queue.additive()[0].instances.size(), 41u);
  EXPECT_TRUE(queue.transparent().empty());
  EXPECT_EQ(queue.culledRenderers(), 2);
  EXPECT_EQ(queue.visibleRenderers(), 43);
  EXPECT_EQ(queue.drawCalls(), 3) << "glows, the beacon and the near red box";
  EXPECT_EQ(queue.triangles(), 43 * Triangles(box));

  rs.fog = false;  // no fog: nothing is hidden by it
  queue.Build(*cam);
  EXPECT_EQ(queue.culledRenderers(), 0);
  EXPECT_EQ(queue.drawCalls(), 5);
}

TEST_F(RenderQueueTest, ShadowsAndEachEffectAreOneBatch) {
  SceneObject* car = CreateObject("Car");
  car->SetPosition({0.f, 0.5f, 10.f});
  car->AddBehaviour<BlobShadow>();
  SceneObject* low = CreateObject("Walker");
  low->SetPosition({3.f, 0.f, 10.f});
  low->AddBehaviour<BlobShadow>();
  SceneObject* high = CreateObject("Balloon");
  high->SetPosition({-3.f, 50.f, 10.f});  // far above its fade height: no shadow
  high->AddBehaviour<BlobShadow>();

  auto addEffect = [&](int particles, int layer) {
    SceneObject* o = CreateObject("Sparkles");
    o->SetPosition({0.f, 1.f, 8.f});
    o->layer = layer;
    auto* e = o->AddBehaviour<BillboardEffect>();
    e->burstCount = particles;
    e->lifetime = 5.f;
    return e;
  };
  addEffect(10, 0);
  addEffect(4, 0);
  cam->cullingMask = ~(1u << 3);
  addEffect(7, 3);
  Frames(2);  // effects start on the frame after they are enabled
  queue.Build(*cam);

  ASSERT_NE(queue.shadows(), nullptr);
  EXPECT_EQ(queue.shadows()->mesh->vertices.size(), 2u * 4u);
  ASSERT_EQ(queue.effects().size(), 2u);
  EXPECT_EQ(queue.effects()[0].mesh->indices.size(), 10u * 6u);
  EXPECT_EQ(queue.effects()[1].mesh->indices.size(), 4u * 6u);
  EXPECT_NE(queue.effects()[0].mesh, queue.effects()[1].mesh);
  EXPECT_EQ(queue.effects()[0].blend, BlendMode::Additive);
  EXPECT_EQ(queue.drawCalls(), 1 + 2);
  EXPECT_EQ(queue.triangles(), 2 * 2 + (10 + 4) * 2);

  Destroy(car);
  Destroy(low);
  Frames(1);
  queue.Build(*cam);
  EXPECT_EQ(queue.shadows(), nullptr);
}

// A renderer with a stand-in draws it past its far distance from the camera, measured to the
// nearest point of its bounds, and its own mesh nearer; an empty stand-in is never drawn.
TEST_F(RenderQueueTest, StandInsDrawPastTheirDistance) {
  MeshRef standIn = primitives::Box(Vec3(0.5f));
  const struct {
    float z;
    bool far;
  } cases[] = {{5.f, false}, {20.5f, false}, {21.f, true}, {60.f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.z);
    MeshRenderer* r = Add({0.f, 0.f, c.z}, box, grey);  // its near face is half a metre closer
    r->farMesh = standIn;
    r->farDistance = 20.f;
    queue.Build(*cam);
    ASSERT_EQ(queue.opaqueOrder().size(), 1u);
    EXPECT_EQ(queue.buckets()[queue.opaqueOrder()[0]].mesh, c.far ? standIn : box);
    EXPECT_EQ(queue.triangles(), c.far ? Triangles(standIn) : Triangles(box));
    Destroy(r->sceneObject());
    Frames(1);
  }
  MeshRenderer* r = Add({0.f, 0.f, 60.f}, box, grey);
  r->farMesh = std::make_shared<Mesh>("Empty");
  r->farDistance = 20.f;
  queue.Build(*cam);
  ASSERT_EQ(queue.opaqueOrder().size(), 1u);
  EXPECT_EQ(queue.buckets()[queue.opaqueOrder()[0]].mesh, box);
}

// People's limbs and traffic bodies: many small meshes of one gathered material are one
// world-space mesh and one draw, placed as the instanced shader would have placed them; big or
// GPU-only meshes and other materials keep their buckets.
TEST_F(RenderQueueTest, SmallMeshesOfAGatheredMaterialAreOneWorldSpaceDraw) {
  MaterialRef person = Material::Create("Person", Vec4(1.f));
  person->gathered = true;
  MeshRef arm = primitives::Box(Vec3(0.1f, 0.6f, 0.1f));
  MeshRef head = primitives::Sphere(0.1f, 8, 6);
  MeshRef big = primitives::Plane(4.f, 4.f, 80);  // more vertices than a gather takes
  ASSERT_GT(big->vertices.size(), RenderQueue::kGatherVertexLimit);
  MeshRef chunk = primitives::Box(Vec3(2.f));
  chunk->gpuOnly = true;
  chunk->ReleaseCpuCopy();  // as a city chunk is once it went up
  MeshRenderer* turned = Add({1.f, 2.f, 10.f}, arm, person);
  turned->sceneObject()->SetRotation(math::Euler(0.f, 90.f, 0.f));
  turned->sceneObject()->SetLocalScale(Vec3(2.f));
  Add({-1.f, 0.f, 12.f}, arm, person);
  Add({0.f, 1.f, 11.f}, head, person);
  Add({0.f, 0.f, 30.f}, big, person);
  Add({0.f, 0.f, 20.f}, chunk, person);
  Add({3.f, 0.f, 10.f}, arm, grey);
  Add({0.f, 0.f, -10.f}, arm, person);  // behind the camera
  queue.Build(*cam);

  const RenderQueue::Bucket* gathered = nullptr;
  std::vector<std::pair<const Mesh*, size_t>> others;
  for (size_t i : queue.opaqueOrder()) {
    const auto& b = queue.buckets()[i];
    if (b.mesh != arm && b.mesh != head && b.mesh != big && b.mesh != chunk)
      gathered = &b;
    else
      others.emplace_back(b.mesh.get(), b.instances.size());
  }
  ASSERT_NE(gathered, nullptr);
  EXPECT_EQ(gathered->material, person.get());
  ASSERT_EQ(gathered->instances.size(), 1u);
  EXPECT_EQ(gathered->instances[0].model[0], 1.f);
  EXPECT_EQ(gathered->instances[0].model[12], 0.f) << "its vertices are in world space";
  const Mesh& m = *gathered->mesh;
  EXPECT_EQ(m.indices.size(), 2 * arm->indices.size() + head->indices.size());
  EXPECT_NEAR(gathered->nearest, 0.9f * 0.9f + 1.4f * 1.4f + 9.9f * 9.9f, 1e-3f)
      << "the nearest corner of its nearest part, the turned arm's";
  std::sort(others.begin(), others.end());
  auto expected = std::vector<std::pair<const Mesh*, size_t>>{{arm.get(), 1}, {big.get(), 1}, {chunk.get(), 1}};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(others, expected) << "the grey arm, the big plane and the GPU-only chunk stay as they were";
  EXPECT_EQ(queue.drawCalls(), 4);
  EXPECT_EQ(queue.triangles(), Triangles(arm) * 3 + Triangles(head) + Triangles(big) + int64_t(chunk->triangleCount()));

  // The turned, doubled arm: its vertices and normals carried by its model matrix.
  const Mat4 model = turned->sceneObject()->localToWorldMatrix();
  bool placed = false;
  for (const MeshVertex& v : m.vertices)
    placed = placed || (glm::length(v.position - Vec3(model * Vec4(arm->vertices[0].position, 1.f))) < 1e-4f &&
                        glm::length(v.normal - glm::mat3(model) * arm->vertices[0].normal) < 1e-4f);
  EXPECT_TRUE(placed);
  EXPECT_NEAR(m.bounds().max.y, 2.f + 0.6f, 1e-4f) << "the doubled arm reaches 0.6 m above its centre";

  // Next frame it is filled afresh, not appended to; with nobody in view it draws nothing.
  queue.Build(*cam);
  EXPECT_EQ(gathered->mesh->indices.size(), 2 * arm->indices.size() + head->indices.size());
  cam->sceneObject()->SetPosition({0.f, 0.f, 200.f});
  queue.Build(*cam);
  EXPECT_TRUE(queue.opaqueOrder().empty());

  // A gathered material no renderer holds any more is forgotten with its mesh.
  std::weak_ptr<Mesh> gatheredMesh;
  for (const auto& b : queue.buckets())
    if (b.material == person.get() && b.mesh != arm && b.mesh != head && b.mesh != big && b.mesh != chunk)
      gatheredMesh = b.mesh;
  ASSERT_FALSE(gatheredMesh.expired());
  for (MeshRenderer* r : std::vector<MeshRenderer*>(MeshRenderer::All()))
    if (r->material == person) Destroy(r->sceneObject());
  Frames(1);
  queue.Prune();
  EXPECT_FALSE(gatheredMesh.expired()) << "the material is still held here";
  person.reset();
  queue.Prune();
  EXPECT_TRUE(gatheredMesh.expired());
  int personBuckets = 0;
  for (const auto& b : queue.buckets()) personBuckets += b.mesh == arm || b.mesh == head ? 1 : 0;
  EXPECT_EQ(personBuckets, 1) << "only the grey arm's bucket, whose renderer is still there";
}

}  // namespace
}  // namespace velmora
