#pragma once
// The game manager: start-up, scene loading, screens and analytics forwarding. This is the shell
// the registry holds on the persistent service object; its operations come with the game flow.
#include "core/Toolbox.h"

namespace velmora {

class GameManager : public PersistentService {
 public:
  void BindToRegistry() override { Toolbox::BindPersistent(this); }
};

}  // namespace velmora
