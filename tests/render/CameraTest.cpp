// Camera maths and headless visibility: what the off-screen indicator, the pedestrian spawner
// and pointer picking rely on.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/object/World.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Screen.h"
#include "support/TestRuntime.h"

namespace velmora {
namespace {

// Half the view's height at depth 1 for a vertical field of view of 60 degrees, which these tests
// expect of a new camera. At depth 10 the top edge is at y = 5.77.
constexpr float kTan30 = 0.57735027f;

class CameraTest : public test::RuntimeFixture {
 protected:
  void SetUp() override {
    RuntimeFixture::SetUp();
    runtime->world().CreateScene("Test", 1);
  }
  // With no rotation the camera looks along +Z. The default tag is the one Camera::main() looks
  // for, so pass another to keep a camera out of that search.
  Camera* MakeCamera(const Vec3& pos = Vec3(0.f), const Vec3& euler = Vec3(0.f),
                     const char* tag = "MainCamera") {
    SceneObject* o = CreateObject("Camera");
    o->tag = tag;
    o->SetPosition(pos);
    o->SetEulerAngles(euler);
    return o->AddBehaviour<Camera>();
  }
  // The box is centred on its position, so a default one reaches 0.5 to each side; the visibility
  // numbers below depend on that.
  MeshRenderer* MakeBox(const Vec3& pos, const Vec3& size = Vec3(1.f)) {
    SceneObject* o = CreateObject("Box");
    o->SetPosition(pos);
    auto* r = o->AddBehaviour<MeshRenderer>();
    r->mesh = primitives::Box(size);
    return r;
  }
};

// Compares each component on its own; the tolerance is not a limit on the distance between the
// points.
void ExpectVec(const Vec3& a, const Vec3& b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(CameraTest, WorldToViewportMapsTheViewEdgesAndDepth) {
  Camera* cam = MakeCamera();
  const float aspect = 1280.f / 720.f;
  struct Case {
    Vec3 world, viewport;
  } cases[] = {
      {{0, 0, 10}, {0.5f, 0.5f, 10}},
      {{0, 10 * kTan30, 10}, {0.5f, 1.f, 10}},           // top edge
      {{0, -10 * kTan30, 10}, {0.5f, 0.f, 10}},          // bottom edge
      {{10 * kTan30 * aspect, 0, 10}, {1.f, 0.5f, 10}},  // right edge: +X is right
      {{-5 * kTan30 * aspect, 0, 5}, {0.f, 0.5f, 5}},    // left edge, nearer
      {{0, 0, -10}, {0.5f, 0.5f, -10}},                  // behind: negative depth
  };
  // x is 0.5 + 0.5 * x / (depth * tan 30 * aspect), and the third component is the depth along the
  // view. For the point (1, 0, -10) the divisor is about -10.26, which gives 0.45 and explains the
  // mirroring checked next.
  for (const auto& c : cases) ExpectVec(cam->WorldToViewportPoint(c.world), c.viewport);
  // Behind the camera the projection mirrors: a point to the right lands left of centre.
  EXPECT_LT(cam->WorldToViewportPoint({1.f, 0.f, -10.f}).x, 0.5f);
  // In the camera's own plane the result stays finite.
  const Vec3 flat = cam->WorldToViewportPoint({1.f, 0.f, 0.f});
  // The depth is 0 here, so a plain division by it would give infinity.
  EXPECT_TRUE(std::isfinite(flat.x) && std::isfinite(flat.y));
}

TEST_F(CameraTest, ScreenPointsArePixelsFromTheBottomLeftOfTheCameraRect) {
  Camera* cam = MakeCamera();
  ExpectVec(cam->WorldToScreenPoint({0, 0, 10}), {640.f, 360.f, 10.f});
  cam->rect = {0.5f, 0.f, 0.5f, 1.f};  // right half of the screen
  // The right half starts at pixel 640 and is 640 wide, so its centre is 640 + 320 = 960. The
  // inverse below subtracts that offset again: (960 - 640) / 640 = 0.5, with the depth passed
  // through unchanged.
  ExpectVec(cam->WorldToScreenPoint({0, 0, 10}), {960.f, 360.f, 10.f});
  EXPECT_EQ(cam->pixelWidth(), 640);
  ExpectVec(cam->ScreenToViewportPoint({960.f, 720.f, 3.f}), {0.5f, 1.f, 3.f});
}

TEST_F(CameraTest, ConversionsRoundTripForAMovedTurnedCamera) {
  Camera* cam = MakeCamera({5.f, 2.f, -3.f}, {12.f, 70.f, 0.f});
  // All three points lie in front of the camera. The depth kept in the converted z is what lets
  // the inverse find one point and not a whole ray.
  for (const Vec3 world : {Vec3(20, 4, 9), Vec3(8, -1, 2), Vec3(30, 10, -5)}) {
    const Vec3 v = cam->WorldToViewportPoint(world);
    ExpectVec(cam->ViewportToWorldPoint(v), world, 2e-3f);
    const Vec3 s = cam->WorldToScreenPoint(world);
    ExpectVec(cam->ScreenToWorldPoint(s), world, 2e-3f);
    // The ray through the point's screen position passes through the point.
    const Ray r = cam->ScreenPointToRay(s);
    EXPECT_NEAR(glm::length(r.direction), 1.f, 1e-4f);
    // The direction has unit length, so this dot product is the distance along the ray to the
    // point nearest the target.
    const float t = glm::dot(world - r.origin, r.direction);
    ExpectVec(r.GetPoint(t), world, 5e-3f);
  }
  const Ray centre = cam->ViewportPointToRay({0.5f, 0.5f, 0.f});
  ExpectVec(centre.direction, cam->sceneObject()->forward(), 1e-4f);
  // Rays start on the near plane, not at the camera's position.
  EXPECT_NEAR(glm::dot(centre.origin - cam->sceneObject()->position(), centre.direction),
              cam->nearClipPlane, 1e-4f);
}

TEST_F(CameraTest, OrthographicRaysAreParallel) {
  // Pitched down by 90 degrees, the camera has world +Z as the top of its view, and its height of
  // 10 is the depth of a point on the ground.
  Camera* cam = MakeCamera({0, 10, 0}, {90.f, 0.f, 0.f});
  cam->orthographic = true;
  // This is half the view's height: z = 10 lands on the top edge, as 0.5 + 10 / 20 = 1.
  cam->orthographicSize = 10.f;
  const Ray a = cam->ViewportPointToRay({0.f, 0.f, 0.f}),
            b = cam->ViewportPointToRay({1.f, 1.f, 0.f});
  ExpectVec(a.direction, {0, -1, 0});
  ExpectVec(b.direction, {0, -1, 0});
  EXPECT_NEAR(b.origin.z - a.origin.z, 20.f, 1e-3f);  // top minus bottom: twice the size
  ExpectVec(cam->WorldToViewportPoint({0.f, 0.f, 10.f}), {0.5f, 1.f, 10.f});
}

TEST_F(CameraTest, MainCameraIsTheFirstEnabledTaggedOne) {
  EXPECT_EQ(Camera::main(), nullptr);
  // Created before the tagged cameras and with a greater depth, yet never the main one because of
  // its tag.
  Camera* other = MakeCamera({}, {}, "Untagged");
  other->depth = 5.f;
  Camera* first = MakeCamera();
  Camera* second = MakeCamera();
  // A lower depth must not put this camera ahead of the one created earlier: depth orders
  // allCameras() but does not choose the main camera.
  second->depth = -1.f;
  EXPECT_EQ(Camera::main(), first);
  first->SetEnabled(false);
  EXPECT_EQ(Camera::main(), second);
  // An inactive object takes its camera out of both the main search and the list, even though the
  // camera itself stays enabled.
  second->sceneObject()->SetActive(false);
  EXPECT_EQ(Camera::main(), nullptr);
  first->SetEnabled(true);
  const auto all = Camera::allCameras();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0], first);  // depth 0 before depth 5
  EXPECT_EQ(all[1], other);
}

TEST_F(CameraTest, HeadlessScreenSizeComesFromTheOptions) {
  EXPECT_EQ(Screen::width(), runtime->options().width);
  EXPECT_EQ(Screen::height(), runtime->options().height);
}

TEST_F(CameraTest, IsVisibleMeansInsideTheViewOfAnyEnabledCamera) {
  Camera* cam = MakeCamera();
  cam->farClipPlane = 100.f;
  struct Case {
    const char* what;
    Vec3 pos;
    bool visible;
  } cases[] = {
      {"ahead", {0, 0, 10}, true},
      {"behind", {0, 0, -10}, false},
      {"beyond the far plane", {0, 0, 101}, false},
      {"straddling the far plane", {0, 0, 100.4f}, true},
      // The view widens with distance: the box's far corner decides.
      {"outside the right edge", {10 * kTan30 * 1280.f / 720.f + 1.2f, 0, 10}, false},
      {"overlapping the right edge", {10 * kTan30 * 1280.f / 720.f + 0.4f, 0, 10}, true},
      {"above the view", {0, 10 * kTan30 + 0.9f, 10}, false},
      {"touching the top edge", {0, 10 * kTan30 + 0.7f, 10}, true},
  };
  // Earlier boxes stay in the scene. The one at depth 100.4 is hidden behind the one at depth 10
  // and still counts as visible: the test is against the view volume, not for occlusion.
  for (const auto& c : cases) EXPECT_EQ(MakeBox(c.pos)->isVisible(), c.visible) << c.what;
  // Zooming in or pulling the far plane closer changes what is seen at once.
  MeshRenderer* side = MakeBox({4.5f, 0.f, 10.f});
  MeshRenderer* far = MakeBox({0.f, 0.f, 60.f});
  EXPECT_TRUE(side->isVisible());
  // At 20 degrees the view reaches just 3.29 to the side at depth 10.5, while the box begins at x
  // = 4.
  cam->fieldOfView = 20.f;
  EXPECT_FALSE(side->isVisible());
  // The box's near face is at 59.5, past the new far plane.
  cam->farClipPlane = 50.f;
  EXPECT_FALSE(far->isVisible());
}

TEST_F(CameraTest, VisibilityFollowsMovesCamerasLayersAndEnabledFlags) {
  Camera* cam = MakeCamera();
  MeshRenderer* box = MakeBox({0, 0, 10});
  EXPECT_TRUE(box->isVisible());
  box->sceneObject()->SetPosition({0, 0, -10});  // the cached bounds must follow
  EXPECT_FALSE(box->isVisible());
  // Turned half round, the camera faces -Z, where the box now is.
  cam->sceneObject()->SetEulerAngles({0.f, 180.f, 0.f});
  EXPECT_TRUE(box->isVisible());
  box->sceneObject()->layer = 3;
  cam->cullingMask = ~(1u << 3);
  EXPECT_FALSE(box->isVisible());
  // A second camera that sees the layer is enough.
  Camera* rear = MakeCamera({0, 0, 0}, {0.f, 180.f, 0.f}, "Untagged");
  EXPECT_TRUE(box->isVisible());
  rear->SetEnabled(false);
  EXPECT_FALSE(box->isVisible());
  // The mask is opened again so that the disabled renderer alone accounts for the next result.
  cam->cullingMask = ~0u;
  box->SetEnabled(false);
  EXPECT_FALSE(box->isVisible());
  box->SetEnabled(true);
  box->mesh->vertices.clear();
  box->mesh->indices.clear();
  // The mesh was edited in place and has to be told so; an enabled renderer with nothing in its
  // mesh is not visible.
  box->mesh->MarkDirty();
  EXPECT_FALSE(box->isVisible());
}

TEST_F(CameraTest, AScaledChildIsTestedWithItsWorldBounds) {
  MakeCamera();
  SceneObject* parent = CreateObject("Parent");
  parent->SetPosition({0, 0, -30});
  MeshRenderer* long_box = MakeBox({0, 0, 0});
  // Passing false keeps the local position, so the box moves to its parent at z = -30, wholly
  // behind the camera.
  long_box->sceneObject()->SetParent(parent, false);
  EXPECT_FALSE(long_box->isVisible());
  // Stretched along Z, the box reaches in front of the camera.
  parent->SetLocalScale({1.f, 1.f, 70.f});
  // The box now spans z from -65 to 5. Its centre is still behind the camera, so testing the
  // centre or the unscaled bounds would miss it.
  EXPECT_TRUE(long_box->isVisible());
}

}  // namespace
}  // namespace velmora
