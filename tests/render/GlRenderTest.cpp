// The GL ES renderer on the offscreen driver: pixels read back from real frames.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <vector>

#include "GlFixture.h"
#include "platform/render/Camera.h"
#include "platform/render/GlRendererInternal.h"
#include "platform/render/GlShadersInternal.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Screen.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/Texture.h"
#include "platform/render/UiDrawList.h"

namespace velmora {
namespace {

using test::B;
using test::G;
using test::R;

class GlRenderTest : public test::GlFixture {
 protected:
  void SetUp() override {
    GlFixture::SetUp();
    if (HasFatalFailure()) return;
    runtime->world().CreateScene("Test", 1);
    camObj = CreateObject("Camera");
    camObj->tag = "MainCamera";
    cam = camObj->AddBehaviour<Camera>();
    cam->clearFlags = CameraClear::SolidColor;
    cam->backgroundColor = {1.f, 0.f, 0.f, 1.f};
  }
  MeshRenderer* Box(const Vec3& pos, const MaterialRef& m, const Vec3& size = Vec3(1.f)) {
    SceneObject* o = CreateObject("Box");
    o->SetPosition(pos);
    auto* r = o->AddBehaviour<MeshRenderer>();
    r->mesh = primitives::Box(size);
    r->material = m;
    return r;
  }
  static MaterialRef Unlit(uint32_t rgba, BlendMode blend = BlendMode::Opaque) {
    auto m = Material::Create("Unlit", Rgba(rgba), blend);
    m->unlit = true;
    m->fog = false;
    return m;
  }
  SceneObject* camObj = nullptr;
  Camera* cam = nullptr;
};

TEST_F(GlRenderTest, ClearsDrawsFrontFacesAndOrdersCamerasByDepth) {
  Box({0, 0, 5}, Unlit(0x00FF00FFu));
  Frames(1);
  EXPECT_EQ(Pixel(2, 2), 0xFF0000FFu);    // background
  EXPECT_EQ(Pixel(80, 45), 0x00FF00FFu);  // the box's front face survives back-face culling
  // A second camera drawn later covers the right half with its own clear colour.
  auto* overlay = CreateObject("Overlay")->AddBehaviour<Camera>();
  overlay->rect = {0.5f, 0.f, 0.5f, 1.f};
  overlay->depth = 1.f;
  overlay->clearFlags = CameraClear::SolidColor;
  overlay->backgroundColor = {0.f, 0.f, 1.f, 1.f};
  cam->depth = 2.f;  // ... unless it draws first
  Frames(1);
  EXPECT_EQ(Pixel(150, 45), 0xFF0000FFu);
  cam->depth = 0.f;
  Frames(1);
  EXPECT_EQ(Pixel(150, 45), 0x0000FFFFu);
  EXPECT_EQ(render->stats().cameras, 2);
}

// The renderer links most lit builds only when a draw first needs one: a fault in a feature's
// shader source would otherwise show only in the scene that uses it.
TEST_F(GlRenderTest, EveryLitShaderBuildLinks) {
  GlPrograms programs;
  std::string error;
  ASSERT_TRUE(programs.Create(error)) << error;
  EXPECT_EQ(programs.Linked(GlPrograms::kLights), 0u);  // not yet needed
  // The game lets the compiler's state go between loads: builds after that still link.
  programs.ReleaseCompiler();
  ASSERT_TRUE(programs.LinkAll(error)) << error;
  for (int k = 0; k < GlPrograms::kLitVariants; ++k) {
    EXPECT_NE(programs.Linked(k), 0u) << "build " << k;
    EXPECT_EQ(programs.Lit(k).program, programs.Linked(k));
  }
  // Unlit draws ignore local lights and share the build without them.
  EXPECT_EQ(programs.Linked(GlPrograms::kUnlit | GlPrograms::kLights),
            programs.Linked(GlPrograms::kUnlit));
  EXPECT_NE(programs.Linked(GlPrograms::kInstanced), programs.Linked(0));
}

// Warming up draws nothing and leaves no state behind: the frame looks as it would without it,
// and a material gone before its turn is skipped.
TEST_F(GlRenderTest, WarmUpDrawsNothingAndLeavesTheFrameAsItWas) {
  Box({0, 0, 5}, Unlit(0x00FF00FFu));
  auto additive = Unlit(0xFFFFFFFFu, BlendMode::Additive);
  additive->doubleSided = true;
  RequestWarmUp(additive, true);
  RequestWarmUp(Unlit(0x0000FFFFu), false);  // gone at once
  auto textured = Material::Create("Lit", Vec4(1.f));
  textured->texture = Texture::SoftDisc(8);
  RequestWarmUp(textured, true);
  Frames(2);
  EXPECT_EQ(Pixel(2, 2), 0xFF0000FFu);
  EXPECT_EQ(Pixel(80, 45), 0x00FF00FFu);
  EXPECT_EQ(render->stats().drawCalls, 1);
}

TEST_F(GlRenderTest, TransparentGeometryBlendsOverOpaque) {
  Box({0, 0, 10}, Unlit(0x000000FFu), {20, 20, 1});
  Box({0, 0, 5}, Unlit(0xFFFFFF80u, BlendMode::AlphaBlend));
  Frames(1);
  const uint32_t c = Pixel(80, 45);
  EXPECT_NEAR(R(c), 128, 3);
  EXPECT_NEAR(G(c), 128, 3);
}

TEST_F(GlRenderTest, LightingFollowsTheSunAndLocalLights) {
  RenderSettings& rs = runtime->world().activeScene()->Extension<RenderSettings>();
  rs.ambientSky = rs.ambientGround = Vec3(0.f);
  rs.fog = false;
  auto lit = Material::Create("Grey", Rgba(0x808080FFu));
  Box({0, 0, 5}, lit, {3, 3, 1});
  Frames(1);
  EXPECT_LT(R(Pixel(80, 45)), 3);  // no light: black
  SceneObject* sunObj = CreateObject("Sun");
  sunObj->SetEulerAngles({0.f, 0.f, 0.f});  // shining along +Z, onto the face towards the camera
  auto* sun = sunObj->AddBehaviour<Light>();
  Frames(1);
  EXPECT_NEAR(R(Pixel(80, 45)), 128, 3);
  sun->SetEnabled(false);
  SceneObject* lampObj = CreateObject("Lamp");
  lampObj->SetPosition({0, 0, 3.5f});
  auto* lamp = lampObj->AddBehaviour<Light>();
  lamp->type = LightType::Point;
  lamp->range = 3.f;
  lamp->intensity = 4.f;
  Frames(1);
  const int near = R(Pixel(80, 45));
  EXPECT_GT(near, 40);  // the lamp a unit in front lights the face
  lampObj->SetPosition({0, 0, -2});
  Frames(1);
  EXPECT_LT(R(Pixel(80, 45)), 3);  // out of range
}

// Each draw gets the local lights whose reach touches its box: point lights in their slots,
// spots after them, and a draw no light reaches is shaded without any.
TEST_F(GlRenderTest, EachDrawTakesTheLightsThatReachIt) {
  RenderSettings& rs = runtime->world().activeScene()->Extension<RenderSettings>();
  rs.ambientSky = rs.ambientGround = Vec3(0.f);
  rs.fog = false;
  Box({-2.f, 0.f, 5.f}, Material::Create("Left", Rgba(0x808080FFu)), {1.5f, 1.5f, 1.f});
  Box({2.f, 0.f, 5.f}, Material::Create("Right", Rgba(0x808080FFu)), {1.5f, 1.5f, 1.f});
  Box({0.f, 3.f, 5.f}, Material::Create("Top", Rgba(0x808080FFu)), {1.5f, 1.f, 1.f});
  auto light = [&](const Vec3& at, LightType type, float range) {
    SceneObject* o = CreateObject("Light");
    o->SetPosition(at);
    auto* l = o->AddBehaviour<Light>();
    l->type = type;
    l->range = range;
    l->intensity = 2.f;
    l->spotAngle = 60.f;
    return o;
  };
  // More point lights than slots on the left, all within reach of its face.
  for (int i = 0; i < 5; ++i)
    light({-2.f + 0.1f * float(i), 0.f, 3.6f}, LightType::Point, 3.f);
  SceneObject* spot = light({2.f, 0.f, 3.f}, LightType::Spot, 4.f);
  auto at = [&](const Vec3& w) {
    const Vec3 s = cam->WorldToScreenPoint(w);
    return R(Pixel(int(s.x), int(Screen::height() - s.y)));
  };
  Frames(1);
  EXPECT_GT(at({-2.f, 0.f, 4.5f}), 40);  // the points
  EXPECT_GT(at({2.f, 0.f, 4.5f}), 40);   // the spot after four points
  EXPECT_LT(at({0.f, 3.f, 4.5f}), 3);    // nothing reaches it
  spot->SetEulerAngles({0.f, 180.f, 0.f});  // the spot turned away
  Frames(1);
  EXPECT_LT(at({2.f, 0.f, 4.5f}), 3);
  EXPECT_GT(at({-2.f, 0.f, 4.5f}), 40);
}

TEST_F(GlRenderTest, IdenticalObjectsAreOneInstancedDrawCall) {
  auto mat = Unlit(0x00FF00FFu);
  MeshRef mesh = primitives::Box(Vec3(0.2f));
  for (int i = 0; i < 100; ++i) {
    SceneObject* o = CreateObject("Box");
    o->SetPosition({float(i % 10) - 4.5f, float(i / 10) * 0.5f - 2.f, 10.f});
    auto* r = o->AddBehaviour<MeshRenderer>();
    r->mesh = mesh;
    r->material = mat;
  }
  Box({0, 0, -10}, mat);  // behind the camera: culled
  Frames(1);
  EXPECT_EQ(render->stats().drawCalls, 1);
  EXPECT_EQ(render->stats().instances, 100);
  EXPECT_EQ(render->stats().culledRenderers, 1);
}

TEST_F(GlRenderTest, TextureChangesReachTheGpu) {
  auto tex = Texture::Solid(0x0000FFFFu);
  auto mat = Unlit(0xFFFFFFFFu);
  mat->texture = tex;
  Box({0, 0, 5}, mat);
  Frames(1);
  EXPECT_EQ(Pixel(80, 45), 0x0000FFFFu);
  tex->mutablePixels() = {255, 255, 0, 255};
  tex->MarkDirty();
  Frames(1);
  EXPECT_EQ(Pixel(80, 45), 0xFFFF00FFu);
}

TEST_F(GlRenderTest, ABrokenMeshIsReportedAndSkipped) {
  MeshRenderer* bad = Box({-2, 0, 5}, Unlit(0x0000FFFFu));
  bad->mesh->indices.push_back(9999);
  bad->mesh->indices.push_back(0);
  bad->mesh->indices.push_back(1);
  bad->mesh->MarkDirty();
  Box({2, 0, 5}, Unlit(0x00FF00FFu));
  Frames(2);
  EXPECT_EQ(log->Count("has indices past its"), 1);  // once per change, not every frame
  EXPECT_EQ(Pixel(50, 45), 0xFF0000FFu);
  EXPECT_EQ(Pixel(110, 45), 0x00FF00FFu);
  bad->mesh->indices.resize(bad->mesh->indices.size() - 3);
  bad->mesh->MarkDirty();
  Frames(1);
  EXPECT_EQ(Pixel(50, 45), 0x0000FFFFu);  // mended, drawn again
}

// Static meshes marked gpuOnly give back their CPU copy once uploaded and go on being drawn
// (and culled by their kept bounds); refilled and marked dirty they upload the new data.
TEST_F(GlRenderTest, AGpuOnlyMeshIsFreedAfterUploadAndStillDrawn) {
  MeshRenderer* r = Box({0, 0, 5}, Unlit(0xFFFFFFFFu));
  r->mesh->SetColor(0x00FF00FFu);
  r->mesh->gpuOnly = true;
  r->mesh->MarkDirty();
  const Bounds before = r->mesh->bounds();
  const size_t triangles = r->mesh->triangleCount();
  Frames(1);
  EXPECT_TRUE(r->mesh->released());
  EXPECT_TRUE(r->mesh->vertices.empty());
  EXPECT_EQ(r->mesh->triangleCount(), triangles);
  EXPECT_EQ(r->mesh->bounds().max, before.max);
  Frames(2);
  EXPECT_EQ(Pixel(80, 45), 0x00FF00FFu);
  EXPECT_EQ(render->stats().triangles, int64_t(triangles));
  // Turned away, it is culled by the bounds it kept; turned back, drawn from the GPU copy.
  camObj->SetEulerAngles({0.f, 180.f, 0.f});
  Frames(1);
  EXPECT_EQ(Pixel(80, 45), 0xFF0000FFu);
  camObj->SetEulerAngles({0.f, 0.f, 0.f});
  Frames(1);
  EXPECT_EQ(Pixel(80, 45), 0x00FF00FFu);
  *r->mesh = *primitives::Box(Vec3(1.f), 0x0000FFFFu);
  r->mesh->gpuOnly = true;
  r->mesh->MarkDirty();
  Frames(1);
  EXPECT_EQ(Pixel(80, 45), 0x0000FFFFu);
  EXPECT_EQ(log->Count("freed after upload"), 0);
}

// The sky is drawn after the opaque pass and shows only where nothing else is.
TEST_F(GlRenderTest, SkyFillsOnlyWhatGeometryLeaves) {
  RenderSettings& rs = runtime->world().activeScene()->Extension<RenderSettings>();
  rs.skyTop = rs.skyHorizon = Vec3(0.f, 0.f, 1.f);
  rs.ambientGround = Vec3(0.f, 0.f, 1.f);
  cam->clearFlags = CameraClear::Sky;
  Box({0, 0, 5}, Unlit(0x00FF00FFu));
  Frames(2);
  EXPECT_EQ(Pixel(80, 45), 0x00FF00FFu);
  EXPECT_EQ(G(Pixel(2, 2)), 0);
  EXPECT_GT(B(Pixel(2, 2)), 200);
}

TEST_F(GlRenderTest, SpritesAreColouredWorldQuads) {
  SceneObject* o = CreateObject("Bar");
  o->SetPosition({0, 0, 5});
  o->SetEulerAngles({0.f, 180.f, 0.f});  // seen from behind: sprites have two sides
  auto* s = o->AddBehaviour<SpriteRenderer>();
  s->color = {0.f, 1.f, 0.f, 1.f};
  s->size = {2.f, 1.f};
  s->pivot = {0.f, 0.5f};  // grows to one side of its object, like a fill bar
  Frames(1);
  // Turned round, the bar grows towards screen left.
  EXPECT_EQ(Pixel(60, 45), 0x00FF00FFu);
  EXPECT_EQ(Pixel(100, 45), 0xFF0000FFu);
}

TEST_F(GlRenderTest, UiPassDrawsPixelCommandsWithTextureAndClip) {
  const int id = UiPassSources::Add([](UiDrawList& out, int w, int h) {
    EXPECT_EQ(w, 160);
    EXPECT_EQ(h, 90);
    auto quad = [&](float x0, float y0, float x1, float y1, uint32_t rgba, UiClipRect clip,
                    TextureRef tex) {
      const uint32_t base = uint32_t(out.vertices.size());
      out.vertices.push_back({x0, y0, 0, 0, rgba});
      out.vertices.push_back({x1, y0, 1, 0, rgba});
      out.vertices.push_back({x1, y1, 1, 1, rgba});
      out.vertices.push_back({x0, y1, 0, 1, rgba});
      const uint32_t first = uint32_t(out.indices.size());
      out.indices.insert(out.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
      out.commands.push_back({tex, clip, first, 6});
    };
    quad(0, 0, 40, 20, 0x00FF00FFu, {}, nullptr);  // top-left, green
    quad(100, 0, 160, 90, 0xFFFFFFFFu, {120, 0, 40, 90}, Texture::Solid(0x0000FFFFu));  // clipped
    out.commands.push_back({nullptr, {}, 1000, 6});  // out of range: skipped
  });
  Frames(1);
  UiPassSources::Remove(id);
  EXPECT_EQ(Pixel(5, 5), 0x00FF00FFu);
  EXPECT_EQ(Pixel(5, 60), 0xFF0000FFu);
  EXPECT_EQ(Pixel(110, 45), 0xFF0000FFu);  // outside the clip
  EXPECT_EQ(Pixel(130, 45), 0x0000FFFFu);
  EXPECT_EQ(render->stats().uiCommands, 2);
}

// An Alpha8 texture (the UI atlas) draws as white with its alpha, tinted by the vertex
// colour; a partial change reaches the GPU and leaves the texels beside it as they were.
TEST_F(GlRenderTest, AlphaTexturesDrawWhiteWithTheirAlphaAndTakePartialChanges) {
  auto tex = std::make_shared<Texture>(4, 1, TexelFormat::Alpha8, "Mask");
  tex->linearFilter = false;
  tex->mutablePixels() = {255, 255, 0, 0};
  tex->MarkDirty();
  const int id = UiPassSources::Add([tex](UiDrawList& out, int, int) {
    // Four columns of the screen, each sampling its own texel, tinted green.
    for (int i = 0; i < 4; ++i) {
      const float x0 = float(i) * 40.f, x1 = x0 + 40.f, u = (float(i) + 0.5f) / 4.f;
      const uint32_t base = uint32_t(out.vertices.size()), first = uint32_t(out.indices.size());
      for (Vec2 p : {Vec2(x0, 0.f), Vec2(x1, 0.f), Vec2(x1, 90.f), Vec2(x0, 90.f)})
        out.vertices.push_back({p.x, p.y, u, 0.5f, 0x00FF00FFu});
      out.indices.insert(out.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
      out.commands.push_back({tex, {}, first, 6});
    }
  });
  auto columns = [&] {
    std::vector<uint32_t> rgb;
    for (int i = 0; i < 4; ++i) rgb.push_back(Pixel(i * 40 + 20, 45) >> 8);
    return rgb;
  };
  Frames(1);
  EXPECT_EQ(columns(), (std::vector<uint32_t>{0x00FF00u, 0x00FF00u, 0xFF0000u, 0xFF0000u}));
  tex->mutablePixels()[2] = 255;
  tex->MarkDirty({2, 0, 1, 1});
  Frames(1);
  EXPECT_EQ(columns(), (std::vector<uint32_t>{0x00FF00u, 0x00FF00u, 0x00FF00u, 0xFF0000u}));
  // Texels changed without saying so stay as the GPU has them until a change covers them.
  tex->mutablePixels() = {0, 255, 255, 255};
  tex->MarkDirty({3, 0, 1, 1});
  Frames(1);
  EXPECT_EQ(columns(), (std::vector<uint32_t>{0x00FF00u, 0x00FF00u, 0x00FF00u, 0x00FF00u}));
  tex->MarkDirty();
  Frames(1);
  EXPECT_EQ(columns(), (std::vector<uint32_t>{0xFF0000u, 0x00FF00u, 0x00FF00u, 0x00FF00u}));
  UiPassSources::Remove(id);
}

TEST_F(GlRenderTest, CaptureWritesTheLastFrameAsPng) {
  Box({0, 0, 5}, Unlit(0x00FF00FFu));
  Frames(2);
  // Game code names a file; it lands in the data folder.
  ASSERT_TRUE(Application::CaptureScreenshot("Screenshots_0.png"));
  const std::string path = dataDir->path() + "/Screenshots_0.png";
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 4);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(w, 160);
  EXPECT_EQ(h, 90);
  EXPECT_EQ(px[(45 * 160 + 80) * 4 + 1], 255);  // green centre
  EXPECT_EQ(px[0], 255);                        // red corner
  stbi_image_free(px);
  EXPECT_FALSE(Application::CaptureScreenshot(dataDir->path() + "/no/such/folder/x.png"));
  EXPECT_TRUE(log->Contains("cannot write screenshot"));
  runtime.reset();  // without a renderer nothing can capture
  EXPECT_FALSE(Application::CaptureScreenshot("after.png"));
}

// Straight into the window or into buffers of the renderer's own copied to it: either way
// the frame has depth, reads back top row first after it was shown, and captures to a file.
class FrameTargetTest : public GlRenderTest, public ::testing::WithParamInterface<FrameTarget> {
 protected:
  FrameTargetTest() { target = GetParam(); }
};

TEST_P(FrameTargetTest, DepthOrientationAndReadBackAfterPresenting) {
  EXPECT_EQ(render->drawsToWindow(), GetParam() == FrameTarget::Window);
  EXPECT_TRUE(log->Contains(GetParam() == FrameTarget::Window ? "drawn into the window" : "its own buffer"));
  // Opaque draws go nearest first: only depth keeps the far wall off the near box.
  Box({0, 0, 5}, Unlit(0x00FF00FFu));
  Box({0, 0, 12}, Unlit(0x0000FFFFu), {6, 3, 1});
  Box({0, 1.5f, 5}, Unlit(0xFFFFFFFFu), {0.5f, 0.5f, 0.5f});  // above the centre
  Frames(2);
  EXPECT_EQ(Pixel(80, 45), 0x00FF00FFu);
  EXPECT_EQ(Pixel(65, 45), 0x0000FFFFu);
  EXPECT_EQ(Pixel(2, 2), 0xFF0000FFu);
  EXPECT_EQ(Pixel(80, 20), 0xFFFFFFFFu);  // up is the top of the image
  EXPECT_EQ(Pixel(80, 78), 0xFF0000FFu);
  ASSERT_TRUE(Application::CaptureScreenshot("frame.png"));
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load((dataDir->path() + "/frame.png").c_str(), &w, &h, &n, 4);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(w * 1000 + h, 160 * 1000 + 90);
  EXPECT_EQ(px[(20 * 160 + 80) * 4 + 2], 255);  // the white box at the top
  EXPECT_EQ(px[(45 * 160 + 80) * 4 + 2], 0);    // the green box
  stbi_image_free(px);
}

// A bigger window gets bigger frames, read back whole; SDL's offscreen windows cannot grow
// their buffer, so there the renderer's own buffers take the other sizes.
TEST_P(FrameTargetTest, FramesFollowTheWindowSize) {
  Box({0, 0, 5}, Unlit(0x00FF00FFu));
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  ASSERT_NE(window, nullptr);
  const struct {
    int w, h;
  } sizes[] = {{320, 200}, {160, 90}};
  for (const auto& size : sizes) {
    SDL_SetWindowSize(window, size.w, size.h);
    Frames(2);
    ASSERT_EQ(render->width() * 10000 + render->height(), size.w * 10000 + size.h);
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(render->ReadPixels(px, w, h));
    EXPECT_EQ(w * 10000 + h, size.w * 10000 + size.h);
    EXPECT_EQ(Pixel(size.w / 2, size.h / 2), 0x00FF00FFu) << size.w;
    EXPECT_EQ(Pixel(size.w - 2, size.h - 2), 0xFF0000FFu) << size.w;
  }
  EXPECT_EQ(render->drawsToWindow(), GetParam() == FrameTarget::Window);  // the first size again
}

INSTANTIATE_TEST_SUITE_P(Targets, FrameTargetTest,
                         ::testing::Values(FrameTarget::Window, FrameTarget::OwnBuffer),
                         [](const auto& info) {
                           return std::string(info.param == FrameTarget::Window ? "Window" : "OwnBuffer");
                         });

TEST_F(GlRenderTest, WindowSizeAndFullscreenKey) {
  EXPECT_EQ(Screen::width(), 160);
  EXPECT_EQ(Screen::height(), 90);
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_F11;
  SdlEventPump::Dispatch(*runtime, e);
  Frames(1);
  // The offscreen driver may refuse fullscreen; then it says so and nothing changes.
  EXPECT_TRUE(Screen::fullScreen() || log->Contains("cannot switch fullscreen"));
}

// Only a software rasteriser gets the frame in parts: a tiling GPU would store and reload its
// tiles at every flush.
TEST(RasteriserHandOff, SoftwareRasterisersOnly) {
  const struct {
    const char* renderer;
    bool handedOff;
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Google SwiftShader", true},
      {"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero)), SwiftShader driver)", true},
      {"Mali-G78", false},
      {"Adreno (TM) 650", false},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"", false},
      {nullptr, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RasteriserHandOffTriangles(c.renderer) > 0, c.handedOff) << (c.renderer ? c.renderer : "null");
}

// However many hand-offs a frame makes, the fences held are the last `depth` ones, and every
// fence dropped is deleted: one left behind would leak a driver object at every hand-off.
TEST_F(GlRenderTest, InFlightFencesHoldTheLastDepthOnes) {
  for (int depth : {0, 1, 2, 3, InFlightFences::kMaxDepth + 5}) {
    InFlightFences ring;
    ring.SetDepth(depth);
    const int kept = std::clamp(depth, 0, InFlightFences::kMaxDepth);
    EXPECT_EQ(ring.depth(), kept);
    std::vector<GLsync> pushed;
    auto live = [&] {
      // A deleted fence's name may come back for a new one: count each name once.
      std::set<GLsync> names;
      for (GLsync f : pushed)
        if (glIsSync(f)) names.insert(f);
      return int(names.size());
    };
    for (int i = 0; i < 12; ++i) {
      ring.Push();
      if (kept == 0) {
        EXPECT_EQ(ring.newest(), nullptr);
        continue;
      }
      pushed.push_back(ring.newest());
      ASSERT_NE(pushed.back(), nullptr);
      EXPECT_EQ(ring.held(), std::min(i + 1, kept)) << "depth " << depth;
      EXPECT_EQ(live(), std::min(i + 1, kept)) << "depth " << depth << " push " << i;
      for (size_t j = pushed.size() - size_t(std::min(i + 1, kept)); j < pushed.size(); ++j)
        EXPECT_TRUE(glIsSync(pushed[j])) << "depth " << depth << " fence " << j;
    }
    ring.SetDepth(depth);  // a new depth starts empty
    EXPECT_EQ(ring.held(), 0);
    EXPECT_EQ(live(), 0);
  }
}

// Two ways of drawing the same lit crowd must look alike: as instanced buckets, gathered
// into one world-space mesh, and handed to the rasteriser after every draw.
TEST_F(GlRenderTest, GatheredAndHandedOffFramesLookLikeInstancedOnes) {
  RenderSettings& rs = runtime->world().activeScene()->Extension<RenderSettings>();
  rs.fog = false;
  SceneObject* sunObj = CreateObject("Sun");
  sunObj->SetEulerAngles({35.f, 20.f, 0.f});
  sunObj->AddBehaviour<Light>();
  auto lit = Material::Create("Crowd", Vec4(1.f));
  MeshRef limb = primitives::Box(Vec3(0.7f, 1.2f, 0.6f), 0x3060C0FFu);
  MeshRef head = primitives::Sphere(0.5f, 8, 6, 0xE0B090FFu);
  for (int i = 0; i < 12; ++i) {
    SceneObject* o = CreateObject("Part");
    o->SetPosition({float(i % 4) - 1.5f, float(i / 4) - 1.f, 4.f + 0.5f * float(i % 3)});
    o->SetEulerAngles({float(i) * 25.f, float(i) * 40.f, 0.f});
    o->SetLocalScale(Vec3(1.f + 0.1f * float(i % 3)));
    auto* r = o->AddBehaviour<MeshRenderer>();
    r->mesh = i % 2 ? limb : head;
    r->material = lit;
  }
  auto frame = [&] {
    Frames(1);
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    EXPECT_TRUE(render->ReadPixels(px, w, h));
    return px;
  };
  render->SetHandOffTriangles(0);
  const std::vector<uint8_t> instanced = frame();
  EXPECT_EQ(render->stats().drawCalls, 2);
  lit->gathered = true;
  const std::vector<uint8_t> gathered = frame();
  EXPECT_EQ(render->stats().drawCalls, 1);
  render->SetHandOffTriangles(1);
  lit->gathered = false;
  const std::vector<uint8_t> handedOff = frame();
  // Moved on the CPU instead of in the shader, a vertex may land a rounding step away: a few
  // edge pixels may differ, nothing more.
  auto differing = [&](const std::vector<uint8_t>& a) {
    int n = 0;
    for (size_t i = 0; i + 3 < a.size() && a.size() == instanced.size(); i += 4)
      for (size_t c = 0; c < 3; ++c)
        if (std::abs(int(a[i + c]) - int(instanced[i + c])) > 2) {
          ++n;
          break;
        }
    return a.size() == instanced.size() ? n : -1;
  };
  int covered = 0;
  for (size_t i = 0; i < instanced.size(); i += 4) covered += instanced[i] != 255 || instanced[i + 1] != 0 ? 1 : 0;
  EXPECT_GT(covered, 160 * 90 / 10) << "the crowd fills a good part of the frame";
  const int g = differing(gathered);
  EXPECT_GE(g, 0);
  EXPECT_LE(g, 160 * 90 / 200);
  EXPECT_EQ(differing(handedOff), 0) << "a hand-off changes when pixels are drawn, not how";
}

// A city chunk reaching far to both sides of the view: only the spans of it the camera sees
// are drawn, and none of what it sees is missing. Two rows of small quads, the first laid
// left to right, the second right to left, so the seen spans sit in two runs.
TEST_F(GlRenderTest, ABigStaticMeshDrawsOnlyTheSpansInView) {
  auto chunk = std::make_shared<Mesh>("Chunk");
  const int perRow = 2000;
  for (int row = 0; row < 2; ++row)
    for (int k = 0; k < perRow; ++k) {
      const float x = (row == 0 ? float(k) : float(perRow - 1 - k)) * 0.05f - 50.f;
      const float y = row == 0 ? 0.3f : -0.3f;
      const auto base = uint32_t(chunk->vertices.size());
      for (const Vec2 c : {Vec2(0.f, 0.f), Vec2(0.f, 0.5f), Vec2(0.06f, 0.5f), Vec2(0.06f, 0.f)})
        chunk->vertices.push_back({Vec3(x + c.x, y + c.y - 0.25f, 5.f), Vec3(0, 0, -1), 0xFFFFFFFFu, Vec2(0.f)});
      chunk->indices.insert(chunk->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
  chunk->gpuOnly = true;
  chunk->MarkDirty();
  const int64_t total = int64_t(chunk->indices.size() / 3);
  SceneObject* o = CreateObject("Chunk");
  auto* r = o->AddBehaviour<MeshRenderer>();
  r->mesh = chunk;
  r->material = Unlit(0x00FF00FFu);
  Frames(1);
  EXPECT_LE(render->stats().drawCalls, 3);
  EXPECT_LT(render->stats().triangles, total / 3) << "the spans off to the sides are left out";
  for (int y : {45 - 5, 45 + 5})
    for (int x = 0; x < 160; x += 3) ASSERT_EQ(Pixel(x, y), 0x00FF00FFu) << x << "," << y;
  // Moved so that its left end is in view: still all there, up to its end.
  o->SetPosition({48.f, 0.f, 0.f});
  Frames(1);
  for (int y : {45 - 5, 45 + 5}) {
    EXPECT_EQ(Pixel(2, y), 0xFF0000FFu) << "left of its end: background";
    for (int x = 56; x < 160; x += 3) ASSERT_EQ(Pixel(x, y), 0x00FF00FFu) << x << "," << y;
  }
}

}  // namespace
}  // namespace velmora
