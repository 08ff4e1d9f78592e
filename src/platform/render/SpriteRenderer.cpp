#include "platform/render/SpriteRenderer.h"

#include <algorithm>

namespace velmora {
namespace {
std::vector<SpriteRenderer*>& Enabled() {
  static std::vector<SpriteRenderer*> v;
  return v;
}
}  // namespace

const std::vector<SpriteRenderer*>& SpriteRenderer::All() {
  return Enabled();
}
void SpriteRenderer::OnEnable() {
  Enabled().push_back(this);
}
void SpriteRenderer::OnDisable() {
  auto& v = Enabled();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

}  // namespace velmora
