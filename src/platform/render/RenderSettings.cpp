/*
 * Looks up the active scene's render settings, giving null without a world or active scene.
 */
#include "platform/render/RenderSettings.h"

#include "platform/object/World.h"

namespace velmora {

RenderSettings* RenderSettings::Active() {
  World* w = World::Current();
  Scene* s = w ? w->activeScene() : nullptr;
  return s ? &s->Extension<RenderSettings>() : nullptr;
}

}  // namespace velmora
