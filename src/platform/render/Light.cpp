#include "platform/render/Light.h"

#include <algorithm>

namespace velmora {
namespace {
std::vector<Light*>& Enabled() {
  static std::vector<Light*> v;
  return v;
}
}  // namespace

const std::vector<Light*>& Light::All() {
  return Enabled();
}
void Light::OnEnable() {
  Enabled().push_back(this);
}
void Light::OnDisable() {
  auto& v = Enabled();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

}  // namespace velmora
