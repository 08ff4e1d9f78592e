// Image decoding accepts PNG and JPEG within the size limit and refuses everything else.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <array>
#include <fstream>

#include "platform/render/Texture.h"
#include "support/TestRuntime.h"

namespace velmora {
namespace {

// Encodes small images in memory and feeds them to the decoder, from memory and from disk, to
// check what is accepted and what comes back as null with an error logged. Other tests build
// textures directly to pin down the byte order of texels and the one-byte alpha format. The last
// follows the version counter, by which a copy holding an older version learns which rectangle it
// has to take, or that it must take the whole texture.
std::vector<uint8_t> Encode(int w, int h, bool jpeg) {
  std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
  // Green counts the texels in row order, modulo 256, so one green byte tells which texel was
  // read.
  for (size_t i = 0; i < px.size(); i += 4)
    px[i] = 200, px[i + 1] = uint8_t(i / 4 % 256), px[i + 2] = 30, px[i + 3] = 255;
  std::vector<uint8_t> out;
  // The writer may hand over its output in several pieces, so each call appends to the vector
  // passed as context.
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
  // JPEG is lossy, so red may stray a little from 200, while the PNG above must match exactly.
  EXPECT_NEAR(j->pixels()[0], 200, 8);
  const std::string path = dir.path() + "/pic.png";
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // read back.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  auto f = Texture::FromImageFile(path);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->width(), 7);
}

TEST(TextureTest, RefusesOtherFormatsDamageAndOversizedImages) {
  LogCapture log;
  auto png = Encode(4, 4, false);
  // The signature and header chunk of a PNG take 33 bytes, so 40 bytes keep a readable size but
  // lose the pixel data.
  std::vector<uint8_t> truncated(png.begin(), png.begin() + 40);
  std::vector<uint8_t> bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0};
  std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0};
  // One texel past the limit is refused; the edge image further down shows that the limit itself
  // is accepted.
  auto wide = Encode(Texture::kMaxImageSize + 1, 1, false);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}}, {"bmp", bmp}, {"gif", gif}, {"truncated png", truncated}, {"too wide", wide}};
  for (const auto& c : cases)
    EXPECT_EQ(Texture::FromImageMemory(c.bytes.data(), c.bytes.size(), c.what), nullptr) << c.what;
  EXPECT_EQ(Texture::FromImageFile("/nonexistent/velmora.png"), nullptr);
  // Five refused buffers and one missing file, each expected to log an error.
  EXPECT_GE(log.ErrorCount(), 6);
  auto edge = Encode(Texture::kMaxImageSize, 1, false);
  EXPECT_NE(Texture::FromImageMemory(edge.data(), edge.size(), "edge"), nullptr);
}

TEST(TextureTest, ProceduralTexturesAreRgbaInRowOrder) {
  auto t =
      Texture::Procedural(2, 2, [](int x, int y) { return x == 1 && y == 0 ? 0x11223344u : 0u; });
  // Texel (1, 0) starts at byte 4, and its highest byte, red, is stored first.
  EXPECT_EQ(t->pixels()[4], 0x11);
  EXPECT_EQ(t->pixels()[7], 0x44);
  auto disc = Texture::SoftDisc(16);
  EXPECT_EQ(disc->pixels()[3], 0);                       // corner: clear
  EXPECT_GT(disc->pixels()[(8 * 16 + 8) * 4 + 3], 240);  // centre: solid
}

TEST(TextureTest, Alpha8TexelsAreWhiteWithTheirAlphaAndStayOneByteThroughAResize) {
  Texture t(4, 2, TexelFormat::Alpha8, "mask");
  EXPECT_EQ(t.pixels().size(), 8u);
  // One byte per texel: row 1 of a texture 4 wide, column 3, is byte 7.
  t.mutablePixels()[1 * 4 + 3] = 0x7F;
  EXPECT_EQ(t.TexelAt(3, 1), 0xFFFFFF7Fu);
  EXPECT_EQ(t.TexelAt(0, 0), 0xFFFFFF00u);
  // Outside reads as 0, unlike a clear texel inside, which reads as white with alpha 0.
  EXPECT_EQ(t.TexelAt(4, 0), 0u) << "outside";
  t.ResizeHeight(3);
  EXPECT_EQ(t.pixels().size(), 12u);
  EXPECT_EQ(t.TexelAt(3, 1), 0xFFFFFF7Fu) << "kept rows keep their texels";
  auto rgba = Texture::Solid(0x11223344u);
  EXPECT_EQ(rgba->TexelAt(0, 0), 0x11223344u);
}

// What a GPU copy at some version must take to be current: a rectangle of partial changes, or
// everything (false).
TEST(TextureTest, ChangesSinceAVersionAreTheRectangleOfThePartialOnesAfterIt) {
  auto whole = [](const Texture& t, uint64_t v) {
    TexelRect r;
    return !t.ChangedSince(v, r);
  };
  auto rect = [](const Texture& t, uint64_t v) {
    TexelRect r;
    EXPECT_TRUE(t.ChangedSince(v, r)) << v;
    return std::array<int, 4>{r.x, r.y, r.w, r.h};
  };
  Texture t(16, 8, TexelFormat::Alpha8);
  const uint64_t v1 = t.version();
  EXPECT_TRUE(whole(t, 0)) << "a copy that has nothing takes everything";
  // An up-to-date copy gets true with an empty rectangle, not a request for everything.
  EXPECT_EQ(rect(t, v1), (std::array<int, 4>{0, 0, 0, 0}));
  t.MarkDirty({1, 1, 2, 2});
  const uint64_t v2 = t.version();
  t.MarkDirty({5, 0, 1, 1});
  t.MarkDirty({-3, -3, 4, 4});   // clipped to the texture: {0, 0, 1, 1}
  t.MarkDirty({20, 0, 4, 4});    // all outside: no change at all
  t.MarkDirty({2, 2, 0, 5});     // empty: no change either
  const uint64_t v4 = t.version();
  // Just two of the four calls changed texels, so the version rose by two.
  EXPECT_EQ(v4, v2 + 2);
  // Each answer is the union of the changes after that version. From v1, {1,1,2,2}, {5,0,1,1} and
  // {0,0,1,1} span x 0 to 6 and y 0 to 3; from v2 the first drops out and the height shrinks to 1.
  struct Case {
    uint64_t since;
    std::array<int, 4> rect;
  } cases[] = {{v1, {0, 0, 6, 3}}, {v2, {0, 0, 6, 1}}, {v2 + 1, {0, 0, 1, 1}}, {v4, {0, 0, 0, 0}}};
  for (const Case& c : cases) EXPECT_EQ(rect(t, c.since), c.rect) << c.since;
  EXPECT_TRUE(whole(t, v4 + 1)) << "a version this texture never had";

  // Many small changes: the old ones fold into a rectangle that still covers them for any
  // copy, the recent ones stay exact.
  for (int i = 0; i < 200; ++i) t.MarkDirty({i % 16, 7, 1, 1});
  EXPECT_EQ(rect(t, v1), (std::array<int, 4>{0, 0, 16, 8}));
  // The last 20 marks run through consecutive columns modulo 16, so they cover the whole of row 7
  // and nothing above it.
  EXPECT_EQ(rect(t, v4 + 180), (std::array<int, 4>{0, 7, 16, 1}));
  EXPECT_EQ(rect(t, t.version() - 1), (std::array<int, 4>{199 % 16, 7, 1, 1}));

  const uint64_t before = t.version();
  // Without a rectangle the whole texture counts as changed, so no older version can be brought up
  // to date by a part.
  t.MarkDirty();
  EXPECT_TRUE(whole(t, before));
  EXPECT_EQ(rect(t, t.version()), (std::array<int, 4>{0, 0, 0, 0}));
  t.MarkDirty({0, 0, 1, 1});
  const uint64_t small = t.version();
  t.ResizeHeight(16);
  EXPECT_TRUE(whole(t, small)) << "a new size is uploaded whole";
}

}  // namespace
}  // namespace velmora
