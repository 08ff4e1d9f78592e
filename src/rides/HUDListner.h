#pragma once
// The in-game HUD, plain for now: the objective line at the top, the controls of the object
// now driven along the bottom, the ride timer with its stars and the respawn button.
// Registers with the registry on every activation.
#include <string>
#include <vector>

#include "platform/object/Math.h"

#include "core/GameTypes.h"
#include "platform/object/Behaviour.h"

namespace velmora {

class Text;
class Image;

class HUDListner : public Behaviour {
 public:
  // Designer-set links.
  Ref<SceneObject> controlsPanel;
  Ref<Text> controlsTxt;
  Ref<SceneObject> objectivePanel;
  Ref<Text> objectiveTxt;
  /// Designer-set: the hint lines for driving and for walking.
  std::string vehicleControls, characterControls;

  // The ride timer: its panel, countdown text and star images (dimmed from the last).
  Ref<SceneObject> respawnBtn;
  Ref<SceneObject> rideTimeGameobject;
  Ref<Text> rideTimeTxt;
  std::vector<Ref<Image>> rideStars;
  /// Tint of a lost star.
  Vec4 disableColor{0.25f, 0.25f, 0.3f, 0.6f};
  /// Index of the last lit star; -1 when none is lit.
  int totalStars = -1;
  /// Remaining time below which the time star is lost.
  float lostStarTime = 0.f;
  bool lostTimeStar = false;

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

  /// A ride starts: _time seconds on the clock, every star lit; below _lostStarTime left the
  /// time star goes.
  void RideStartHandling(float _time, float _lostStarTime);
  /// Every frame while the timer runs: counts down in scaled time, takes the time star once,
  /// and at zero fails the driven player's ride.
  void RideTimeHandling();
  /// Dims the last lit star; nothing once none is lit.
  void LoseRideStarHandling();
  /// The ride ended elsewhere: the timer stops and hides.
  void RideEndHandling();
  void RespawnBtnStatus(bool _val);
  /// The driven car back on the nearest lane, facing along it.
  void OnPress_Respawn();
  bool StartRideTime() const { return startTime; }
  void SetStartRideTime(bool _val) { startTime = _val; }
  /// Seconds left on the ride clock.
  float rideTimeLeft() const { return tempTime; }

  /// every frame: the ride timer.
  void Update() override;

 private:
  void ShowTime(float seconds);

  PlayerType controlType_ = PlayerType::Vehicle;
  bool startTime = false;
  float tempTime = 0.f;
  int lastTick_ = 0;
};

}  // namespace velmora
