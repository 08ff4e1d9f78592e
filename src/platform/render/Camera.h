#pragma once
// A camera: perspective (or orthographic) view from its object, looking along the object's +Z.
// Viewport points run from (0, 0) at the bottom left to (1, 1) at the top right of the camera's
// rectangle, z being the depth in world units in front of the camera. Screen points are pixels
// with the origin at the bottom left, y up (a top-left pointer position p becomes
// (p.x, Screen::height() - p.y)).
#include <vector>

#include "platform/object/Behaviour.h"
#include "platform/object/Math.h"
#include "platform/render/Mesh.h"

namespace velmora {

struct Ray {
  Vec3 origin{0.f};
  Vec3 direction{0.f, 0.f, 1.f};  // unit length
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

/// The share of the screen a camera draws to, in 0..1 of the screen (bottom-left origin).
struct ViewportRect {
  float x = 0.f, y = 0.f, width = 1.f, height = 1.f;
};

/// Six planes facing inwards (ax + by + cz + d >= 0 inside).
struct Frustum {
  Vec4 planes[6];
  static Frustum FromMatrix(const Mat4& viewProjection);
  bool Intersects(const Bounds& box) const;
  bool Contains(const Vec3& p) const;
};

enum class CameraClear {
  Sky,         // the scene's sky gradient (RenderSettings)
  SolidColor,  // backgroundColor
  DepthOnly,   // keep what earlier cameras drew (overlays, previews)
  Nothing,
};

class Camera : public Behaviour {
 public:
  float fieldOfView = 60.f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.f;
  bool orthographic = false;
  float orthographicSize = 5.f;  // half the view height in world units
  ViewportRect rect;
  /// Cameras draw in increasing depth; a later one draws over an earlier one.
  float depth = 0.f;
  CameraClear clearFlags = CameraClear::Sky;
  Vec4 backgroundColor{0.19f, 0.30f, 0.47f, 1.f};
  /// Layers this camera sees (bit per SceneObject::layer).
  uint32_t cullingMask = 0xFFFFFFFFu;

  /// The first enabled camera whose object is tagged "MainCamera", or nullptr.
  static Camera* main();
  /// Enabled cameras of active objects, by depth (ties in the order they were enabled).
  static std::vector<Camera*> allCameras();
  /// The same cameras in the order they were enabled, without sorting or copying.
  static const std::vector<Camera*>& enabledCameras();

  int pixelWidth() const;
  int pixelHeight() const;
  float aspect() const;

  Mat4 worldToCameraMatrix() const;
  /// View to clip space (renderer's convention; game code uses the conversions below).
  Mat4 projectionMatrix() const;
  Mat4 viewProjectionMatrix() const { return projectionMatrix() * worldToCameraMatrix(); }
  /// The view's planes; recomputed only when the camera moved or its view changed.
  const Frustum& frustum() const;

  Vec3 WorldToViewportPoint(const Vec3& world) const;
  Vec3 WorldToScreenPoint(const Vec3& world) const;
  Vec3 ViewportToWorldPoint(const Vec3& viewport) const;
  Vec3 ScreenToWorldPoint(const Vec3& screen) const;
  Vec3 ScreenToViewportPoint(const Vec3& screen) const;
  Vec3 ViewportToScreenPoint(const Vec3& viewport) const;
  /// A ray from the near plane through a screen point (z ignored).
  Ray ScreenPointToRay(const Vec3& screen) const;
  Ray ViewportPointToRay(const Vec3& viewport) const;

  /// Whether a world-space box lies at least partly inside the view.
  bool Sees(const Bounds& worldBounds) const;
  /// Whether the object's layer is in the culling mask.
  bool SeesLayer(int layer) const {
    return layer >= 0 && layer < 32 && (cullingMask >> layer) & 1u;
  }

  void OnEnable() override;
  void OnDisable() override;

 private:
  // What the cached frustum was made from.
  mutable Frustum frustum_{};
  mutable uint64_t frustumStamp_ = 0;
  mutable Vec4 frustumLens_{-1.f};
  mutable Vec4 frustumShape_{-1.f};
};

}  // namespace velmora
