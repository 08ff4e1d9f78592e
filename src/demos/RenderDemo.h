#pragma once
// The renderer's look test: a lit low-poly street (road with markings, sidewalks, buildings
// with windows, a car with wheels, headlights and blinking hazard lights, street lamps,
// trees) under four looks. Keys: 1 Day, 2 Night, 3 Autumn, 4 Snow; Space or L steps on.
#include <memory>
#include <string>
#include <vector>

#include "platform/object/Behaviour.h"
#include "platform/render/BillboardEffect.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/scene/SceneManager.h"

namespace velmora {
class MeshRenderer;
}

namespace velmora::demos {

enum class DemoLook { Day = 0, Night = 1, Autumn = 2, Snow = 3 };

/// The street's materials, lights and moving pieces; shared with the drive demo.
struct DemoPieces {
  Scene* scene = nullptr;
  MaterialRef asphalt, marking, sidewalk, curb, ground, roof, windowLit, windowDark, pole, lampHead,
      trunk, foliage, carBody, carGlass, tyre, rim, headlight, taillight, hazard;
  std::vector<MaterialRef> facades;
  Ref<Light> sun;
  std::vector<Ref<Light>> lamps, headlights;
  /// BuildStreet's two roots.
  Ref<SceneObject> street, props;
  Ref<SceneObject> car;
  /// Wheel pivots: the axle is the pivot's local X.
  std::vector<Ref<SceneObject>> wheels;
  Ref<BillboardEffect> snow, leaves;
};

/// The taxi's wheel radius: the tyres' size, the axles' height and the physics wheels'.
constexpr float kTaxiWheelRadius = 0.38f;
/// The hazard lights' glow while lit (they blink between this and dark).
inline const Vec3 kHazardGlow{1.6f, 0.8f, 0.1f};

/// A child of parent drawing mesh with mat, placed in parent's space.
MeshRenderer* AddMesh(SceneObject* parent, const char* name, const MeshRef& mesh,
                      const MaterialRef& mat, const Vec3& pos, const Vec3& euler = Vec3(0.f),
                      const Vec3& scale = Vec3(1.f));

/// The street's materials and its sun.
void MakeStreetParts(Scene& scene, DemoPieces& p);
/// The 260 m street along +Z from z = -30: "Street" (ground, road, curbs, sidewalks, buildings)
/// and "Props" (lamps, trees).
void BuildStreet(Scene& scene, DemoPieces& p);
/// The yellow taxi "Car" (origin on the ground, +Z forward), its wheels and lights.
void BuildCar(Scene& scene, DemoPieces& p);
/// Lighting and palette of a look.
void ApplyLook(DemoPieces& p, DemoLook look);

void BuildRenderDemo(SceneBuild& build);

/// Switches the street's lighting and palette; drives the car and blinks its hazards.
class RenderDemoLook : public Behaviour {
 public:
  void SetLook(DemoLook look);
  DemoLook look() const { return look_; }
  static const char* LookName(DemoLook look);

  void Update() override;

 private:
  friend void BuildRenderDemo(SceneBuild& build);
  std::shared_ptr<DemoPieces> pieces_;
  DemoLook look_ = DemoLook::Day;
  float hazardClock_ = 0.f;
  float wheelAngle_ = 0.f;
};

}  // namespace velmora::demos
