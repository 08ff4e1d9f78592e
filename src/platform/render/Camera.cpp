/*
 * Turns a camera's pose and lens fields into matrices, point conversions, rays and a culling
 * frustum. World points pass through the view and projection matrices to the viewport and then to
 * screen pixels; the way back is computed from the lens fields without inverting the projection.
 * Viewport z stays the depth in camera space both ways, so a converted point can be converted
 * back. The enabled cameras are held in an EnabledSet, which main and allCameras read.
 */
#include "platform/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "platform/object/SceneObject.h"
#include "platform/render/EnabledSet.h"
#include "platform/render/Screen.h"

namespace velmora {
namespace {
// Scale is left out, so a scaled object does not distort the view.
Mat4 CameraToWorld(const SceneObject& o) {
  return glm::translate(Mat4(1.f), o.position()) * glm::mat4_cast(o.rotation());
}
}  // namespace

Frustum Frustum::FromMatrix(const Mat4& m) {
  // GLM indexes columns first, so a row is gathered across all four. A point is inside when -w <=
  // x <= w, which gives row 3 plus and minus row 0, and likewise for y and z. The near plane in
  // this form relies on clip depth from -1 to 1, as the _NO projections produce.
  auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
  Frustum f;
  f.planes[0] = row(3) + row(0);
  f.planes[1] = row(3) - row(0);
  f.planes[2] = row(3) + row(1);
  f.planes[3] = row(3) - row(1);
  f.planes[4] = row(3) + row(2);
  f.planes[5] = row(3) - row(2);
  for (auto& p : f.planes) {
    // Unit normals turn the plane sums into world distances; a zero normal is left undivided.
    const float l = glm::length(Vec3(p));
    if (l > 0.f) p /= l;
  }
  return f;
}

bool Frustum::Intersects(const Bounds& b) const {
  for (const auto& p : planes) {
    // The box corner farthest along the plane's normal.
    const Vec3 v(p.x >= 0.f ? b.max.x : b.min.x, p.y >= 0.f ? b.max.y : b.min.y,
                 p.z >= 0.f ? b.max.z : b.min.z);
    // If even this corner is behind one plane, the whole box is outside. A true result is only
    // conservative: a box near an edge of the view can be outside without lying fully behind any
    // single plane.
    if (p.x * v.x + p.y * v.y + p.z * v.z + p.w < 0.f) return false;
  }
  return true;
}

bool Frustum::Contains(const Vec3& v) const {
  for (const auto& p : planes)
    if (p.x * v.x + p.y * v.y + p.z * v.z + p.w < 0.f) return false;
  return true;
}

void Camera::OnEnable() {
  EnabledSet<Camera>::Add(this);
}

void Camera::OnDisable() {
  EnabledSet<Camera>::Remove(this);
}

const std::vector<Camera*>& Camera::enabledCameras() {
  return EnabledSet<Camera>::All();
}

Camera* Camera::main() {
  for (Camera* c : enabledCameras())
    if (c->sceneObject()->CompareTag("MainCamera")) return c;
  return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
  // Stable: cameras of equal depth keep their enabling order.
  std::vector<Camera*> v = enabledCameras();
  std::stable_sort(v.begin(), v.end(),
                   [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  return v;
}

// At least one pixel, as is the height, so aspect() never divides by zero.
int Camera::pixelWidth() const {
  return std::max(1, int(std::lround(rect.width * float(Screen::width()))));
}
int Camera::pixelHeight() const {
  return std::max(1, int(std::lround(rect.height * float(Screen::height()))));
}
float Camera::aspect() const {
  return float(pixelWidth()) / float(pixelHeight());
}

Mat4 Camera::worldToCameraMatrix() const {
  return glm::inverse(CameraToWorld(*sceneObject()));
}

Mat4 Camera::projectionMatrix() const {
  // Near stays positive and far stays beyond it, since the projection divides by their difference.
  const float n = std::max(nearClipPlane, 1e-4f);
  const float f = std::max(farClipPlane, n + 1e-3f);
  if (orthographic) {
    const float h = orthographicSize, w = h * aspect();
    return glm::orthoLH_NO(-w, w, -h, h, n, f);
  }
  // At 180 degrees the tangent of the half angle has no finite value, hence the upper limit.
  return glm::perspectiveLH_NO(std::clamp(fieldOfView, 1e-2f, 179.f) * math::kDeg2Rad, aspect(), n,
                               f);
}

Vec3 Camera::WorldToViewportPoint(const Vec3& world) const {
  const Vec3 local = Vec3(worldToCameraMatrix() * Vec4(world, 1.f));
  const Vec4 clip = projectionMatrix() * Vec4(local, 1.f);
  float w = clip.w;
  // A point in the camera's plane has no projection; keep it finite, far off to its side.
  if (std::fabs(w) < 1e-6f) w = w < 0.f ? -1e-6f : 1e-6f;
  return {(clip.x / w + 1.f) * 0.5f, (clip.y / w + 1.f) * 0.5f, local.z};
}

Vec3 Camera::ViewportToScreenPoint(const Vec3& v) const {
  const float W = float(Screen::width()), H = float(Screen::height());
  return {(rect.x + v.x * rect.width) * W, (rect.y + v.y * rect.height) * H, v.z};
}

Vec3 Camera::ScreenToViewportPoint(const Vec3& s) const {
  const float W = float(Screen::width()), H = float(Screen::height());
  // The floor avoids dividing by zero for an empty rectangle.
  const float rw = std::max(rect.width * W, 1e-6f), rh = std::max(rect.height * H, 1e-6f);
  return {(s.x - rect.x * W) / rw, (s.y - rect.y * H) / rh, s.z};
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
  return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vec3 Camera::ViewportToWorldPoint(const Vec3& v) const {
  const float nx = v.x * 2.f - 1.f, ny = v.y * 2.f - 1.f;
  Vec3 local;
  if (orthographic) {
    local = {nx * orthographicSize * aspect(), ny * orthographicSize, v.z};
  } else {
    // Half the view height at depth z is z * t: 60 degrees at depth 10 gives about 5.77, so
    // viewport y 1 lands there and y 0.5 on the axis.
    const float t = std::tan(0.5f * fieldOfView * math::kDeg2Rad);
    local = {nx * v.z * t * aspect(), ny * v.z * t, v.z};
  }
  return Vec3(CameraToWorld(*sceneObject()) * Vec4(local, 1.f));
}

Vec3 Camera::ScreenToWorldPoint(const Vec3& s) const {
  return ViewportToWorldPoint(ScreenToViewportPoint(s));
}

Ray Camera::ViewportPointToRay(const Vec3& v) const {
  Ray r;
  r.origin = ViewportToWorldPoint({v.x, v.y, nearClipPlane});
  // Orthographic rays are parallel; perspective rays fan out from the camera's position.
  r.direction = orthographic ? sceneObject()->forward()
                             : math::Normalized(r.origin - sceneObject()->position());
  // With a near distance of 0 the origin is the camera position itself and gives no direction.
  if (r.direction == Vec3(0.f)) r.direction = sceneObject()->forward();
  return r;
}

Ray Camera::ScreenPointToRay(const Vec3& s) const {
  return ViewportPointToRay(ScreenToViewportPoint(s));
}

bool Camera::Sees(const Bounds& b) const {
  return frustum().Intersects(b);
}

const Frustum& Camera::frustum() const {
  const uint64_t stamp = sceneObject()->transformStamp();
  // Including the aspect makes a resized screen or changed rect rebuild the planes. It is always
  // positive, so the initial -1 never matches and the first call builds them.
  const Vec4 lens(fieldOfView, nearClipPlane, farClipPlane, aspect());
  const Vec4 shape(orthographic ? 1.f : 0.f, orthographicSize, 0.f, 0.f);
  if (stamp != frustumStamp_ || lens != frustumLens_ || shape != frustumShape_) {
    frustum_ = Frustum::FromMatrix(viewProjectionMatrix());
    frustumStamp_ = stamp;
    frustumLens_ = lens;
    frustumShape_ = shape;
  }
  return frustum_;
}

}  // namespace velmora
