/*
 * Turns a VehicleShape into meshes for the body, a wheel, the lamps and the indicators, and into
 * bounds. BodyMesh serves both the near and the far body: it measures the profiles with BoxOf and
 * TopSpan and places trim, glass and most fittings from those measures, so they follow a changed
 * profile. A profile point holds z in its x and height in its y, while piece positions are x
 * across, y up, z forward.
 */
#include "content/models/VehicleModel.h"

#include <algorithm>
#include <cmath>

#include "content/models/ModelMesh.h"

namespace velmora::content {
namespace {

constexpr uint32_t kTyre = 0x1C1C1EFFu;
constexpr uint32_t kRim = 0xB9BEC4FFu;
constexpr uint32_t kHub = 0x5A5E64FFu;
constexpr uint32_t kHeadLamp = 0xFFF4D6FFu;
constexpr uint32_t kTailLamp = 0xD0201CFFu;
constexpr uint32_t kIndicator = 0xFF9A1EFFu;
constexpr uint32_t kSign = 0xFFD23AFFu;
constexpr uint32_t kWhite = 0xF4F4F0FFu;

// The limits start inside out so that the first point sets all four; an empty profile leaves them
// that way.
struct ProfileBox {
  float minZ = 1e9f, maxZ = -1e9f, minY = 1e9f, maxY = -1e9f;
};

ProfileBox BoxOf(const std::vector<Vec2>& profile) {
  ProfileBox b;
  for (const Vec2& p : profile) {
    b.minZ = std::min(b.minZ, p.x);
    b.maxZ = std::max(b.maxZ, p.x);
    b.minY = std::min(b.minY, p.y);
    b.maxY = std::max(b.maxY, p.y);
  }
  return b;
}

// The z span of the profile's top edge (its points within 2 cm of the highest).
Vec2 TopSpan(const std::vector<Vec2>& profile) {
  const ProfileBox b = BoxOf(profile);
  // x is the rear end and y the front: roof points at z 0.2 and -1.6 give (-1.6, 0.2), a roof 1.8
  // m long.
  Vec2 span(1e9f, -1e9f);
  for (const Vec2& p : profile)
    if (p.y >= b.maxY - 0.02f) span = Vec2(std::min(span.x, p.x), std::max(span.y, p.x));
  return span;
}

float CabinHalfWidthAt(const VehicleShape& s, float y) {
  const ProfileBox c = BoxOf(s.cabin);
  // k runs from 0 at the cabin's foot to 1 at its roof. With heights 0.94 to 1.55 and half widths
  // 0.82 and 0.7, y 1.245 gives k 0.5 and a half width of 0.76. A cabin with no height takes the
  // bottom width instead of dividing by zero.
  const float k = c.maxY > c.minY ? std::clamp((y - c.minY) / (c.maxY - c.minY), 0.f, 1.f) : 0.f;
  return s.cabinHalfWidthBottom + (s.cabinHalfWidthTop - s.cabinHalfWidthBottom) * k;
}

// far: the wheel a few pixels across, with fewer sides and no hub bar.
void AddWheel(ModelMesh& m, const VehicleShape& s, const Vec3& at, bool far = false) {
  // Cylinders stand along Y; a quarter turn about Z lays them along X. Rim and hub are each wider
  // than the tyre, so they show on both faces.
  const Vec3 axle(0.f, 0.f, 90.f);
  m.Cylinder(at, s.wheelRadius, s.wheelWidth, far ? 8 : 12, kTyre, axle);
  m.Cylinder(at, s.wheelRadius * 0.58f, s.wheelWidth + 0.02f, far ? 6 : 8, kRim, axle);
  if (!far) m.Box(at, {s.wheelWidth + 0.04f, s.wheelRadius * 1.05f, 0.07f}, kHub);
}

MeshRef BodyMesh(const VehicleShape& s, bool withWheels, bool far);

}  // namespace

MeshRef VehicleBodyMesh(const VehicleShape& s, bool withWheels) { return BodyMesh(s, withWheels, false); }

MeshRef VehicleBodyFarMesh(const VehicleShape& s) { return BodyMesh(s, true, true); }

namespace {

MeshRef BodyMesh(const VehicleShape& s, bool withWheels, bool far) {
  ModelMesh m(std::string(s.name) + (far ? "BodyFar" : "Body"));
  const ProfileBox body = BoxOf(s.body);
  const float length = body.maxZ - body.minZ;
  m.Loft(s.body, {s.halfWidth}, s.paint);
  // Bumpers and sills in the trim colour.
  const float bumperY = body.minY + 0.12f;
  for (float z : {body.maxZ - 0.02f, body.minZ + 0.02f})
    m.Box({0.f, bumperY, z}, {2.f * s.halfWidth + 0.04f, 0.2f, 0.14f}, s.lower);
  for (float x : {-s.halfWidth, s.halfWidth})
    m.Box({x, body.minY + 0.05f, (body.minZ + body.maxZ) * 0.5f}, {0.05f, 0.12f, length * 0.62f}, s.lower);

  const ProfileBox cab = BoxOf(s.cabin);
  std::vector<float> widths;
  for (const Vec2& p : s.cabin) widths.push_back(CabinHalfWidthAt(s, p.y));
  const Vec2 roof = TopSpan(s.cabin);
  if (s.glassCabin) {
    m.Loft(s.cabin, widths, s.glass);
    m.Box({0.f, cab.maxY + 0.025f, (roof.x + roof.y) * 0.5f},
          {2.f * s.cabinHalfWidthTop + 0.04f, 0.05f, roof.y - roof.x + 0.1f}, s.paint);
    // The pillar between the doors.
    const float midZ = (cab.minZ + cab.maxZ) * 0.5f - 0.1f;
    // The pillar is 12 mm wider than the cabin on each side, so its paint covers the glass. The
    // widths follow the order of the points: foot twice, then roof twice.
    m.Loft({{midZ - 0.06f, cab.minY}, {midZ + 0.06f, cab.minY}, {midZ + 0.06f, cab.maxY}, {midZ - 0.06f, cab.maxY}},
           {s.cabinHalfWidthBottom + 0.012f, s.cabinHalfWidthBottom + 0.012f, s.cabinHalfWidthTop + 0.012f,
            s.cabinHalfWidthTop + 0.012f},
           s.paint);
  } else {
    m.Loft(s.cabin, widths, s.paint);
    // Windscreen along the front edge, side windows in a band behind it.
    const Vec2 a = s.cabin[0], b = s.cabin[1];
    const Vec2 edge = b - a;
    const float len = glm::length(edge);
    const Vec2 out = Vec2(edge.y, -edge.x) / len;  // away from the cabin (front is +z)
    // An edge from (1.6, 1.03) to (0.85, 1.98) gives atan2(-0.75, 0.95), about -38 degrees, which
    // leans the panel's height back along the edge. The two points must differ, as out divides by
    // len.
    const float pitch = glm::degrees(std::atan2(edge.x, edge.y));
    // The offset is half the panel's thickness of 0.03, which sets its back face on the cabin's
    // skin.
    const Vec2 mid = (a + b) * 0.5f + out * 0.015f;
    m.Box({0.f, mid.y, mid.x}, {2.f * CabinHalfWidthAt(s, mid.y) * 0.86f, len * 0.78f, 0.03f}, s.glass,
          {pitch, 0.f, 0.f});
    const float y0 = cab.minY + 0.18f, y1 = cab.maxY - 0.14f;
    const float zFront = std::min(a.x, b.x) - 0.08f;
    // With a load box the side glass reaches at most 0.7 m back from its front edge; without one
    // it runs on to 0.3 m from the cabin's rear.
    const float zBack = s.boxTo > s.boxFrom ? std::max(cab.minZ + 0.15f, zFront - 0.7f) : cab.minZ + 0.3f;
    for (float x : {-1.f, 1.f})
      m.Box({x * (CabinHalfWidthAt(s, (y0 + y1) * 0.5f) + 0.008f), (y0 + y1) * 0.5f, (zFront + zBack) * 0.5f},
            {0.02f, y1 - y0, zFront - zBack}, s.glass);
  }
  // Door mirrors at the foot of the windscreen.
  for (float x : {-1.f, 1.f})
    m.Box({x * (s.halfWidth + 0.07f), cab.minY + 0.12f, s.cabin[0].x - 0.2f}, {0.14f, 0.09f, 0.07f}, s.paint);

  if (s.boxTo > s.boxFrom) {
    const float bottom = body.maxY - 0.05f;
    m.Box({0.f, (bottom + s.boxTop) * 0.5f, (s.boxFrom + s.boxTo) * 0.5f},
          {2.f * s.halfWidth + 0.06f, s.boxTop - bottom, s.boxTo - s.boxFrom}, s.boxColor);
  }
  // The colour is the switch: 0 draws no band, whatever stripeY and checker hold.
  if (s.stripe) {
    const float side = s.halfWidth + 0.006f;
    if (s.checker) {
      const float cell = 0.13f;
      // Whole cells only: a body 3.82 m long gives 2.674 / 0.13 = 20.6, so 20 cells covering 2.6
      // m, which z0 centres on the body.
      const int n = int(length * 0.7f / cell);
      const float z0 = (body.minZ + body.maxZ) * 0.5f - float(n) * cell * 0.5f;
      for (int i = 0; i < n; ++i)
        for (int row = 0; row < 2; ++row) {
          const uint32_t c = (i + row) % 2 ? s.stripe : kWhite;
          for (float x : {-side, side})
            m.Box({x, s.stripeY + (float(row) - 0.5f) * cell, z0 + (float(i) + 0.5f) * cell},
                  {0.012f, cell, cell}, c);
        }
    } else {
      for (float x : {-side, side})
        m.Box({x, s.stripeY, (body.minZ + body.maxZ) * 0.5f}, {0.012f, 0.09f, length * 0.86f}, s.stripe);
    }
  }
  if (s.spoiler) {
    const float y = body.maxY + 0.2f, z = body.minZ + 0.22f;
    m.Box({0.f, y, z}, {2.f * s.halfWidth - 0.12f, 0.04f, 0.3f}, s.lower);
    for (float x : {-0.55f, 0.55f}) m.Box({x, y - 0.1f, z}, {0.05f, 0.2f, 0.1f}, s.lower);
  }
  // Each wheel centre sits one radius up, so the tyre meets the ground at y 0.
  if (withWheels)
    for (const AxleDef& axle : s.axles)
      for (float x : {-s.trackHalf, s.trackHalf}) AddWheel(m, s, {x, s.wheelRadius, axle.z}, far);
  return m.Finish();
}

}  // namespace

MeshRef VehicleWheelMesh(const VehicleShape& s) {
  ModelMesh m(std::string(s.name) + "Wheel");
  AddWheel(m, s, Vec3(0.f));
  return m.Finish();
}

MeshRef VehicleLampMesh(const VehicleShape& s, bool front) {
  ModelMesh m(std::string(s.name) + (front ? "HeadLamps" : "TailLamps"));
  const Vec3 at = front ? s.headlight : s.taillight;
  for (float x : {-at.x, at.x}) m.Box({x, at.y, at.z}, s.lampSize, front ? kHeadLamp : kTailLamp);
  // The sign is part of the head lamp mesh, so it shares their material and glows with them.
  if (front && s.roofSign) {
    const ProfileBox cab = BoxOf(s.cabin);
    const Vec2 roof = TopSpan(s.cabin);
    m.Box({0.f, cab.maxY + 0.14f, (roof.x + roof.y) * 0.5f}, {0.62f, 0.18f, 0.26f}, kSign);
  }
  return m.Finish();
}

MeshRef VehicleIndicatorMesh(const VehicleShape& s) {
  ModelMesh m(std::string(s.name) + "Indicators");
  // Each indicator sits just outboard of its lamp: x 0.55 and lamp width 0.32 give 0.55 + 0.16 +
  // 0.07 = 0.78, which leaves a gap of 1.5 cm.
  for (const Vec3& at : {s.headlight, s.taillight})
    for (float side : {-1.f, 1.f})
      m.Box({side * (at.x + s.lampSize.x * 0.5f + 0.07f), at.y, at.z}, {0.11f, 0.1f, s.lampSize.z + 0.01f},
            kIndicator);
  return m.Finish();
}

Bounds VehicleBounds(const VehicleShape& s) {
  const ProfileBox body = BoxOf(s.body), cab = BoxOf(s.cabin);
  const float top = std::max({body.maxY, cab.maxY, s.boxTo > s.boxFrom ? s.boxTop : 0.f});
  return {{-s.halfWidth, body.minY, std::min(body.minZ, cab.minZ)},
          {s.halfWidth, top, std::max(body.maxZ, cab.maxZ)}};
}

}  // namespace velmora::content
