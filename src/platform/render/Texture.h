#pragma once
// A texture: RGBA8 pixels kept on the CPU (so UI and tests work headless), uploaded to the GPU
// lazily by the renderer when a GL context exists. Shared by 3D materials and the UI.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

class Texture {
 public:
  Texture(int width, int height, std::vector<uint8_t> rgba, std::string name = {});
  static std::shared_ptr<Texture> Solid(uint32_t rgba, std::string name = {});

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  /// Mutable pixels; call MarkDirty afterwards so the GPU copy is refreshed.
  std::vector<uint8_t>& mutablePixels() { return pixels_; }
  void MarkDirty() { ++version_; }
  uint64_t version() const { return version_; }
  const std::string& name() const { return name_; }

  bool linearFilter = true;
  bool repeat = false;
  bool mipmaps = false;

  // Renderer-owned GPU state (0: not uploaded).
  uint32_t glHandle = 0;
  uint64_t uploadedVersion = 0;

 private:
  int width_, height_;
  std::vector<uint8_t> pixels_;
  std::string name_;
  uint64_t version_ = 1;
};

using TextureRef = std::shared_ptr<Texture>;

}  // namespace velmora
