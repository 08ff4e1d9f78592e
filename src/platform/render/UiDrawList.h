#pragma once
// What the UI toolkit hands the renderer's UI pass: screen-space triangles in pixels
// (origin top-left, y down), batched by texture and clip rectangle.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/render/Texture.h"

namespace velmora {

struct UiVertex {
  float x, y;  // pixels, top-left origin
  float u, v;
  uint32_t rgba;  // 0xRRGGBBAA
};

struct UiClipRect {
  int x = 0, y = 0, w = 0, h = 0;  // w == 0: no clipping
};

struct UiDrawCommand {
  TextureRef texture;  // nullptr: a white texel
  UiClipRect clip;
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
};

struct UiDrawList {
  std::vector<UiVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<UiDrawCommand> commands;
  void Clear() {
    vertices.clear();
    indices.clear();
    commands.clear();
  }
};

/// Something that fills the UI pass each frame (the canvases). Sources run in sort order.
class UiPassSources {
 public:
  using Source = std::function<void(UiDrawList& out, int screenWidth, int screenHeight)>;
  static int Add(Source source, int sortOrder = 0);
  static void Remove(int id);
  /// Fills the list from every source (the renderer calls this; tests may too).
  static void Build(UiDrawList& out, int screenWidth, int screenHeight);
};

}  // namespace velmora
