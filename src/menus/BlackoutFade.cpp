/*
 * Holds the shade opaque, fades its alpha to zero, then destroys the whole overlay from its root,
 * all in unscaled time.
 */
#include "menus/BlackoutFade.h"

#include <algorithm>

#include "platform/object/World.h"
#include "platform/time/Time.h"
#include "platform/ui/Image.h"

namespace velmora {

void BlackoutFade::Update() {
  elapsed_ += Time::unscaledDeltaTime();
  // With the defaults, 0.5 s elapsed gives t = 0.5. The floor under fadeSeconds prevents a
  // division by zero.
  const float t = std::clamp((elapsed_ - holdSeconds) / std::max(fadeSeconds, 1e-3f), 0.f, 1.f);
  if (Image* i = shade.Get()) i->color.a = 1.f - t;
  if (t >= 1.f) Destroy(sceneObject()->root());
}

}  // namespace velmora
