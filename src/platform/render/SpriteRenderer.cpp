#include "platform/render/SpriteRenderer.h"

#include "platform/animation/AlphaTarget.h"
#include "platform/object/SceneObject.h"
#include "platform/render/EnabledSet.h"

namespace velmora {

SpriteRenderer::SpriteRenderer() {
  // Fade clips find a sprite's alpha through this (the animation library knows no renderer).
  static const bool registered = [] {
    AlphaTarget::RegisterResolver([](SceneObject& o) -> AlphaAccess {
      SpriteRenderer* r = o.GetBehaviour<SpriteRenderer>();
      if (!r) return {};
      Ref<SpriteRenderer> ref(r);
      return {[ref] { return ref ? ref->color.a : 0.f; }, [ref](float a) {
                if (ref) ref->color.a = a;
              }};
    });
    return true;
  }();
  (void)registered;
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
