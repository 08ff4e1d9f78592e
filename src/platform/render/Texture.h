#pragma once
// A texture: texels kept on the CPU (so UI and tests work headless), uploaded to the GPU
// lazily by the renderer when a GL context exists. Shared by 3D materials and the UI.
// RGBA8 by default; Alpha8 (one byte a texel, drawn as white with that alpha) for masks such
// as the UI atlas, a quarter of the memory on the CPU and in the driver.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

enum class TexelFormat : uint8_t { Rgba8, Alpha8 };

/// A rectangle of texels (x, y from the top-left).
struct TexelRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
  /// The smallest rectangle holding both (an empty one adds nothing).
  TexelRect Union(const TexelRect& o) const;
};

class Texture {
 public:
  Texture(int width, int height, std::vector<uint8_t> rgba, std::string name = {});
  /// Transparent (all zero) texels of the given format.
  Texture(int width, int height, TexelFormat format, std::string name = {});
  static std::shared_ptr<Texture> Solid(uint32_t rgba, std::string name = {});

  /// Largest width or height a decoded image may have.
  static constexpr int kMaxImageSize = 4096;
  /// Decodes a PNG or JPEG held in memory; any other format, a damaged file or an image
  /// larger than kMaxImageSize is refused with an error log (nullptr).
  static std::shared_ptr<Texture> FromImageMemory(const void* data, size_t size,
                                                  std::string name = {});
  /// Reads and decodes a PNG or JPEG file (same checks; at most 64 MB read).
  static std::shared_ptr<Texture> FromImageFile(const std::string& path);
  /// Fills width x height texels from fn(x, y) -> 0xRRGGBBAA.
  template <class F>
  static std::shared_ptr<Texture> Procedural(int width, int height, F fn, std::string name = {}) {
    std::vector<uint8_t> p(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const uint32_t c = fn(x, y);
        uint8_t* t = &p[(size_t(y) * size_t(width) + size_t(x)) * 4];
        t[0] = uint8_t(c >> 24), t[1] = uint8_t(c >> 16), t[2] = uint8_t(c >> 8), t[3] = uint8_t(c);
      }
    return std::make_shared<Texture>(width, height, std::move(p), std::move(name));
  }
  /// A white disc fading to transparent at its rim (blob shadows, soft particles).
  static std::shared_ptr<Texture> SoftDisc(int size = 64, std::string name = "SoftDisc");
  /// Two-colour checker of cells x cells squares.
  static std::shared_ptr<Texture> Checker(int size, int cells, uint32_t a, uint32_t b,
                                          std::string name = "Checker");

  int width() const { return width_; }
  int height() const { return height_; }
  TexelFormat format() const { return format_; }
  int bytesPerTexel() const { return format_ == TexelFormat::Alpha8 ? 1 : 4; }
  /// Rows of width x bytesPerTexel bytes, top row first.
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  /// The texel at x, y as 0xRRGGBBAA (an Alpha8 texel is white with its alpha).
  uint32_t TexelAt(int x, int y) const;
  /// Mutable pixels; call MarkDirty afterwards so the GPU copy is refreshed.
  std::vector<uint8_t>& mutablePixels() { return pixels_; }
  /// Every texel may have changed: the GPU copy is uploaded again whole.
  void MarkDirty();
  /// Only the texels in r changed: a GPU copy that is current up to now takes just those.
  void MarkDirty(TexelRect r);
  /// What changed since `version` (one of this texture's versions): true with the rectangle
  /// holding every change after it (empty when nothing did), or false when the texture must be
  /// uploaded whole (sizes, whole changes, or a version older than what is remembered).
  bool ChangedSince(uint64_t version, TexelRect& changed) const;
  /// Changes the height, keeping the rows the old and new size share; new rows are transparent.
  void ResizeHeight(int height);
  uint64_t version() const { return version_; }
  const std::string& name() const { return name_; }

  bool linearFilter = true;
  bool repeat = false;
  bool mipmaps = false;

 private:
  int width_, height_;
  TexelFormat format_ = TexelFormat::Rgba8;
  std::vector<uint8_t> pixels_;
  std::string name_;
  uint64_t version_ = 1;
  uint64_t wholeVersion_ = 1;  // the last version at which everything changed
  // Partial changes after wholeVersion_, oldest first; merged into one when there are many.
  struct Change {
    uint64_t version;
    TexelRect rect;
  };
  std::vector<Change> changes_;
};

using TextureRef = std::shared_ptr<Texture>;

}  // namespace velmora
