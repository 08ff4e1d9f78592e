// Checks the widgets demo's offscreen screenshot: the right size, the button, the background
// and the coin drawn where the layout puts them (1280x720 window).
#include <cstdio>

#include "platform/render/Texture.h"

using velmora::Texture;

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  auto tex = Texture::FromImageFile(argv[1]);
  if (!tex) {
    std::fprintf(stderr, "no image at %s\n", argv[1]);
    return 1;
  }
  const int w = tex->width(), h = tex->height();
  if (w != 1280 || h != 720) {
    std::fprintf(stderr, "unexpected size %dx%d\n", w, h);
    return 1;
  }
  auto px = [&](int x, int y) { return &tex->pixels()[(size_t(y) * size_t(w) + size_t(x)) * 4]; };
  int failures = 0;
  auto expect = [&](bool ok, const char* what) {
    if (!ok) std::fprintf(stderr, "missing: %s\n", what), ++failures;
  };
  const uint8_t* button = px(110, 160);  // "Click me": blue, left of its label
  expect(button[2] > button[0] + 80, "the blue button");
  const uint8_t* bg = px(640, 690);  // background: dark blue-grey
  expect(bg[0] < 60 && bg[1] < 60 && bg[2] < 80, "the dark background");
  int gold = 0, total = 0;  // the coin's box
  for (int y = 180; y < 235; ++y)
    for (int x = 1112; x < 1168; ++x, ++total) {
      const uint8_t* p = px(x, y);
      if (p[0] > 180 && p[1] > 120 && p[2] < 110) ++gold;
    }
  expect(gold * 2 > total, "the gold coin");
  int bright = 0;  // title text: white glyph pixels in its band
  for (int y = 30; y < 65; ++y)
    for (int x = 300; x < 460; ++x)
      if (px(x, y)[0] > 200 && px(x, y)[2] > 200) ++bright;
  expect(bright > 300, "the title text");
  return failures == 0 ? 0 : 1;
}
