#include "content/Content.h"

#include "platform/scene/SceneManager.h"

namespace velmora::content {

void RegisterAll() {
  // Build index 0: the bootstrap scene, opened once at start-up.
  SceneManager::Register(0, "Bootstrap", [](SceneBuild& build) {
    build.scene().CreateObject("Services");
  });
}

}  // namespace velmora::content
