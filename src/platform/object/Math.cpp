/*
 * Implements the rotation, angle and easing helpers. Angles come in and go out in degrees; radians
 * are used only inside. ToEuler undoes Euler's yaw-pitch-roll product, RotateTowards sizes its
 * step from Angle, and DeltaAngle and LerpAngle rest on WrapAngle. No state is kept here:
 * SmoothDamp's velocity belongs to the caller, who passes it back on the next call.
 */
#include "Math.h"

namespace velmora::math {

Quat AngleAxis(float degrees, const Vec3& axis) {
  return glm::angleAxis(degrees * kDeg2Rad, Normalized(axis));
}

Quat Euler(const Vec3& d) {
  const Quat qx = glm::angleAxis(d.x * kDeg2Rad, Vec3(1, 0, 0));
  const Quat qy = glm::angleAxis(d.y * kDeg2Rad, Vec3(0, 1, 0));
  const Quat qz = glm::angleAxis(d.z * kDeg2Rad, Vec3(0, 0, 1));
  return qy * qx * qz;
}

// The remainder keeps its sign, so -90 needs the added turn to become 270. Results within 1e-4 of
// 360 snap to 0, so rounding noise just below zero doesn't read as a full turn.
static float Wrap360(float deg) {
  float r = std::fmod(deg, 360.f);
  if (r < 0.f) r += 360.f;
  if (r >= 360.f - 1e-4f) r = 0.f;
  return r;
}

Vec3 ToEuler(const Quat& q) {
  // M = Ry * Rx * Rz; glm matrices are column-major: m[col][row].
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // This element is -sin(pitch). Near 1 or -1 the cosine of pitch vanishes and yaw and roll can't
  // be told apart: pitch 90, yaw 30, roll 10 comes back as yaw 20, roll 0.
  const float m12 = m[2][1];
  float x, y, z;
  if (m12 < 0.9999f && m12 > -0.9999f) {
    x = std::asin(-m12);
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Gimbal lock: fold roll into yaw.
    x = m12 <= -0.9999f ? kPi / 2 : -kPi / 2;
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0.f;
  }
  return Vec3(Wrap360(x * kRad2Deg), Wrap360(y * kRad2Deg), Wrap360(z * kRad2Deg));
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
  Vec3 z = Normalized(forward);
  if (SqrMagnitude(z) < 1e-12f) return Identity();
  Vec3 x = glm::cross(up, z);
  if (SqrMagnitude(x) < 1e-12f) {
    // Forward parallel to up: pick any right axis.
    x = glm::cross(std::fabs(z.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0), z);
  }
  x = Normalized(x);
  const Vec3 y = glm::cross(z, x);
  glm::mat3 m(x, y, z);
  return glm::normalize(glm::quat_cast(m));
}

float Angle(const Quat& a, const Quat& b) {
  // q and -q are the same rotation, hence the absolute value; the cap at 1 keeps rounding from
  // turning acos into NaN.
  const float d = std::min(std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.f);
  return 2.f * std::acos(d) * kRad2Deg;
}

float Angle(const Vec3& a, const Vec3& b) {
  const float den = std::sqrt(SqrMagnitude(a) * SqrMagnitude(b));
  if (den < 1e-15f) return 0.f;
  return std::acos(Clamp(glm::dot(a, b) / den, -1.f, 1.f)) * kRad2Deg;
}

float SignedAngle(const Vec3& from, const Vec3& to, const Vec3& axis) {
  const float a = Angle(from, to);
  const float s = glm::dot(axis, glm::cross(from, to));
  return s < 0.f ? -a : a;
}

Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
  const float angle = Angle(from, to);
  if (angle <= 1e-5f) return to;
  // Turning 30 of 90 degrees is a slerp by 1/3; the cap at 1 prevents overshoot.
  return glm::slerp(from, to, std::min(1.f, maxDegrees / angle));
}

Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
  const Vec3 d = target - current;
  const float len = glm::length(d);
  if (len <= maxDelta || len < 1e-9f) return target;
  return current + d / len * maxDelta;
}

float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt,
                 float maxSpeed) {
  // Critically damped spring (Game Programming Gems 4, 1.10).
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.f / smoothTime;
  const float x = omega * dt;
  // A cheap approximation of exp(-x), the spring's decay over this step.
  const float e = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  const float original = target;
  const float maxChange = maxSpeed * smoothTime;
  change = Clamp(change, -maxChange, maxChange);
  target = current - change;
  const float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * e;
  float out = target + (change + temp) * e;
  // A step that passes the target is put back on it with velocity 0, so the motion doesn't swing
  // beyond.
  if ((original - current > 0.f) == (out > original)) {
    out = original;
    velocity = dt > 0.f ? (out - original) / dt : 0.f;
  }
  return out;
}

// Each axis is damped alone, so maxSpeed limits each component, not the vector's length.
Vec3 SmoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime, float dt,
                float maxSpeed) {
  Vec3 out;
  for (int i = 0; i < 3; ++i)
    out[i] = SmoothDamp(current[i], target[i], velocity[i], smoothTime, dt, maxSpeed);
  return out;
}

// 270 becomes -90, and -180 becomes 180. DeltaAngle from 350 to 10 is thus 20, not -340.
float WrapAngle(float degrees) {
  float r = std::fmod(degrees, 360.f);
  if (r > 180.f) r -= 360.f;
  if (r <= -180.f) r += 360.f;
  return r;
}

float DeltaAngle(float current, float target) { return WrapAngle(target - current); }

float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

}  // namespace velmora::math
