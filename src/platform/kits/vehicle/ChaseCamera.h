#pragma once
// The vehicle's camera rig: follows its target from behind and above, easing toward the
// target's heading (never its roll or pitch, so a tipping car does not throw the view about).
// It offers a list of views (chase, far chase, bumper); CycleView steps through them. Walls
// and buildings between the car and the camera pull the camera in front of them.
#include <string>
#include <vector>

#include "platform/object/Behaviour.h"
#include "platform/object/Layers.h"
#include "platform/object/Math.h"

namespace velmora {

class ChaseCamera : public Behaviour {
 public:
  struct View {
    std::string name;
    /// Where the camera sits, in the target's heading frame (x right, y up, z forward).
    Vec3 offset{0.f, 3.f, -7.5f};
    /// The point it looks at, in the same frame.
    Vec3 look{0.f, 1.2f, 0.f};
    /// How quickly it catches up (per second); 0 fixes it to the target.
    float followRate = 5.f;
  };

  Ref<SceneObject> target;
  std::vector<View> views = DefaultViews();
  int viewIndex = 0;
  /// What may stand between the car and the camera (the target's own colliders never count).
  LayerMask collisionMask = LayerMask::Everything();
  /// Kept between the camera and a wall in front of it.
  float wallMargin = 0.3f;

  static std::vector<View> DefaultViews();
  const View& view() const;
  /// The next view (wrapping); the camera jumps there at once.
  void CycleView();
  void SetView(int index);
  void SetTarget(SceneObject* t);

  /// start: placed at its view at once.
  void Start() override;
  void LateUpdate() override;
  /// Places the camera at its view now (a new target, a teleport, a view change).
  void Snap();

 private:
  Vec3 Heading() const;
  Vec3 ToWorld(const Vec3& local) const;
  /// pos, or the nearest point in front of anything between focus and pos.
  Vec3 InSight(const Vec3& focus, const Vec3& pos) const;
};

}  // namespace velmora
