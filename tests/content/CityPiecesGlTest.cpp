// The city's pieces drawn on the offscreen driver: every piece shows its outside to a camera
// looking at it from where a player would, in the colour its surface's material gives it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "content/city/CityPieces.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSettings.h"
#include "render/GlFixture.h"

namespace velmora::content {
namespace {

using test::B;
using test::G;
using test::R;

class CityPiecesGlTest : public test::GlFixture {
 protected:
  void SetUp() override {
    GlFixture::SetUp();
    if (HasFatalFailure()) return;
    runtime->world().CreateScene("Test", 1);
    camObj = CreateObject("Camera");
    camObj->tag = "MainCamera";
    cam = camObj->AddBehaviour<Camera>();
    cam->clearFlags = CameraClear::SolidColor;
    cam->backgroundColor = {1.f, 0.f, 1.f, 1.f};  // magenta: nothing drawn
  }
  /// Draws one surface of the geometry unlit in pure green (times its vertex colours).
  SceneObject* Show(CityGeometry& g, CitySurface s, uint32_t rgba) {
    auto mesh = std::make_shared<Mesh>(g.meshes[size_t(s)]);
    mesh->MarkDirty();
    SceneObject* o = CreateObject(CitySurfaceName(s));
    auto* r = o->AddBehaviour<MeshRenderer>();
    r->mesh = mesh;
    r->material = Material::Create("Flat", Rgba(rgba));
    r->material->unlit = true;
    r->material->fog = false;
    return o;
  }
  SceneObject* camObj = nullptr;
  Camera* cam = nullptr;
};

struct PieceCase {
  const char* name;
  std::function<void(CityGeometry&)> build;
  CitySurface surface;
  Vec3 eye, target;
};

TEST_F(CityPiecesGlTest, PiecesShowTheirOutsideFromWhereTheyAreSeen) {
  const PieceCase cases[] = {
      {"road seen from above",
       [](CityGeometry& g) { AddRoadSpan(g, {{-40.f, 0.f, 0.f}, {40.f, 0.f, 0.f}, 10.f, 3.f}); },
       CitySurface::Asphalt, {0.f, 30.f, -1.f}, {0.f, 0.f, 0.f}},
      {"road along z from a driver's seat",
       [](CityGeometry& g) { AddRoadSpan(g, {{0.f, 0.f, -40.f}, {0.f, 0.f, 60.f}, 10.f, 3.f}); },
       CitySurface::Asphalt, {1.f, 1.4f, -20.f}, {1.f, 0.f, 10.f}},
      {"sidewalk beside the road",
       [](CityGeometry& g) { AddRoadSpan(g, {{0.f, 0.f, -40.f}, {0.f, 0.f, 60.f}, 10.f, 4.f}); },
       CitySurface::Pavement, {6.8f, 12.f, -1.f}, {6.8f, 0.f, 0.f}},
      {"junction asphalt",
       [](CityGeometry& g) {
         AddJunction(g, Vec3(0.f), {{{0, 0, 1}}, {{1, 0, 0}}, {{0, 0, -1}}, {{-1, 0, 0}}});
       },
       CitySurface::Asphalt, {0.5f, 30.f, 0.f}, {0.f, 0.f, 0.f}},
      {"grass plate",
       [](CityGeometry& g) {
         AddPlate(g, {{-20, -20}, {20, -20}, {20, 20}, {-20, 20}}, 0.15f, CitySurface::Ground,
                  0xFFFFFFFFu);
       },
       CitySurface::Ground, {0.f, 30.f, -1.f}, {0.f, 0.f, 0.f}},
      {"open ground",
       [](CityGeometry& g) { AddGroundQuad(g, {-30, -30}, {30, 30}); }, CitySurface::Ground,
       {0.f, 30.f, -1.f}, {0.f, 0.f, 0.f}},
      {"flat roof",
       [](CityGeometry& g) {
         AddBuilding(g, {{{-10, -10}, {10, -10}, {10, 10}, {-10, 10}}, 20.f, FacadeStyle::Office});
       },
       CitySurface::Roof, {0.f, 60.f, -1.f}, {0.f, 0.f, 0.f}},
      {"pitched roof",
       [](CityGeometry& g) {
         AddBuilding(g, {{{-6, -4}, {6, -4}, {6, 4}, {-6, 4}}, 6.f, FacadeStyle::House});
       },
       CitySurface::Roof, {0.f, 40.f, -1.f}, {0.f, 0.f, 0.f}},
      {"building wall",
       [](CityGeometry& g) {
         AddBuilding(g, {{{-10, -10}, {10, -10}, {10, 10}, {-10, 10}}, 20.f, FacadeStyle::Office});
       },
       CitySurface::Structure, {0.f, 2.f, -40.f}, {0.f, 2.f, 0.f}},
      {"tree crown",
       [](CityGeometry& g) { AddTree(g, Vec3(0.f), TreeKind::Round, 2.f); }, CitySurface::Foliage,
       {0.f, 7.f, -14.f}, {0.f, 7.f, 0.f}},
      {"water",
       [](CityGeometry& g) { AddWater(g, {{-30, -30}, {30, -30}, {30, 30}, {-30, 30}}, -2.f); },
       CitySurface::Structure, {0.f, 20.f, -1.f}, {0.f, -2.f, 0.f}},
  };
  for (const PieceCase& c : cases) {
    SCOPED_TRACE(c.name);
    camObj->SetPosition(c.eye);
    camObj->LookAt(c.target);
    CityGeometry g;
    c.build(g);
    SceneObject* shown = Show(g, c.surface, 0x00FF00FFu);
    Frames(1);
    // Green (darkened by the piece's own vertex colours), not the magenta background: the
    // surface faces the camera and is not culled as a back face.
    const uint32_t px = Pixel(80, 45);
    EXPECT_EQ(R(px), 0) << std::hex << px;
    EXPECT_GT(G(px), 40) << std::hex << px;
    EXPECT_EQ(B(px), 0) << std::hex << px;
    shown->SetActive(false);
  }
}

// Windows are painted on the walls by the shader: a facade shows wall, dark panes and, where
// the look lights them, glowing ones, each a fair share of the windowed part of the wall.
TEST_F(CityPiecesGlTest, WallsPaintTheirWindowsLitAtRandom) {
  RenderSettings& rs = runtime->world().activeScene()->Extension<RenderSettings>();
  rs.ambientSky = rs.ambientGround = Vec3(1.f);  // colours as they are
  rs.fog = false;
  CityGeometry g;
  AddBuilding(g, {{{-30, -10}, {30, -10}, {30, 10}, {-30, 10}}, 40.f, FacadeStyle::Office, false, 5u});
  auto mesh = std::make_shared<Mesh>(g.meshes[size_t(CitySurface::Structure)]);
  mesh->MarkDirty();
  auto* r = CreateObject("Walls")->AddBehaviour<MeshRenderer>();
  r->mesh = mesh;
  r->material = Material::Create("Walls", Vec4(1.f));
  r->material->windows = true;
  r->material->windowGlass = {0.f, 0.f, 0.5f};
  r->material->windowLit = {0.f, 0.5f, 0.f};
  r->material->windowGlow = {0.f, 0.3f, 0.f};
  camObj->SetPosition({0.f, 20.f, -40.f});
  camObj->LookAt({0.f, 20.f, 0.f});
  Frames(1);
  int wall = 0, dark = 0, lit = 0;
  for (int y = 0; y < 90; y += 2)
    for (int x = 0; x < 160; x += 2) {
      const uint32_t px = Pixel(x, y);
      if (R(px) > 100) ++wall;                                    // sandstone, concrete
      else if (B(px) > 80 && G(px) < 40) ++dark;                  // a pane
      else if (G(px) > 180 && B(px) < 10) ++lit;                  // a lit pane, glowing
    }
  const int all = 80 * 45;
  EXPECT_EQ(wall + dark + lit, all);  // the facade fills the view
  EXPECT_GT(wall, all / 4);
  EXPECT_GT(dark, all / 10);
  EXPECT_GT(lit, all / 20);
  // About two in five windows lit (whole floors now and then), not all, not none.
  EXPECT_GT(lit * 4, lit + dark);
  EXPECT_LT(lit * 10, (lit + dark) * 7);
}

}  // namespace
}  // namespace velmora::content
