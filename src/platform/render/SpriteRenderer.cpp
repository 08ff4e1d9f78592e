#include "platform/render/SpriteRenderer.h"

#include "platform/animation/AlphaTarget.h"
#include "platform/object/SceneObject.h"
#include "platform/render/EnabledSet.h"

namespace velmora {

SpriteRenderer::SpriteRenderer() {
  // Fade clips find the alpha through this (the animation library knows no renderer).
  AlphaTarget::RegisterColorAlpha<SpriteRenderer>();
}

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
