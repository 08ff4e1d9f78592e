#pragma once
// The in-game HUD, plain for now: the objective line at the top and the controls of the object
// now driven along the bottom. Registers with the registry on every activation.
#include <string>

#include "core/GameTypes.h"
#include "platform/object/Behaviour.h"

namespace velmora {

class Text;

class HUDListner : public Behaviour {
 public:
  // Designer-set links.
  Ref<SceneObject> controlsPanel;
  Ref<Text> controlsTxt;
  Ref<SceneObject> objectivePanel;
  Ref<Text> objectiveTxt;
  /// Designer-set: the hint lines for driving and for walking.
  std::string vehicleControls, characterControls;

  /// activation: registers as the scene's HUD.
  void OnEnable() override;

  /// Controls shown.
  void EnableHUD();
  /// Controls hidden.
  void DisableHUD();
  bool controlsShown() const;
  /// The objective line shows the text; an empty text hides the line.
  void SetObjective(const std::string& _txt);
  /// The controls of a character or a vehicle.
  void SetControlType(PlayerType _type);
  PlayerType controlType() const { return controlType_; }

 private:
  PlayerType controlType_ = PlayerType::Vehicle;
};

}  // namespace velmora
