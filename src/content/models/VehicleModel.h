#pragma once
// Low-poly road vehicles from a side profile: the body and cabin as lofted profiles, bumpers,
// windows, wheels and lamps, all vertex-coloured so a body is one draw call. The player's taxis
// and the traffic are built from the same shapes.
#include <cstdint>
#include <vector>

#include "platform/object/Math.h"
#include "platform/render/Mesh.h"

namespace velmora::content {

struct AxleDef {
  float z;
  bool steer;
};

struct VehicleShape {
  const char* name;
  /// Lower body side profile (z forward, y up, origin on the ground), convex.
  std::vector<Vec2> body;
  float halfWidth;
  /// Upper part (cabin[0] front bottom, cabin[1] front top): a glass greenhouse with a painted roof, or (glassCabin false) a painted box
  /// with window bands (vans, buses, trucks).
  std::vector<Vec2> cabin;
  float cabinHalfWidthBottom, cabinHalfWidthTop;
  bool glassCabin = true;
  /// A second upper box behind the cabin (a truck's or a box van's load box), z from..to, top.
  float boxFrom = 0.f, boxTo = 0.f, boxTop = 0.f;
  uint32_t boxColor = 0xE6E6E2FFu;
  uint32_t paint, lower, glass;
  /// Stripe along the sides at this height (0: none); checker: black and white squares.
  float stripeY = 0.f;
  uint32_t stripe = 0;
  bool checker = false;
  bool spoiler = false;
  bool roofSign = false;
  float wheelRadius, wheelWidth, trackHalf;
  std::vector<AxleDef> axles;
  /// Lamp centres (x mirrored): front and back, and their size.
  Vec3 headlight, taillight;
  Vec3 lampSize{0.32f, 0.14f, 0.08f};
};

/// The painted body, glass and trim; with wheels true the wheels are baked in (traffic, whose
/// wheels do not turn), else they are left to their own objects.
MeshRef VehicleBodyMesh(const VehicleShape& shape, bool withWheels);
/// The body with its wheels as seen from afar (traffic's stand-in past kFarVehicleDistance):
/// plainer wheels, the same outline.
MeshRef VehicleBodyFarMesh(const VehicleShape& shape);
inline constexpr float kFarVehicleDistance = 30.f;
/// One wheel (tyre, rim and a hub bar that shows it turning), axle along X, centred.
MeshRef VehicleWheelMesh(const VehicleShape& shape);
/// The front lamps (and a roof sign), or the rear lamps.
MeshRef VehicleLampMesh(const VehicleShape& shape, bool front);
/// The four corner indicators.
MeshRef VehicleIndicatorMesh(const VehicleShape& shape);
/// The body's bounds without wheels: the size of its collider.
Bounds VehicleBounds(const VehicleShape& shape);

}  // namespace velmora::content
