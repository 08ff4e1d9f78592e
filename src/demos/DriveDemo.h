#pragma once
// --demo drive: the yellow taxi on the render demo's street, with physics, sound and a HUD.
// W/S or arrows drive and brake (reverse from a stop), A/D steer, Space handbrake, H hazards,
// R puts the car back on its wheels, N toggles night. A gamepad drives too (triggers, left
// stick, A handbrake, Y hazards, B reset).
#include <memory>

#include "platform/audio/AudioClip.h"
#include "platform/object/Behaviour.h"
#include "platform/scene/SceneManager.h"

namespace velmora {
class CarController;
class AudioSource;
class Text;
}  // namespace velmora

namespace velmora::demos {

struct DemoPieces;

void BuildDriveDemo(SceneBuild& build);

/// Follows a target from behind and above, easing towards its heading.
class ChaseCamera : public Behaviour {
 public:
  Ref<SceneObject> target;
  float distance = 7.5f;
  float height = 3.f;
  /// Where on the target the camera looks (metres above its origin).
  float lookHeight = 1.2f;
  /// How quickly the camera catches up (per second).
  float followRate = 5.f;

  void Start() override;
  void LateUpdate() override;

 private:
  Vec3 Wanted() const;
};

/// The demo's keys, HUD, car sounds and hazard blinkers.
class DriveDemo : public Behaviour {
 public:
  Ref<CarController> car;
  Ref<AudioSource> engine;
  Ref<AudioSource> crashSource;
  AudioClipPtr crashClip;
  Ref<Text> speedLabel;
  Ref<Text> gearLabel;
  Ref<Text> statusLabel;
  /// Where R and a fall off the map put the car back.
  Vec3 spawn{0.f};
  bool night() const { return night_; }
  void SetNight(bool on);
  int crashes() const { return crashes_; }

  void Start() override;
  void Update() override;

 private:
  friend void BuildDriveDemo(SceneBuild& build);
  void OnEngineSound(float pitch, float load);
  void OnCrash(float strength);
  void Respawn();
  std::shared_ptr<DemoPieces> pieces_;
  bool night_ = false;
  int crashes_ = 0;
};

/// The engine's loop (seamless, about 70 Hz at pitch 1) and a crash: pure functions of code.
AudioClipPtr MakeEngineClip();
AudioClipPtr MakeCrashClip();

}  // namespace velmora::demos
