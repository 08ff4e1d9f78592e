#pragma once
// Low-poly people: one body plan for the player's characters and the pedestrians, a look per
// person (clothes, skin, hair, build), five jointed parts a ragdoll can take over, and the
// shared idle / walk / run animator driven by the integer "MoveState".
#include <cstdint>
#include <string>
#include <vector>

#include "platform/animation/Animator.h"
#include "platform/object/Behaviour.h"
#include "platform/object/Math.h"
#include "platform/object/Object.h"

namespace velmora::content {

enum class HairStyle { Short, Long, Bun, Bald, Cap };

struct HumanLook {
  const char* name;
  bool female;
  uint32_t skin, hair, top, bottom, shoes;
  HairStyle hairStyle;
  /// 1 = 1.76 m tall; girth widens shoulders, hips and limbs.
  float height = 1.f, girth = 1.f;
  bool longSleeves = false;
  /// Female looks: a skirt over the upper legs instead of trousers.
  bool skirt = false;
  /// Cap, scarf or bag colour (0: none).
  uint32_t accent = 0;
};

/// One rigid part for a ragdoll: its bone (the joint pivot), its box in the bone's space, its
/// share of the mass and the limb it hangs from (-1 for the root limb).
struct RagdollPart {
  std::string name;
  Ref<SceneObject> bone;
  Vec3 boxCenter{0.f};
  Vec3 boxSize{0.f};
  float mass = 0.f;
  int parent = -1;
  /// Cone the limb may swing in around its rest direction, degrees.
  float swingLimit = 0.f;
};

/// The jointed body of a person: the limbs a ragdoll builds its bodies and joints from.
class RagdollBody : public Behaviour {
 public:
  std::vector<RagdollPart> parts;
  const RagdollPart* Find(const std::string& name) const;
  float totalMass() const;
};

/// The bones the animation clips move, found once when the person is built.
class HumanRig : public Behaviour {
 public:
  Ref<SceneObject> torso, armL, armR, legL, legR;
  float torsoBaseY = 0.f;
  float height = 1.76f;
};

/// The values of "MoveState" (the pedestrians' movement types use the same numbers).
enum class HumanMove { Idle = 0, Walk = 1, Run = 2 };

/// Builds a person on root (origin at the feet, facing +Z): bones "Torso" (with "Arm_L",
/// "Arm_R" under it), "Leg_L", "Leg_R", a RagdollBody, a HumanRig and the shared Animator.
/// No collider or rigid body: the caller knows whether it walks by physics or is placed.
void BuildHuman(SceneObject& root, const HumanLook& look);

/// The one controller all people share: states "Idle", "Walk", "Run" on "MoveState" 0, 1, 2.
AnimatorControllerPtr HumanController();

/// Past this distance from the camera a person's torso draws as a plainer stand-in (fewer
/// facets on head and hair, no face); limbs stay as they are.
inline constexpr float kFarFigureDistance = 22.f;

/// Speeds (m/s) the walk and run clips are paced for at animator speed 1.
inline constexpr float kWalkClipSpeed = 1.4f;
inline constexpr float kRunClipSpeed = 4.5f;

}  // namespace velmora::content
