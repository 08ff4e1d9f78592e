/*
 * Registers builders that assemble a simple car and a simple walking person from primitive meshes,
 * colliders, a rigid body and the kit behaviours. A path that already has a template is left
 * alone, so whatever was registered first wins and a second call changes nothing. Each builder is
 * handed over as a callback, and the object index it works with picks the colours. In the car the
 * order of steps matters: the root stays inactive while the wheels are listed, the player handler
 * goes on before the ride parts that look it up, and activation comes last.
 */
#include "content/players/StandInPlayers.h"

#include <string>

#include "content/MeshPart.h"
#include "content/rides/Passengers.h"
#include "core/GameTypes.h"
#include "flow/LevelData.h"
#include "platform/kits/character/ThirdPersonCharacter.h"
#include "platform/kits/vehicle/CarController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Resources.h"
#include "rides/PlayerHandler.h"

namespace velmora::content {
namespace {

// Shared by the tyre mesh, the pivot height and the wheel data, so the drawn tyre touches y = 0
// and matches the radius given to the controller.
constexpr float kWheelRadius = 0.38f;
// Body colours by object index: the taxi yellow first.
constexpr uint32_t kBodyColours[4] = {0xF2B705FFu, 0x2E7DD1FFu, 0xD63A2FFFu, 0x2F9E5BFFu};
constexpr uint32_t kShirtColours[4] = {0xE0A21EFFu, 0x3F6FC4FFu, 0xC24D3DFFu, 0x3C9A66FFu};

void BuildVehicle(SceneObject& root, int index) {
  root.tag = "Player";
  root.SetActive(false);  // the wheels are set before the controller wakes
  const MaterialRef body = Material::Create("StandInBody", Rgba(kBodyColours[index % 4]));
  const MaterialRef glass = Material::Create("StandInGlass", Rgba(0x1E2A36FFu));
  const MaterialRef tyre = Material::Create("StandInTyre", Rgba(0x1A1A1AFFu));
  const MaterialRef light = Material::Create("StandInLight", Rgba(0xFFF6D8FFu));
  light->emissive = Vec3(0.5f);
  const MaterialRef sign = Material::Create("StandInSign", Rgba(0xFFFFFFFFu));
  sign->emissive = Vec3(0.4f, 0.35f, 0.1f);

  // The heights stack: the body spans y 0.35 to 0.95 and the cabin 0.925 to 1.475, so they overlap
  // slightly and show no gap. Both colliders reuse these sizes and repeat the centres, so move a
  // mesh and its collider together.
  const Vec3 bodySize(1.8f, 0.6f, 4.3f), cabinSize(1.6f, 0.55f, 2.2f);
  AddMeshPart(&root, "Body", primitives::RoundedBox(bodySize, 0.12f), body, {0.f, 0.65f, 0.f});
  AddMeshPart(&root, "Cabin", primitives::RoundedBox(cabinSize, 0.15f), glass, {0.f, 1.2f, -0.2f});
  AddMeshPart(&root, "TaxiSign", primitives::Box({0.7f, 0.18f, 0.3f}), sign, {0.f, 1.57f, -0.2f});
  for (float x : {-0.6f, 0.6f})
    AddMeshPart(&root, "Headlight", primitives::Box({0.35f, 0.15f, 0.05f}), light, {x, 0.7f, 2.16f});

  auto* rb = root.AddBehaviour<RigidBody>();
  rb->SetMass(1200.f);
  // Below the body's middle at 0.65, which makes the car harder to roll over in turns.
  rb->SetCenterOfMass({0.f, 0.45f, 0.f});
  auto* lower = root.AddBehaviour<BoxCollider>();
  lower->SetSize(bodySize);
  lower->SetCenter({0.f, 0.65f, 0.f});
  auto* upper = root.AddBehaviour<BoxCollider>();
  upper->SetSize(cabinSize);
  upper->SetCenter({0.f, 1.2f, -0.2f});

  auto* car = root.AddBehaviour<CarController>();
  const MeshRef wheelMesh = primitives::Cylinder(kWheelRadius, 0.28f, 14);
  for (float z : {1.35f, -1.3f}) {
    for (float x : {-0.95f, 0.95f}) {
      SceneObject* pivot = root.CreateChild("Wheel");
      pivot->SetLocalPosition({x, kWheelRadius, z});
      // The cylinder stands along Y; lying on its side its axis is the pivot's X.
      SceneObject* tyreObj = AddMeshPart(pivot, "Tyre", wheelMesh, tyre, Vec3(0.f))->sceneObject();
      // The tilt belongs to the tyre, not the pivot, because the pivot is the wheel's visual and a
      // rotation written to it would replace the tilt.
      tyreObj->SetLocalEulerAngles({0.f, 0.f, 90.f});
      CarWheel w;
      w.localPosition = {x, kWheelRadius + 0.27f, z};
      w.radius = kWheelRadius;
      // The sign of z decides the wheel's role: the pair at 1.35 steers, the pair at -1.3 drives
      // and takes the handbrake.
      w.steer = z > 0.f;
      w.drive = w.handbrake = z < 0.f;
      w.visual = pivot;
      car->wheels.push_back(w);
    }
  }
  // Must come before AddRideParts, which returns without adding a seat when there is no
  // PlayerHandler.
  root.AddBehaviour<PlayerHandler>()->playerType = PlayerType::Vehicle;
  AddRideParts(root);
  root.SetActive(true);
}

void BuildCharacter(SceneObject& root, int index) {
  root.tag = "Player";
  const MaterialRef shirt = Material::Create("StandInShirt", Rgba(kShirtColours[index % 4]));
  const MaterialRef skin = Material::Create("StandInSkin", Rgba(0xE8B894FFu));
  const MaterialRef trousers = Material::Create("StandInTrousers", Rgba(0x2B3342FFu));
  AddMeshPart(&root, "Legs", primitives::Box({0.42f, 0.8f, 0.26f}), trousers, {0.f, 0.4f, 0.f});
  AddMeshPart(&root, "Torso", primitives::RoundedBox({0.52f, 0.62f, 0.3f}, 0.08f), shirt, {0.f, 1.12f, 0.f});
  AddMeshPart(&root, "Head", primitives::Sphere(0.17f, 12, 8), skin, {0.f, 1.62f, 0.f});
  AddMeshPart(&root, "Nose", primitives::Box({0.06f, 0.06f, 0.08f}), skin, {0.f, 1.62f, 0.17f});
  auto* rb = root.AddBehaviour<RigidBody>();
  rb->SetMass(70.f);
  // Contacts would otherwise tip the upright capsule over.
  rb->SetFreezeRotation(true);
  auto* capsule = root.AddBehaviour<CapsuleCollider>();
  capsule->SetRadius(0.3f);
  capsule->SetHeight(1.8f);
  // Height 1.8 centred at 0.9 puts the capsule's foot at y = 0, level with the bottom of the legs.
  capsule->SetCenter({0.f, 0.9f, 0.f});
  root.AddBehaviour<ThirdPersonCharacter>();
  root.AddBehaviour<PlayerHandler>()->playerType = PlayerType::Character;
}

}  // namespace

void RegisterStandInPlayers() {
  for (int i = 0; i < 4; ++i) {
    const std::string vehicle = PlayerTemplatePath(PlayerType::Vehicle, i);
    if (!Resources::HasTemplate(vehicle))
      Resources::RegisterTemplate(vehicle, [i](SceneObject& root) { BuildVehicle(root, i); });
    const std::string character = PlayerTemplatePath(PlayerType::Character, i);
    if (!Resources::HasTemplate(character))
      Resources::RegisterTemplate(character, [i](SceneObject& root) { BuildCharacter(root, i); });
  }
  // The per-mode objects the scene events switch to.
  for (Mode mode : {Mode::CITY_ROAM, Mode::LEVELS}) {
    // Both modes use index 0, so their car and person wear the first colours.
    const std::string base = std::string("Prefabs/Players/") + ModeName(mode) + "/";
    if (!Resources::HasTemplate(base + "Vehicle"))
      Resources::RegisterTemplate(base + "Vehicle", [](SceneObject& root) { BuildVehicle(root, 0); });
    if (!Resources::HasTemplate(base + "Character"))
      Resources::RegisterTemplate(base + "Character", [](SceneObject& root) { BuildCharacter(root, 0); });
  }
}

}  // namespace velmora::content
