#include "core/Toolbox.h"

#include "core/DB.h"
#include "platform/object/World.h"

namespace velmora {

void Toolbox::Awake() {
  SceneObject* self = sceneObject();
  Store(db_, self->GetBehaviour<::velmora::DB>());
  // Entries of an earlier registry (another run in the same process) must not linger.
  gameManager_ = Entry{};
  soundManager_ = Entry{};
  for (auto* service : self->GetBehaviours<PersistentService>()) service->BindToRegistry();
  DontDestroyOnLoad(self);
}

}  // namespace velmora
