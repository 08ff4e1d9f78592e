// Image decoding accepts PNG and JPEG within the size limit and refuses everything else.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <fstream>

#include "platform/render/Texture.h"
#include "support/TestRuntime.h"

namespace velmora {
namespace {

std::vector<uint8_t> Encode(int w, int h, bool jpeg) {
  std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
  for (size_t i = 0; i < px.size(); i += 4)
    px[i] = 200, px[i + 1] = uint8_t(i / 4 % 256), px[i + 2] = 30, px[i + 3] = 255;
  std::vector<uint8_t> out;
  auto sink = [](void* ctx, void* data, int size) {
    auto* v = static_cast<std::vector<uint8_t>*>(ctx);
    v->insert(v->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  };
  if (jpeg)
    stbi_write_jpg_to_func(sink, &out, w, h, 4, px.data(), 90);
  else
    stbi_write_png_to_func(sink, &out, w, h, 4, px.data(), w * 4);
  return out;
}

TEST(TextureTest, DecodesPngExactlyAndJpegToItsSize) {
  test::TempDir dir;
  LogCapture log;
  auto png = Encode(7, 3, false);
  auto t = Texture::FromImageMemory(png.data(), png.size(), "png");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->width(), 7);
  EXPECT_EQ(t->height(), 3);
  EXPECT_EQ(t->pixels()[4 * 5 + 1], 5);  // green channel of texel 5
  auto jpg = Encode(16, 8, true);
  auto j = Texture::FromImageMemory(jpg.data(), jpg.size(), "jpg");
  ASSERT_TRUE(j);
  EXPECT_EQ(j->width(), 16);
  EXPECT_NEAR(j->pixels()[0], 200, 8);
  const std::string path = dir.path() + "/pic.png";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  auto f = Texture::FromImageFile(path);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->width(), 7);
}

TEST(TextureTest, RefusesOtherFormatsDamageAndOversizedImages) {
  LogCapture log;
  auto png = Encode(4, 4, false);
  std::vector<uint8_t> truncated(png.begin(), png.begin() + 40);
  std::vector<uint8_t> bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0};
  std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0};
  auto wide = Encode(Texture::kMaxImageSize + 1, 1, false);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}}, {"bmp", bmp}, {"gif", gif}, {"truncated png", truncated}, {"too wide", wide}};
  for (const auto& c : cases)
    EXPECT_EQ(Texture::FromImageMemory(c.bytes.data(), c.bytes.size(), c.what), nullptr) << c.what;
  EXPECT_EQ(Texture::FromImageFile("/nonexistent/velmora.png"), nullptr);
  EXPECT_GE(log.ErrorCount(), 6);
  auto edge = Encode(Texture::kMaxImageSize, 1, false);
  EXPECT_NE(Texture::FromImageMemory(edge.data(), edge.size(), "edge"), nullptr);
}

TEST(TextureTest, ProceduralTexturesAreRgbaInRowOrder) {
  auto t =
      Texture::Procedural(2, 2, [](int x, int y) { return x == 1 && y == 0 ? 0x11223344u : 0u; });
  EXPECT_EQ(t->pixels()[4], 0x11);
  EXPECT_EQ(t->pixels()[7], 0x44);
  auto disc = Texture::SoftDisc(16);
  EXPECT_EQ(disc->pixels()[3], 0);                       // corner: clear
  EXPECT_GT(disc->pixels()[(8 * 16 + 8) * 4 + 3], 240);  // centre: solid
}

}  // namespace
}  // namespace velmora
