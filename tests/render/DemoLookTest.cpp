// The render look test: the street demo rendered offscreen, in-process for all four looks and
// through the real velmora binary with --screenshot-after.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <filesystem>

#include "GlFixture.h"
#include "demos/RenderDemo.h"
#include "platform/input/InputSimulator.h"
#include "platform/scene/SceneManager.h"

namespace velmora {
namespace {

// Renders the street demo and judges the pixels by coarse colour rules, with no stored reference
// pictures. Image holds an RGBA frame, top row first, filled either by ReadPixels or from a PNG,
// and ExpectStreet applies the same checks to both. One test steps through four looks in a single
// runtime, one taps the look keys and reads scene state instead of pixels, and one runs the real
// binary and loads its screenshot.
struct Image {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  Vec3 At(int x, int y) const {
    const uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
    return Vec3(p[0], p[1], p[2]) / 255.f;
  }
  /// Mean colour of a small block around (x, y).
  Vec3 Around(int x, int y, int r = 2) const {
    // The block is cut at the image edges, so n counts only the pixels really read. A centre too
    // far outside reads none, and the max with 1 then gives black instead of a division by zero.
    Vec3 s(0.f);
    int n = 0;
    for (int j = std::max(0, y - r); j <= std::min(h - 1, y + r); ++j)
      for (int i = std::max(0, x - r); i <= std::min(w - 1, x + r); ++i, ++n) s += At(i, j);
    return s / float(std::max(n, 1));
  }
  float MeanLuma() const {
    double s = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) s += glm::dot(At(x, y), Vec3(0.299f, 0.587f, 0.114f));
    return float(s / (double(w) * h));
  }
  float LumaSpread() const {
    // Starting from the opposite extremes, the first sample sets both. A frame of one colour
    // yields 0 and an empty image -1, so both fail the 0.3 limit.
    float lo = 1.f, hi = 0.f;
    for (int y = 0; y < h; y += 3)
      for (int x = 0; x < w; x += 3) {
        const float l = glm::dot(At(x, y), Vec3(0.299f, 0.587f, 0.114f));
        lo = std::min(lo, l);
        hi = std::max(hi, l);
      }
    return hi - lo;
  }
};

// What the look test promises: a real picture, sky at the top, road at the bottom.
void ExpectStreet(const Image& img, bool daylight, const char* what) {
  ASSERT_GT(img.w, 0) << what;
  EXPECT_GT(img.LumaSpread(), 0.3f) << what << ": blank or flat frame";
  const Vec3 sky = img.Around(img.w / 2, 2);
  // With a radius of 2 this averages the last five rows, 85 to 89 of a 90-row frame.
  const Vec3 road = img.Around(img.w / 2, img.h - 3);
  // Asphalt: a dark, nearly grey colour.
  EXPECT_LT(std::max({road.r, road.g, road.b}) - std::min({road.r, road.g, road.b}), 0.08f) << what;
  // The channels must lie within 0.08 of each other, so limiting green limits all three.
  EXPECT_LT(road.g, 0.45f) << what;
  if (daylight) {
    EXPECT_GT(sky.b, sky.r) << what << ": the sky should be blue";
    EXPECT_GT(sky.b, 0.6f) << what;
    EXPECT_GT(sky.b, road.b + 0.2f) << what;
  }
}

class DemoLookTest : public test::GlFixture {};

TEST_F(DemoLookTest, FourLooksRenderAStreetAndNightIsDarker) {
  SceneManager::Register(100, "Demo:render", demos::BuildRenderDemo);
  runtime->Boot(100);
  auto* director = FindObjectOfType<demos::RenderDemoLook>();
  ASSERT_NE(director, nullptr);
  const std::filesystem::path out = std::filesystem::path(VELMORA_TEST_OUTPUT_DIR);
  std::filesystem::create_directories(out);
  float luma[4] = {};
  for (int look = 0; look < 4; ++look) {
    director->SetLook(demos::DemoLook(look));
    Frames(3);
    Image img;
    ASSERT_TRUE(render->ReadPixels(img.px, img.w, img.h));
    const char* name = demos::RenderDemoLook::LookName(demos::DemoLook(look));
    // Kept beside the test binary for a look by eye.
    render->Capture((out / (std::string("render-demo-") + name + ".png")).string());
    // Only look 0 must show a bright blue sky; the others are held to the contrast and road
    // checks.
    ExpectStreet(img, look == 0, name);
    luma[look] = img.MeanLuma();
    EXPECT_GT(render->stats().drawCalls, 5) << name;
    EXPECT_LE(render->stats().drawCalls, 60) << name;  // instancing and the combiner keep it low
  }
  EXPECT_LT(luma[1], 0.5f * luma[0]) << "night should be much darker than day";
  EXPECT_GT(luma[3], luma[1]);
  EXPECT_EQ(log->ErrorCount(), 0);
}

// Headless: the look keys a player presses, and what the scene shows for them.
class DemoLookKeysTest : public test::RuntimeFixture {};

TEST_F(DemoLookKeysTest, NumberKeysPickALookAndSpaceOrLStepsOn) {
  InputSimulator sim(*runtime);
  SceneManager::Register(100, "Demo:render", demos::BuildRenderDemo);
  runtime->Boot(100);
  auto* director = FindObjectOfType<demos::RenderDemoLook>();
  ASSERT_NE(director, nullptr);
  SceneObject* sunObj = runtime->world().Find("Sun");
  ASSERT_NE(sunObj, nullptr);
  Light* sun = sunObj->GetBehaviour<Light>();
  const float daySun = sun->intensity;
  // The order matters, since a step starts from the look the case before left: Night steps to
  // Autumn, then Snow, then round to Day. The digit cases jump, such as Day straight to Snow.
  struct Case {
    Key key;
    demos::DemoLook look;
  } cases[] = {
      {Key::Alpha2, demos::DemoLook::Night}, {Key::Space, demos::DemoLook::Autumn},
      {Key::L, demos::DemoLook::Snow},       {Key::Space, demos::DemoLook::Day},
      {Key::Alpha4, demos::DemoLook::Snow},  {Key::Alpha1, demos::DemoLook::Day},
  };
  for (const Case& c : cases) {
    sim.Tap(c.key);
    Frames(2);
    EXPECT_EQ(director->look(), c.look) << KeyName(c.key);
  }
  sim.Tap(Key::Alpha2);
  Frames(2);
  EXPECT_LT(sun->intensity, 0.5f * daySun) << "night dims the sun";
  sim.Press(Key::Space);  // held: one step, not one per frame
  // Ten steps from Night among four looks would go round twice and end on Snow, so ending on
  // Autumn tells a single step from one per frame.
  Frames(10);
  sim.Release(Key::Space);
  Frames(1);
  EXPECT_EQ(director->look(), demos::DemoLook::Autumn);
}

TEST(DemoBinaryTest, ScreenshotAfterWritesTheDemoFrame) {
  test::TempDir dir;
  const std::string png = dir.path() + "/street.png";
  const std::string shot = "3:" + png;
  EXPECT_EQ(test::RunProgram(VELMORA_BINARY,
                             {"--demo", "render", "--frames", "4", "--dt", "0.02", "--window",
                              "320x180", "--data-dir", dir.path(), "--screenshot-after", shot}),
            0);
  Image img;
  int n = 0;
  // Asking for 4 channels gives RGBA whatever the file holds, which the four-byte stride in
  // Image::At needs.
  unsigned char* px = stbi_load(png.c_str(), &img.w, &img.h, &n, 4);
  ASSERT_NE(px, nullptr) << "no screenshot at " << png;
  img.px.assign(px, px + size_t(img.w) * size_t(img.h) * 4);
  stbi_image_free(px);
  EXPECT_EQ(img.w, 320);
  EXPECT_EQ(img.h, 180);
  // No look is chosen on the command line, so the daylight checks also require the demo to start
  // by day.
  ExpectStreet(img, true, "velmora --demo render");
}

}  // namespace
}  // namespace velmora
