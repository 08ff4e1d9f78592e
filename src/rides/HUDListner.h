#pragma once
// The in-game HUD: the source of the driving input (on-screen pedals and steering, keys and
// gamepad, all at once), the ride timer with its stars, and the in-game buttons (respawn,
// radio, camera, pause, settings, tutorial). Registers with the registry on every activation.
//
// The driving input is process-wide: the HUD writes the statics below and the player's car
// reads them through HudCarInput (installed on the driven car by the HUD).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/GameTypes.h"
#include "flow/GameManager.h"
#include "platform/kits/vehicle/CarController.h"
#include "platform/object/Behaviour.h"

namespace velmora {

class Button;
class CarController;
class Image;
class Text;

namespace nav {
class RoadGraph;
}

class HUDListner : public Behaviour {
 public:
  // --- the process-wide driving inputs
  static inline float accelVal = 0.f;      ///< throttle 0..1
  static inline float brakeVal = 0.f;      ///< brake / reverse 0..1
  static inline float handBrakeVal = 0.f;  ///< 0 or 1
  static inline float turnVal = 0.f;       ///< steering -1..1, smoothed toward tempTurnVal
  static inline bool jump = false;         ///< the character jumps when it finds it set
  static inline float heliStarf = 0.f;
  static inline float heliAltitude = 0.f;

  // --- designer-set links
  Ref<Text> objectiveTxt;
  Ref<SceneObject> objectivePanel;
  /// The panel of driving controls and buttons.
  Ref<SceneObject> uiParent;
  /// The control panels by PlayerType: [0] the character's, [1] the vehicle's.
  std::vector<Ref<SceneObject>> controlTypeObj;
  /// Tint of a lost star.
  Vec4 disableColor{0.25f, 0.25f, 0.3f, 0.55f};
  Ref<SceneObject> respawnBtn;
  /// The ride timer panel (time text and stars).
  Ref<SceneObject> rideTimeGameobject;
  Ref<SceneObject> tutorialGameobject;
  std::vector<Ref<Image>> rideStars;
  Ref<Text> rideTimeTxt;
  /// The enter-vehicle button of the character controls (shown where there is a car to enter).
  Ref<SceneObject> enterVehicleBtn;
  /// The city's roads: respawn puts the car on the nearest lane, facing along it.
  std::shared_ptr<const nav::RoadGraph> roadGraph;
  /// A reset lands on a lane spot with no other body within this radius, searched this far
  /// along the lane either way in steps of a car and a half (metres).
  float respawnClearance = 3.f;
  float respawnSearch = 30.f;
  /// Stick travel below which a gamepad's stick counts as centred.
  float padDeadZone = 0.2f;
  /// Raised once when the ride clock reaches zero, after the player's ride was failed.
  Event<> onRideTimeUp;
  /// Raised by the car-stop button.
  SimpleDeli CarStopBtnDeli;

  // --- run-time state (read by the ride handling and the completion popup)
  /// Index of the last lit star; -1 when none is lit.
  int totalStars = -1;
  bool StartRideTime() const { return startTime; }
  void SetStartRideTime(bool v) { startTime = v; }
  float TempTime() const { return tempTime; }
  /// Seconds left on the ride clock.
  float rideTimeLeft() const { return tempTime; }
  void SetTempTime(float v) { tempTime = v; }
  /// Remaining time below which the time star is lost.
  float lostStarTime = 0.f;
  /// The running ride has already lost its time star.
  bool lostTimeStar = false;
  /// The steering target set by buttons, keys and the pad (-1..1).
  static float tempTurnVal() { return tempTurnVal_; }

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  /// Steering smoothing, keys and pad, then the ride timer.
  void Update() override;

  // --- UI callbacks
  void OnPress_Forward();
  void OnRelease_Forward();
  void OnPress_Reverse();
  void OnRelease_Reverse();
  void OnPress_TurnLeft();
  void OnPress_TurnRight();
  void OnRelease_TurnRightOrLeft();
  void OnPress_HandBrake();
  void OnRelease_Handbrake();
  /// The driven car back onto the nearest lane of the roads, facing along it.
  void OnPress_Respawn();
  void OnPress_Radio();
  /// Button sound, then the next vehicle view (chase, far chase, bumper).
  void Press_Camera();
  void Press_Pause();
  void Press_Settings();
  void Press_CloseTutorial();
  void Press_CarStopHandling();
  /// Character controls: jump.
  void OnPress_Jump();
  /// Character controls: back into the level's vehicle.
  void Press_EnterVehicle();

  // --- the ride timer (the ride handling drives it)
  /// Shows the timer at _time seconds with every star lit; the time star goes when fewer than
  /// _lostStarTime seconds remain. Reaching zero fails the player's ride.
  void RideStartHandling(float _time, float _lostStarTime);
  /// Every frame while the timer runs.
  void RideTimeHandling();
  /// Dims the last lit star (a collision penalty or the time threshold); nothing when none is lit.
  void LoseRideStarHandling();
  /// Timer stopped and hidden (the ride completed or failed).
  void RideEndHandling();
  void RespawnBtnStatus(bool _val);

  /// Control panel shown.
  void EnableHUD();
  /// Timer stopped, every driving input cleared, control panel hidden.
  void DisableHUD();
  bool controlsShown() const;
  /// The objective line shows the text; an empty text hides the line.
  void SetObjective(const std::string& _val);
  /// Shows the controls of a character (joystick, jump, enter vehicle) or of a vehicle
  /// (steering, pedals, handbrake, respawn).
  void SetControlType(PlayerType playerType);
  PlayerType controlType() const { return controlType_; }
  /// The first-game tutorial panel, controls hidden until it is closed.
  void ShowTutorialHandling();

  /// Where a reset on these roads puts a car at position (nullopt without roads): the nearest
  /// lane, moved along it clear of other cars and people when one stands there.
  std::optional<CarResetPose> LanePlacement(const Vec3& position, const Vec3& forward) const;

 private:
  void ClearDrivingValues();
  void ReadKeys();
  void ReadPad();
  void Combine();
  /// Gives the driven car the HUD's input and the lane reset, a walker the jump flag.
  void HookDrivenPlayer();
  CarController* DrivenCar() const;

  static inline float tempTurnVal_ = 0.f;
  bool startTime = false;
  float tempTime = 0.f;
  int lastTick_ = 0;
  PlayerType controlType_ = PlayerType::Vehicle;
  // Each source of throttle, brake and handbrake keeps its own value; the statics are their
  // maximum, so a key released does not cancel a pedal still pressed on the screen.
  struct Pedals {
    float accel = 0.f, brake = 0.f, handbrake = 0.f;
  };
  Pedals keys_, touch_, pad_;
  bool padSteering_ = false;
  Ref<CarController> hookedCar_;
};

/// The car's input read from the HUD's statics.
class HudCarInput : public CarInputSource {
 public:
  CarInput Read() override;
};

}  // namespace velmora
