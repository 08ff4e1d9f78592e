#pragma once
// --demo drive: the player's taxis on the render demo's street, with physics, sound and a HUD.
// W/S or arrows drive and brake (reverse from a stop), A/D steer, Space handbrake, H hazards,
// R puts the car back on the nearest lane facing along it, N toggles night, T changes the taxi. A gamepad drives too (triggers, left
// stick, A handbrake, Y hazards, B reset). The game's camera rig follows: C gets out to walk
// (and back in near the car), V steps through the chase views, K shakes the camera, and a
// drag or the right stick turns the walking camera.
#include <memory>

#include "platform/audio/AudioClip.h"
#include "platform/object/Behaviour.h"
#include "platform/scene/SceneManager.h"

namespace velmora {
class CameraManager;
class CarController;
class AudioSource;
class Text;
}  // namespace velmora

namespace velmora::nav {
class RoadGraph;
}

namespace velmora::demos {

struct DemoPieces;

void BuildDriveDemo(SceneBuild& build);

/// The demo's keys, HUD, car sounds and hazard blinkers.
class DriveDemo : public Behaviour {
 public:
  Ref<CarController> car;
  /// The walker C gets out as (inactive while driving).
  Ref<SceneObject> walker;
  Ref<CameraManager> cameras;
  /// The car's own engine and crash sources.
  Ref<AudioSource> engine;
  Ref<AudioSource> crashSource;
  Ref<Text> speedLabel;
  Ref<Text> gearLabel;
  Ref<Text> statusLabel;
  /// Where R and a fall off the map put the car back.
  Vec3 spawn{0.f};
  bool night() const { return night_; }
  void SetNight(bool on);
  int crashes() const { return crashes_; }
  bool onFoot() const { return onFoot_; }
  /// Out of the car beside it, or back in when close enough; false when not allowed now.
  bool ToggleOnFoot();
  /// Swaps in player vehicle index where the car stands (T steps through them); false on foot.
  bool SwitchVehicle(int index);
  int vehicleIndex() const { return vehicleIndex_; }

  void Start() override;
  void Update() override;

 private:
  friend void BuildDriveDemo(SceneBuild& build);
  void Attach();
  void OnCrash(float strength);
  void Respawn();
  std::shared_ptr<DemoPieces> pieces_;
  std::shared_ptr<nav::RoadGraph> street_;
  int vehicleIndex_ = 0;
  bool night_ = false;
  bool onFoot_ = false;
  int crashes_ = 0;
};

/// Player vehicle index (its template) standing at a pose, heading in degrees.
CarController* SpawnPlayerVehicle(int index, const Vec3& at, float heading);

}  // namespace velmora::demos
