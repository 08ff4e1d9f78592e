#pragma once
// Holds a ragdoll's bodies frozen until released: Space lets it fall (with a push), S freezes
// it again. A phone has no such keys.
#include <vector>

#include "platform/object/Behaviour.h"

namespace velmora {

class RagdollScript : public Behaviour {
 public:
  void Start() override;
  void Update() override;
  void SetKinematic(bool on);
};

/// A ragdoll that lies where it fell: once every body has come to rest (or after maxLife
/// seconds) it stays a little longer and then removes itself.
class RagdollSettle : public Behaviour {
 public:
  float restSpeed = 0.25f;
  float lieTime = 3.f;
  float maxLife = 8.f;
  void Update() override;
  bool settled() const { return settledFor_ > 0.5f; }
  float age() const { return age_; }

 private:
  float age_ = 0.f;
  float settledFor_ = 0.f;
};

}  // namespace velmora

namespace velmora {

class RigidBody;

/// The joints of a ragdoll, made once its bodies exist: each child part hangs from its parent
/// part by a ball joint at the child's own origin, swinging within a cone.
class RagdollJoints : public Behaviour {
 public:
  struct Link {
    Ref<RigidBody> parent;
    Ref<RigidBody> child;
    float swing = 45.f;
  };
  std::vector<Link> links;
  void Start() override;
  int made() const { return made_; }

 private:
  int made_ = 0;
};

}  // namespace velmora
