#include "platform/render/Texture.h"

namespace velmora {

Texture::Texture(int width, int height, std::vector<uint8_t> rgba, std::string name)
    : width_(width), height_(height), pixels_(std::move(rgba)), name_(std::move(name)) {
  if (pixels_.size() != size_t(width_) * size_t(height_) * 4) pixels_.assign(size_t(width_) * size_t(height_) * 4, 255);
}

std::shared_ptr<Texture> Texture::Solid(uint32_t rgba, std::string name) {
  std::vector<uint8_t> p{uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8), uint8_t(rgba)};
  return std::make_shared<Texture>(1, 1, std::move(p), std::move(name));
}

}  // namespace velmora
