#pragma once
// The renderer's look test: a lit low-poly street (road with markings, sidewalks, buildings
// with windows, a car with wheels, headlights and blinking hazard lights, street lamps,
// trees) under four looks. Keys: 1 Day, 2 Night, 3 Autumn, 4 Snow; Space or L steps on.
#include <memory>
#include <string>

#include "platform/object/Behaviour.h"
#include "platform/render/Material.h"
#include "platform/scene/SceneManager.h"

namespace velmora::content {

struct DemoParts;

enum class DemoLook { Day = 0, Night = 1, Autumn = 2, Snow = 3 };

void BuildRenderDemo(SceneBuild& build);

/// Switches the street's lighting and palette; drives the car and blinks its hazards.
class RenderDemoLook : public Behaviour {
 public:
  void SetLook(DemoLook look);
  DemoLook look() const { return look_; }
  static const char* LookName(DemoLook look);

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  friend void BuildRenderDemo(SceneBuild& build);
  std::shared_ptr<DemoParts> parts_;
  DemoLook look_ = DemoLook::Day;
  int listener_ = 0;
  int pendingLook_ = -1;
  float hazardClock_ = 0.f;
  float wheelAngle_ = 0.f;
};

}  // namespace velmora::content
