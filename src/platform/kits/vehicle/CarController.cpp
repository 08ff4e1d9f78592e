/*
 * Drives a car as a Bullet raycast vehicle on the chassis of the object's RigidBody. FixedUpdate
 * reads the input and turns it into gear, engine force, brake, steering angle and a parked flag.
 * The physics world then calls SubStep through CarAction, which applies those values to the wheels
 * and advances the vehicle. Update poses the wheel visuals and raises the engine sound event.
 * EnsureVehicle rebuilds the vehicle when the body or world changes, and builtFor_ lets the other
 * methods detect a vehicle that belongs to an earlier chassis.
 */
#include "platform/kits/vehicle/CarController.h"

#include "platform/physics/BulletRay.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <algorithm>
#include <cmath>

#include "platform/object/Log.h"
#include "platform/object/SceneObject.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/time/Time.h"

namespace velmora {

using bt::FromBt;
using bt::ToBt;

namespace {

// Wheel rays see solid colliders on the ground mask, never the car itself or triggers.
class CarRaycaster : public btVehicleRaycaster {
 public:
  CarRaycaster(btDynamicsWorld* world, const btRigidBody* self, LayerMask mask)
      : world_(world), self_(self), mask_(mask) {}
  void* castRay(const btVector3& from, const btVector3& to,
                btVehicleRaycasterResult& result) override {
    struct Cb : btCollisionWorld::ClosestRayResultCallback {
      using ClosestRayResultCallback::ClosestRayResultCallback;
      const btRigidBody* self;
      LayerMask mask;
      // The user index tells what the user pointer refers to, so it is tested before each cast.
      // Objects with any other index are ignored, as are colliders attached to this car's own
      // body.
      bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == self || !o->hasContactResponse()) return false;
        if (o->getUserIndex() == bt::kLoneCollider) {
          auto* c = static_cast<const Collider*>(o->getUserPointer());
          if (c->attachedRigidbody() && c->attachedRigidbody()->bulletBody() == self) return false;
          return mask.Contains(c->sceneObject()->layer);
        }
        if (o->getUserIndex() == bt::kBody)
          return mask.Contains(
              static_cast<const RigidBody*>(o->getUserPointer())->sceneObject()->layer);
        return false;
      }
    } cb(from, to);
    cb.self = self_;
    cb.mask = mask_;
    // Exact for boxes: Bullet's iterative cast misses thin road slabs now and then.
    bt::RayTest(*world_, from, to, cb);
    if (!cb.hasHit()) return nullptr;
    result.m_hitPointInWorld = cb.m_hitPointWorld;
    result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
    result.m_distFraction = cb.m_closestHitFraction;
    // Bullet's vehicle takes a non-null return as ground contact and uses the hit fraction to work
    // out the suspension length.
    return const_cast<btCollisionObject*>(cb.m_collisionObject);
  }

 private:
  btDynamicsWorld* world_;
  const btRigidBody* self_;
  LayerMask mask_;
};

// Passes Bullet's sub-step callback on to the car. It holds a plain pointer, so it must be taken
// out of the world before the car goes away; DestroyVehicle does this.
class CarAction : public btActionInterface {
 public:
  explicit CarAction(CarController* car) : car_(car) {}
  void updateAction(btCollisionWorld*, btScalar h) override { car_->SubStep(float(h)); }
  void debugDraw(btIDebugDraw*) override {}

 private:
  CarController* car_;
};

// NaN and infinity become 0, so a faulty input value cannot reach the forces and spoil the
// simulation.
float Clamp01(float v) {
  return std::isfinite(v) ? math::Clamp01(v) : 0.f;
}
float ClampSigned(float v) {
  return std::isfinite(v) ? math::Clamp(v, -1.f, 1.f) : 0.f;
}

}  // namespace

CarController::CarController() {
  inputSource = MakeDefaultCarInput();
}

CarController::~CarController() {
  DestroyVehicle();
}

void CarController::Awake() {
  // An empty list gets four default wheels in the order front left, front right, rear left, rear
  // right. The front pair steers; the rear pair drives and takes the handbrake.
  if (wheels.empty()) {
    const float x = trackWidth * 0.5f, z = wheelBase * 0.5f;
    for (int i = 0; i < 4; ++i) {
      CarWheel w;
      const bool front = i < 2;
      w.localPosition = Vec3(i % 2 == 0 ? -x : x, mountHeight, front ? z : -z);
      w.steer = front;
      w.drive = !front;
      w.handbrake = !front;
      wheels.push_back(w);
    }
  }
  if (!GetBehaviour<RigidBody>())
    Log::Error("CarController on '", sceneObject()->name, "' needs a RigidBody on the same object");
}

void CarController::OnEnable() {
  EnsureVehicle();
}

void CarController::OnDisable() {
  DestroyVehicle();
}

// Returns true when a vehicle for the current body and world is ready. It is called on enable and
// on each fixed step, so a body that appears late or is replaced is picked up. If the body, its
// Bullet object, its world or the wheels are lacking, an existing vehicle is torn down.
bool CarController::EnsureVehicle() {
  body_ = GetBehaviour<RigidBody>();
  if (!body_ || !body_->bulletBody() || !body_->physicsWorld() || wheels.empty()) {
    if (vehicle_) DestroyVehicle();
    return false;
  }
  btRigidBody* chassis = body_->bulletBody();
  if (vehicle_ && builtFor_ == chassis && world_ == body_->physicsWorld()) return true;
  DestroyVehicle();
  world_ = body_->physicsWorld();
  world_->RequestSubsteps(physicsSubsteps);
  raycaster_ = std::make_unique<CarRaycaster>(world_->bullet(), chassis, groundMask);
  btRaycastVehicle::btVehicleTuning tuning;
  tuning.m_suspensionStiffness = suspensionStiffness;
  tuning.m_suspensionCompression = suspensionCompression;
  tuning.m_suspensionDamping = suspensionRelaxation;
  tuning.m_frictionSlip = tyreGrip;
  // Bullet expects centimetres here: a rest length of 0.3 m becomes 30.
  tuning.m_maxSuspensionTravelCm = suspensionRestLength * 100.f;
  // A car dropped with its wheels in the ground must not be launched by its springs.
  tuning.m_maxSuspensionForce = body_->mass() * 9.81f * 1.5f;
  vehicle_ = std::make_unique<btRaycastVehicle>(tuning, chassis, raycaster_.get());
  // Axis indices for right, up and forward: X, Y and Z.
  vehicle_->setCoordinateSystem(0, 1, 2);
  for (const CarWheel& w : wheels) {
    // Bullet places a body's origin at its centre of mass, so the mount point is shifted to match:
    // a wheel at height 0.3 with the centre of mass at -0.2 is attached at 0.5.
    btWheelInfo& info =
        vehicle_->addWheel(ToBt(w.localPosition - body_->centerOfMass()), btVector3(0, -1, 0),
                           btVector3(-1, 0, 0), suspensionRestLength, w.radius, tuning, w.steer);
    info.m_rollInfluence = rollInfluence;
    // Bullet leaves these unset until the first vehicle update, but the first sub-step reads
    // the suspension force (the traction limit) before that update: no load, no slip yet.
    info.m_wheelsSuspensionForce = 0.f;
    info.m_skidInfo = 1.f;
    info.m_suspensionRelativeVelocity = 0.f;
    info.m_clippedInvContactDotSuspension = 1.f;
    info.m_raycastInfo.m_isInContact = false;
    info.m_raycastInfo.m_groundObject = nullptr;
  }
  vehicle_->resetSuspension();
  for (int i = 0; i < vehicle_->getNumWheels(); ++i) vehicle_->updateWheelTransform(i, true);
  action_ = std::make_unique<CarAction>(this);
  world_->AddAction(action_.get());
  builtFor_ = chassis;
  return true;
}

// Order matters: the action leaves the world before it is freed, and the vehicle goes before the
// raycaster it points to. Calling this with nothing built does no harm.
void CarController::DestroyVehicle() {
  if (action_ && world_) world_->RemoveAction(action_.get());
  action_.reset();
  vehicle_.reset();
  raycaster_.reset();
  world_ = nullptr;
  builtFor_ = nullptr;
}

// Linear interpolation over points of x = rpm and y = torque factor, which must be in rising rpm
// order. Between (1000, 0.5) and (3000, 1.0), 2000 rpm gives 0.75. Outside the curve the end
// values hold, and an empty curve gives full torque.
float CarController::TorqueAt(float r) const {
  if (torqueCurve.empty()) return 1.f;
  if (r <= torqueCurve.front().x) return torqueCurve.front().y;
  for (size_t i = 1; i < torqueCurve.size(); ++i)
    if (r <= torqueCurve[i].x) {
      const Vec2 a = torqueCurve[i - 1], b = torqueCurve[i];
      // The divisor is at least 1, so two points at the same rpm do not divide by zero.
      return math::Lerp(a.y, b.y, (r - a.x) / std::max(1.f, b.x - a.x));
    }
  return torqueCurve.back().y;
}

// Gears count from 1, so gear 1 reads entry 0; numbers outside the list are clamped to its ends.
// The reverse direction is not applied here but by the sign of engineForce_ in FixedUpdate.
float CarController::GearRatio(int g) const {
  if (g < 0) return reverseRatio;
  // A designer may leave the forward gears empty (a single fixed ratio) or shrink them.
  if (gearRatios.empty()) return 1.f;
  return gearRatios[size_t(std::clamp(g, 1, int(gearRatios.size())) - 1)];
}

float CarController::DrivenWheelRadius(int* count) const {
  float radius = 0.f;
  int driven = 0;
  for (const CarWheel& w : wheels)
    if (w.drive) {
      radius += w.radius;
      ++driven;
    }
  if (count) *count = driven;
  // Without driven wheels the default wheel radius is returned, because callers divide by the
  // result.
  return driven ? radius / float(driven) : CarWheel{}.radius;
}

// Derives engine speed from road speed. At 20 m/s with a 0.35 m radius the wheels turn at about
// 546 rpm; gear ratio 2 and final drive 3.5 make that about 3820 rpm. At most one gear changes per
// call, and then shiftTimer_ must run out before the next.
void CarController::UpdateGearbox(float dt, float forwardMs, float drive) {
  const float radius = DrivenWheelRadius();
  const float wheelRpm = std::fabs(forwardMs) / radius * 60.f / (2.f * math::kPi);
  if (shiftTimer_ > 0.f) shiftTimer_ -= dt;
  if (gear_ > 0 && !gearRatios.empty() && shiftTimer_ <= 0.f) {
    const float r = wheelRpm * GearRatio(gear_) * finalDrive;
    // An upshift needs drive, so a coasting car does not climb through the gears. downshiftRpm has
    // to lie below the speed an upshift lands on: going from ratio 2 to 1.5 at 6000 rpm gives
    // 4500, and a higher threshold would make the box shift back and forth.
    if (r > upshiftRpm && gear_ < int(gearRatios.size()) && drive > 0.f) {
      ++gear_;
      shiftTimer_ = shiftTime;
    } else if (r < downshiftRpm && gear_ > 1) {
      --gear_;
      shiftTimer_ = shiftTime;
    }
  }
  // Worked out again because gear_ may just have changed. Below 2500 rpm the floor rises with
  // drive: with an idle of 900, half drive gives 1700 and full drive 2500.
  const float engineRpm = wheelRpm * GearRatio(gear_) * finalDrive;
  // A slipping clutch keeps the engine above idle at low road speed.
  rpm_ =
      std::max(engineRpm, idleRpm + drive * (2500.f - idleRpm) * (engineRpm < 2500.f ? 1.f : 0.f));
}

float CarController::SteerLimit(float kmh) const {
  const float v = std::fabs(kmh) / 3.6f;
  float limit = math::Lerp(maxSteerAngle, highSpeedSteerAngle, std::fabs(kmh) / steerReferenceSpeed);
  // A steady turn at steering angle a pulls v² tan(a) / wheelbase sideways.
  float base = 0.f;
  // The wheelbase is the greatest distance along the car from the first wheel to another one. The
  // wheelBase setting is used if that comes to zero.
  for (const CarWheel& w : wheels) base = std::max(base, std::fabs(w.localPosition.z - wheels.front().localPosition.z));
  if (base <= 0.f) base = wheelBase;
  // At 72 km/h (20 m/s), with 8 m/s² allowed and a 2.5 m wheelbase, the limit is atan(8 * 2.5 /
  // 400), about 2.9 degrees. Near standstill this is skipped, as v² in the divisor would approach
  // zero.
  if (steerLateralAccel > 0.f && v > 0.1f)
    limit = std::min(limit, std::atan(steerLateralAccel * base / (v * v)) * math::kRad2Deg);
  return std::min(limit, maxSteerAngle);
}

// Pitch factor for the engine sound: 0.8 at idle, 1.4 halfway and 2.0 at maxRpm.
float CarController::enginePitch() const {
  return 0.8f + 1.2f * math::InverseLerp(idleRpm, maxRpm, rpm_);
}

void CarController::FixedUpdate() {
  if (!EnsureVehicle()) return;
  const float dt = Time::fixedDeltaTime();
  const Vec3 v = body_->velocity();
  speedKmh_ = glm::length(v) * 3.6f;
  const Vec3 fwd = sceneObject()->forward();
  const float fwdMs = glm::dot(v, fwd);
  forwardKmh_ = fwdMs * 3.6f;
  onSpeedUpdate.Invoke(speedKmh_);

  CarInput in;
  // Losing control outranks both input sources and pulls the handbrake fully, so the car stops
  // instead of rolling on with its last input.
  if (!canControl) {
    in.handbrake = 1.f;
  } else if (externalController) {
    in = external_;
  } else if (inputSource) {
    in = inputSource->Read();
  }
  in.throttle = Clamp01(in.throttle);
  in.brake = Clamp01(in.brake);
  in.steer = ClampSigned(in.steer);
  in.handbrake = Clamp01(in.handbrake);
  // Kept for SubStep, which runs later and reads the handbrake from here.
  applied_ = in;

  btRigidBody* chassis = body_->bulletBody();
  if (body_->isKinematic()) {
    // Clears the outputs, so a body that becomes dynamic again does not start with an old force or
    // hold.
    throttle_ = engineForce_ = brakeInput_ = 0.f;
    holding_ = false;
    return;
  }
  // Bullet does not move a sleeping body, so a chassis that fell asleep would not answer the
  // throttle.
  if (chassis->getActivationState() != DISABLE_DEACTIVATION)
    chassis->forceActivationState(DISABLE_DEACTIVATION);

  // Automatic gearbox: from (near) standstill the brake selects reverse and the throttle
  // selects first; in reverse the two pedals swap roles.
  if (gear_ > 0 && in.brake > 0.f && in.throttle == 0.f && fwdMs < 0.5f) {
    gear_ = -1;
  } else if (gear_ < 0 && in.throttle > 0.f && in.brake == 0.f && fwdMs > -0.5f) {
    gear_ = 1;
  }
  float drive = gear_ > 0 ? in.throttle : in.brake;
  const float braking = gear_ > 0 ? in.brake : in.throttle;
  // Braking wins when both pedals are pressed. throttle_ then ramps down rather than dropping at
  // once, which is why the parked test below checks both drive and throttle_.
  if (braking > 0.f) drive = 0.f;
  throttle_ = math::MoveTowards(throttle_, drive, throttleRate * dt);
  UpdateGearbox(dt, fwdMs, throttle_);

  int driven = 0;
  const float radius = DrivenWheelRadius(&driven);
  // No torque at or above maxRpm, which acts as a rev limiter, nor while a shift is in progress.
  float torque =
      rpm_ >= maxRpm || shiftTimer_ > 0.f ? 0.f : TorqueAt(rpm_) * maxEngineTorque * throttle_;
  // Torque 200 with gear ratio 3, final drive 4, efficiency 0.9 and radius 0.3 gives 7200 N. The
  // next line splits that evenly, 3600 N for each of two driven wheels, and makes it negative in
  // reverse.
  const float force = torque * GearRatio(gear_) * finalDrive * drivetrainEfficiency / radius;
  engineForce_ = driven ? (gear_ < 0 ? -force : force) / float(driven) : 0.f;
  brakeInput_ = braking;

  // Steering: less lock at speed; counter-steer against the rear's slide.
  const float maxSteer = SteerLimit(forwardKmh_);
  float target = in.steer * maxSteer;
  const Vec3 local = glm::inverse(sceneObject()->rotation()) * v;
  if (fwdMs > 3.f) {
    // The angle between the car's heading and its motion, positive when sliding right. Moving 2
    // sideways and 10 forward gives about 11.3 degrees; a counterSteer of 0.5 adds 5.65 degrees of
    // lock to the right, into the slide.
    const float slip = std::atan2(local.x, std::fabs(local.z)) * math::kRad2Deg;
    target += counterSteer * slip;
  }
  // Clamped to the full lock, not to the reduced maxSteer, so counter-steering can go beyond the
  // speed limit on steering.
  target = math::Clamp(target, -maxSteerAngle, maxSteerAngle);
  // The rate shrinks with the available lock, so reaching it takes about as long at speed as at
  // rest. The 0.05 floor keeps the steering from freezing.
  const float rate = steerSpeed * (maxSteerAngle > 0.f ? std::max(maxSteer / maxSteerAngle, 0.05f) : 1.f);
  steerAngle_ = math::MoveTowards(steerAngle_, target, rate * dt);

  grounded_ = 0;
  Vec3 normal(0.f);
  for (int i = 0; i < vehicle_->getNumWheels(); ++i) {
    const auto& info = vehicle_->getWheelInfo(i);
    // Contact flags come from the latest sub-step; airborne wheels add nothing to the averaged
    // ground normal.
    if (!info.m_raycastInfo.m_isInContact) continue;
    ++grounded_;
    normal += FromBt(info.m_raycastInfo.m_contactNormalWS);
  }
  normal = grounded_ ? math::Normalized(normal) : Vec3(0, 1, 0);
  const Vec3 planar = v - normal * glm::dot(v, normal);
  const float slope = math::Angle(normal, Vec3(0, 1, 0));
  // Parked: no drive, nearly still, and either a brake or (nearly) flat ground.
  holding_ = grounded_ >= 3 && drive == 0.f && throttle_ == 0.f && glm::length(planar) < 0.5f &&
             (in.handbrake > 0.f || braking > 0.f || slope < 6.f);
}

// Runs once per physics sub-step of length h with the values of the last FixedUpdate. The opening
// check skips the step if the body was lost, replaced or made kinematic since the vehicle was
// built.
void CarController::SubStep(float h) {
  if (!vehicle_ || !body_ || body_->bulletBody() != builtFor_ || body_->isKinematic()) return;
  for (int i = 0; i < vehicle_->getNumWheels() && i < int(wheels.size()); ++i) {
    const CarWheel& w = wheels[size_t(i)];
    btWheelInfo& info = vehicle_->getWheelInfo(i);
    const bool hand = w.handbrake && applied_.handbrake > 0.f;
    float engine = w.drive && !hand ? engineForce_ : 0.f;
    // No more drive than the tyre can carry: the wheel's load times its grip.
    const float traction = info.m_wheelsSuspensionForce * tyreGrip;
    engine = math::Clamp(engine, -traction, traction);
    vehicle_->applyEngineForce(engine, i);
    float brake = brakeInput_ * brakeForce + (hand ? handbrakeForce * applied_.handbrake : 0.f);
    // Rolling resistance slows a coasting wheel; it is left out while the wheel is driven or
    // braked.
    if (brake == 0.f && engine == 0.f) brake = rollingResistance;
    // Bullet takes the brake as an impulse limit per step, so the force is multiplied by h: 3000 N
    // over 0.01 s is 30 N s. Without this, braking strength would depend on the number of
    // sub-steps.
    vehicle_->setBrake(brake * h, i);
    info.m_frictionSlip = hand ? handbrakeGrip : tyreGrip;
    if (w.steer) vehicle_->setSteeringValue(steerAngle_ * math::kDeg2Rad, i);
  }
  // Casts the wheel rays and applies suspension, drive and friction, so the wheel settings above
  // have to be in place first.
  vehicle_->updateVehicle(h);
  if (!holding_) return;
  // Hold a parked car still: cancel its motion along the ground, including the slide the
  // next sub-step's gravity would add, and any spin about the ground normal. Bullet's
  // friction alone lets a raycast car creep.
  btRigidBody* chassis = body_->bulletBody();
  btVector3 n(0, 0, 0);
  for (int i = 0; i < vehicle_->getNumWheels(); ++i) {
    const auto& info = vehicle_->getWheelInfo(i);
    if (info.m_raycastInfo.m_isInContact) n += info.m_raycastInfo.m_contactNormalWS;
  }
  // With no wheel touching, the sum is zero and cannot be normalized, so the car is left to move
  // freely.
  if (n.length2() < 1e-6f) return;
  n.normalize();
  const btVector3 g = chassis->getGravity();
  const btVector3 gt = g - n * g.dot(n);
  btVector3 lin = chassis->getLinearVelocity();
  // Motion along the normal is kept so the suspension still works. On a 5 degree slope gravity
  // pulls about 0.855 m/s² downhill, so with h 0.01 the car gets 0.00855 m/s uphill to cancel it.
  chassis->setLinearVelocity(n * lin.dot(n) - gt * h);
  btVector3 ang = chassis->getAngularVelocity();
  chassis->setAngularVelocity(ang - n * ang.dot(n));
}

void CarController::Update() {
  const float dt = Time::deltaTime();
  if (hazardOn_) {
    blinkTimer_ -= dt;
    if (blinkTimer_ <= 0.f) {
      blinkOn_ = !blinkOn_;
      // Adding the interval, rather than setting it, carries the overshoot into the next blink and
      // keeps the rhythm even.
      blinkTimer_ += hazardBlinkInterval;
      for (auto& l : hazardLights)
        if (l) l->SetActive(blinkOn_);
    }
  }
  if (vehicle_ && body_ && body_->bulletBody() == builtFor_) {
    for (int i = 0; i < vehicle_->getNumWheels() && i < int(wheels.size()); ++i) {
      SceneObject* vis = wheels[size_t(i)].visual.Get();
      if (!vis) continue;
      Vec3 p;
      Quat q;
      GetWheelPose(i, p, q);
      vis->SetPositionAndRotation(p, q);
    }
  }
  onEngineSound.Invoke(enginePitch(), throttle_);
}

// Gives the car's own pose when the index is out of range or no current vehicle exists, so the
// outputs are set in either case.
void CarController::GetWheelPose(int i, Vec3& position, Quat& rotation) const {
  position = sceneObject()->position();
  rotation = sceneObject()->rotation();
  if (!vehicle_ || !body_ || i < 0 || i >= vehicle_->getNumWheels() || body_->bulletBody() != builtFor_)
    return;
  // Bullet's pose update clears the wheel's contact flag; keep the last step's ray result so
  // groundedWheels() and the parked hold still see it.
  btWheelInfo& info = vehicle_->getWheelInfo(i);
  const btWheelInfo::RaycastInfo ray = info.m_raycastInfo;
  vehicle_->updateWheelTransform(i, true);
  info.m_raycastInfo = ray;
  const btTransform& t = info.m_worldTransform;
  position = FromBt(t.getOrigin());
  rotation = FromBt(t.getRotation());
}

void CarController::ToggleHazardIndicators() {
  hazardOn_ = !hazardOn_;
  // The lamps follow the switch at once: lit for a full first interval when turned on, dark when
  // turned off.
  blinkOn_ = hazardOn_;
  blinkTimer_ = hazardBlinkInterval;
  for (auto& l : hazardLights)
    if (l) l->SetActive(blinkOn_);
  onHazardChanged.Invoke(hazardOn_);
}

// Lifts the car 3 units and keeps just its yaw, so one lying on its side or roof drops back onto
// its wheels. Speed and spin are cleared so it does not carry on with the old motion.
void CarController::DirectResetCar() {
  SceneObject* o = sceneObject();
  const float yaw = o->eulerAngles().y;
  o->SetPositionAndRotation(o->position() + Vec3(0, 3, 0), math::Euler(0.f, yaw, 0.f));
  if (body_) {
    body_->SetVelocity(Vec3(0.f));
    body_->SetAngularVelocity(Vec3(0.f));
  }
  throttle_ = 0.f;
  steerAngle_ = 0.f;
}

void CarController::ResetCar() {
  SceneObject* o = sceneObject();
  // resetPlacement is optional and may return nothing; in both cases the car is reset on the spot.
  if (resetPlacement)
    if (auto pose = resetPlacement(o->position(), o->forward())) {
      PlaceAt(pose->position, pose->forward);
      return;
    }
  DirectResetCar();
}

void CarController::PlaceAt(const Vec3& position, const Vec3& forward) {
  SceneObject* o = sceneObject();
  Vec3 flat(forward.x, 0.f, forward.z);
  // A direction that is not finite or points straight up or down has no heading, so the car's own
  // is used. If that is vertical too, +Z takes its place.
  if (!std::isfinite(flat.x) || !std::isfinite(flat.z) || glm::length(flat) < 1e-4f) flat = o->forward();
  flat.y = 0.f;
  if (glm::length(flat) < 1e-4f) flat = Vec3(0.f, 0.f, 1.f);
  const float yaw = std::atan2(flat.x, flat.z) * math::kRad2Deg;
  // The ground under the spot (the car itself is ignored): a ray from well above it.
  Vec3 ground = position;
  // The ray starts 4 above the spot and is 12 long, so it finds ground down to 8 below it. If
  // nothing is hit, the given height is kept.
  const Vec3 from = position + Vec3(0.f, 4.f, 0.f);
  for (const RaycastHit& hit :
       Physics::RaycastAll(from, Vec3(0.f, -1.f, 0.f), 12.f, groundMask, QueryTriggerInteraction::Ignore)) {
    if (hit.collider->attachedRigidbody() == body_) continue;
    ground = hit.point;
    break;
  }
  // Wheels just touching at full extension: the lowest wheel bottom on the ground, plus a
  // few centimetres so the springs take the weight without a jolt.
  float drop = 0.f;
  // Finds how far the lowest wheel reaches below the car's origin. With a mount height of 0.1,
  // rest length 0.3 and radius 0.35 that is 0.55, so the origin ends up 0.6 above the ground.
  for (const CarWheel& w : wheels)
    drop = std::max(drop, -(w.localPosition.y - suspensionRestLength - w.radius));
  o->SetPositionAndRotation(Vec3(position.x, ground.y + drop + 0.05f, position.z), math::Euler(0.f, yaw, 0.f));
  if (body_) {
    body_->SetVelocity(Vec3(0.f));
    body_->SetAngularVelocity(Vec3(0.f));
  }
  // Drops the spring compression of the old place, which would otherwise push on the car at the
  // new one.
  if (vehicle_) vehicle_->resetSuspension();
  throttle_ = 0.f;
  steerAngle_ = 0.f;
}

void CarController::OnCollisionEnter(const Collision& collision) {
  if (collision.contactCount() == 0) return;
  onCollision.Invoke(collision);
  Vec3 n(0.f);
  for (const ContactPoint& c : collision.contacts) n += c.normal;
  n = math::Normalized(n);
  // Speed along the averaged contact normal, so a scrape along a wall counts for little. The
  // absolute value makes the normal's direction irrelevant.
  const float impact = std::fabs(glm::dot(collision.relativeVelocity, n));
  if (impact < minCrashSpeed) return;
  // Severity from 0 to 1: an impact of 5 with maxCrashSpeed 20 gives 0.25. Hits below
  // minCrashSpeed raise onCollision but leave lastCrash_ as it was.
  lastCrash_ = math::Clamp01(impact / maxCrashSpeed);
  onCrash.Invoke(lastCrash_);
}

}  // namespace velmora
