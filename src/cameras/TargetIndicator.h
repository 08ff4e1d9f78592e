#pragma once
// Navigation aids toward a goal: TargetIndicator marks the object it sits on on the screen (a
// marker over it while in view, an arrow on the screen edge pointing at it while out of view,
// also when it is behind the camera); ArrowPointerHandler is the 3D arrow above the driven
// object turning toward the ride's destination, with the road route to it on the minimap.
#include <memory>
#include <string>

#include "platform/kits/navigation/RouteTracker.h"
#include "platform/object/Behaviour.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprites.h"

namespace velmora {

class Camera;
class Canvas;
class Image;
class Minimap;
class RectTransform;

/// Where an indicator goes on a screen of width x height pixels (origin bottom left, y up).
struct IndicatorPlacement {
  bool outOfScreen = false;
  Vec2 position{0.f};
  /// Counter-clockwise degrees turning a right-pointing arrow toward the target.
  float angle = 0.f;
};
/// The placement of a target at `local` (the camera's own axes: x right, y up, z forward)
/// whose viewport point is `viewport`: in view on the border counts as in view; out of view
/// or behind the camera it is held edgeBuffer pixels inside the screen, in the target's
/// direction from the screen centre.
IndicatorPlacement PlaceIndicator(const Vec3& viewport, const Vec3& local, float width, float height,
                                  float edgeBuffer);

class TargetIndicator : public Behaviour {
 public:
  /// Taken once before the first frame when not set: the main camera and the lowest canvas.
  Ref<Camera> mainCamera;
  Ref<Canvas> mainCanvas;
  SpriteRef m_targetIconOnScreen;
  /// Points right unrotated.
  SpriteRef m_targetIconOffScreen;
  float m_edgeBuffer = 60.f;  ///< screen pixels
  Vec2 m_targetIconScale{1.f};
  /// Canvas units of the icon.
  float iconSize = 84.f;
  Vec4 iconColor{1.f, 0.82f, 0.25f, 1.f};
  /// Turn the off-screen icon toward the target.
  bool PointTarget = true;
  /// Show the marker over the target while it is in view too.
  bool showOnScreen = true;

  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

  bool outOfScreen() const { return m_outOfScreen; }
  /// The icon's element (nullptr before the first frame).
  RectTransform* icon() const { return m_icon.Get(); }
  bool iconShown() const;

 private:
  Ref<Image> m_iconImage;
  Ref<RectTransform> m_icon;
  bool m_outOfScreen = false;
};

class ArrowPointerHandler : public Behaviour {
 public:
  /// The destination, or empty.
  Ref<SceneObject> target;
  /// Height above the driven object (the camera manager's player).
  float height = 2.3f;
  /// The roads the minimap route follows, and the map it is drawn on (both optional).
  std::shared_ptr<const nav::RoadGraph> roadGraph;
  Ref<Minimap> minimap;
  /// The marker put on each target while it is the arrow's (taken off when the target changes).
  SpriteRef markerOnScreen = Sprites::Get("Ring");
  SpriteRef markerOffScreen = Sprites::Get("Arrow");

  /// Also takes SetTarget as a message with a Ref<SceneObject> (empty: no target).
  ArrowPointerHandler();

  /// target = _target, then the arrow's own object on; a new route on the minimap.
  void SetTarget(SceneObject* _target);
  /// Follows the driven object, faces the target; without one, the arrow switches itself off.
  void LateUpdate() override;

  const nav::RouteTracker& route() const { return tracker_; }

 private:
  void ClearRoute();
  void DropMarker();
  SceneObject* Follower() const;
  nav::RouteTracker tracker_;
  Ref<TargetIndicator> marker_;
};

}  // namespace velmora
