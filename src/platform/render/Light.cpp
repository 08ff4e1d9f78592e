/*
 * Enabling a light adds it to a shared set and disabling removes it; All reads that set.
 */
#include "platform/render/Light.h"

#include "platform/render/EnabledSet.h"

namespace velmora {
const std::vector<Light*>& Light::All() {
  return EnabledSet<Light>::All();
}
void Light::OnEnable() {
  EnabledSet<Light>::Add(this);
}
void Light::OnDisable() {
  EnabledSet<Light>::Remove(this);
}

}  // namespace velmora
