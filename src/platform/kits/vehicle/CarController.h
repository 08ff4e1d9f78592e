#pragma once
// A car on Bullet's raycast vehicle: four wheels with suspension and friction, an engine with
// a torque curve and rev limit, an automatic gearbox with reverse, brakes, handbrake,
// speed-sensitive steering with counter-steer, crash handling and hooks for the game.
// Needs a RigidBody (the chassis) with its colliders on the same object.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/kits/vehicle/CarInput.h"
#include "platform/object/Behaviour.h"
#include "platform/object/Event.h"
#include "platform/object/Layers.h"
#include "platform/object/Math.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"

class btRaycastVehicle;
class btVehicleRaycaster;
class btActionInterface;

namespace velmora {

class PhysicsWorld;

struct CarWheel {
  /// Suspension mount point in the car's local space (the wheel hangs below it).
  Vec3 localPosition{0.f};
  float radius = 0.36f;
  bool steer = false;
  bool drive = false;
  /// Rear wheels: locked and loosened by the handbrake.
  bool handbrake = false;
  /// Optional model posed at the wheel every frame.
  Ref<SceneObject> visual;
};

/// Where a reset puts a car back: a point on the road and the way along it.
struct CarResetPose {
  Vec3 position{0.f};
  Vec3 forward{0.f, 0.f, 1.f};
};

class CarController : public Behaviour {
 public:
  CarController();
  ~CarController() override;

  // --- designer-set ---
  /// Empty: four wheels are laid out from wheelBase and trackWidth (rear-wheel drive).
  std::vector<CarWheel> wheels;
  float wheelBase = 2.6f;
  float trackWidth = 1.6f;
  float mountHeight = 0.f;  // wheel mounts' height in local space
  float suspensionRestLength = 0.35f;
  float suspensionStiffness = 30.f;  // per unit of chassis mass
  float suspensionCompression = 2.4f;
  float suspensionRelaxation = 3.2f;
  float tyreGrip = 1.2f;        // friction coefficient
  float handbrakeGrip = 0.45f;  // rear grip while the handbrake is pulled
  float rollInfluence = 0.1f;

  float maxEngineTorque = 420.f;  // N·m at the curve's peak
  /// (rpm, share of the peak torque) points, rpm ascending.
  std::vector<Vec2> torqueCurve{
      {800.f, 0.55f}, {2500.f, 0.85f}, {4200.f, 1.f}, {6000.f, 0.85f}, {7000.f, 0.65f}};
  float idleRpm = 850.f;
  float maxRpm = 7000.f;  // rev limit: no torque at or above
  std::vector<float> gearRatios{3.4f, 2.2f, 1.55f, 1.18f, 0.94f, 0.78f};
  float reverseRatio = 3.2f;
  float finalDrive = 3.7f;
  float drivetrainEfficiency = 0.85f;
  float upshiftRpm = 6300.f;
  float downshiftRpm = 2600.f;
  float shiftTime = 0.25f;
  /// Throttle rises at most this much per second (no launch spike).
  float throttleRate = 4.f;

  float brakeForce = 7000.f;        // N per wheel at full brake
  float handbrakeForce = 9000.f;    // N per handbrake wheel
  float rollingResistance = 120.f;  // N per wheel while coasting

  float maxSteerAngle = 35.f;         // degrees, at a standstill
  float highSpeedSteerAngle = 9.f;    // degrees, at steerReferenceSpeed and above
  float steerReferenceSpeed = 130.f;  // km/h
  /// Full lock at speed pulls at most this sideways (m/s², a steady turn's v²/r): the lock
  /// shrinks with speed squared, so full steering at 60 km/h is a lane change, not a swerve,
  /// while at walking pace the car still turns on full lock.
  float steerLateralAccel = 4.5f;
  /// Degrees per second at a standstill; at speed the wheel turns as much slower as the lock
  /// is smaller, so full lock takes the same time at any speed.
  float steerSpeed = 160.f;
  float counterSteer = 0.6f;          // share of the rear's slip angle steered against

  /// Impacts slower than this (m/s along the normal) are no crash.
  float minCrashSpeed = 2.f;
  /// Impact speed that counts as the strongest crash (strength 1).
  float maxCrashSpeed = 18.f;
  float hazardBlinkInterval = 0.5f;
  /// Hazard light objects switched on and off while the indicators blink.
  std::vector<Ref<SceneObject>> hazardLights;
  LayerMask groundMask = Physics::DefaultRaycastLayers();
  /// Bullet sub-steps per fixed step this car asks its world for.
  int physicsSubsteps = 4;

  /// False: throttle, brake and steering 0, handbrake fully applied.
  bool canControl = true;
  /// True: the input source is not read; another controller calls SetInput.
  bool externalController = false;
  /// Read every physics step while the car can be controlled.
  std::shared_ptr<CarInputSource> inputSource;
  /// Asked by ResetCar with the car's position and forward: the road pose to put it back on
  /// (the nearest lane, facing along it), or nullopt to set it upright where it is. A demo
  /// answers from its street, the game from its road graph.
  std::function<std::optional<CarResetPose>(const Vec3& position, const Vec3& forward)> resetPlacement;

  // --- hooks ---
  /// Right after the speed is computed, every physics step (km/h).
  Event<float> onSpeedUpdate;
  /// Every collision with at least one contact point, before the kit's crash handling.
  Event<const Collision&> onCollision;
  /// A crash: strength 0..1 (for a sound and a camera shake).
  Event<float> onCrash;
  /// Every frame: engine pitch (from rpm) and load (throttle).
  Event<float, float> onEngineSound;
  Event<bool> onHazardChanged;

  // --- state ---
  /// Rigid-body speed × 3.6, computed every physics step.
  float speed() const { return speedKmh_; }
  /// Positive forward, negative backward (km/h).
  float forwardSpeed() const { return forwardKmh_; }
  float rpm() const { return rpm_; }
  /// 1.. forward gears, -1 reverse.
  int gear() const { return gear_; }
  bool reversing() const { return gear_ < 0; }
  float steerAngle() const { return steerAngle_; }
  float enginePitch() const;
  const CarInput& input() const { return applied_; }
  int groundedWheels() const { return grounded_; }
  bool holding() const { return holding_; }
  float lastCrashStrength() const { return lastCrash_; }
  bool hazardOn() const { return hazardOn_; }
  bool hazardLightOn() const { return hazardOn_ && blinkOn_; }

  btRaycastVehicle* bulletVehicle() const { return vehicle_.get(); }
  /// Input for an external controller (used while externalController is true).
  void SetInput(const CarInput& in) { external_ = in; }
  void ToggleHazardIndicators();
  /// Keeps the heading, zero pitch and roll, 3 units up, at rest.
  void DirectResetCar();
  /// The player's reset: onto resetPlacement's pose when it gives one, else DirectResetCar.
  void ResetCar();
  /// At rest on its wheels over position (dropped onto the ground found below or above it),
  /// facing forward in the ground plane; engine and steering settle.
  void PlaceAt(const Vec3& position, const Vec3& forward);
  /// Full lock at this forward speed (degrees).
  float SteerLimit(float kmh) const;
  /// Pose of wheel i in world space (after the last step).
  void GetWheelPose(int i, Vec3& position, Quat& rotation) const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void FixedUpdate() override;
  void Update() override;
  void OnCollisionEnter(const Collision& collision) override;

  /// One Bullet sub-step (called by the world's action).
  void SubStep(float h);

 private:
  bool EnsureVehicle();
  void DestroyVehicle();
  float TorqueAt(float rpm) const;
  /// Ratio of gear g (-1 reverse); out-of-range forward gears use the nearest one.
  float GearRatio(int g) const;
  /// Mean radius of the driven wheels (a typical wheel when none drives).
  float DrivenWheelRadius(int* count = nullptr) const;
  void UpdateGearbox(float dt, float forwardMs, float drive);

  Ref<RigidBody> body_;
  // The world the vehicle action is registered with (the runtime's, outlives the car).
  PhysicsWorld* world_ = nullptr;
  std::unique_ptr<btVehicleRaycaster> raycaster_;
  std::unique_ptr<btRaycastVehicle> vehicle_;
  std::unique_ptr<btActionInterface> action_;
  const void* builtFor_ = nullptr;

  CarInput external_;
  CarInput applied_;
  float throttle_ = 0.f;  // rate-limited drive
  float speedKmh_ = 0.f, forwardKmh_ = 0.f;
  float rpm_ = 0.f;
  int gear_ = 1;
  float shiftTimer_ = 0.f;
  float steerAngle_ = 0.f;
  float engineForce_ = 0.f;
  float brakeInput_ = 0.f;
  int grounded_ = 0;
  bool holding_ = false;
  float lastCrash_ = 0.f;
  bool hazardOn_ = false;
  bool blinkOn_ = false;
  float blinkTimer_ = 0.f;
};

}  // namespace velmora
