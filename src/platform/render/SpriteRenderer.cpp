#include "platform/render/SpriteRenderer.h"

#include <algorithm>

#include "platform/render/EnabledSet.h"

namespace velmora {
const std::vector<SpriteRenderer*>& SpriteRenderer::All() {
  return EnabledSet<SpriteRenderer>::All();
}
void SpriteRenderer::OnEnable() {
  EnabledSet<SpriteRenderer>::Add(this);
}
void SpriteRenderer::OnDisable() {
  EnabledSet<SpriteRenderer>::Remove(this);
}

}  // namespace velmora
