#pragma once
// The joystick kit's on-screen stick: a UI element (on a canvas) that feeds the named axes
// "Horizontal" and "Vertical" while a finger or the mouse drags its handle; both return to 0
// on release or when the stick is disabled. Lives in its own library (velmora_joystick)
// because it is built on the UI toolkit, which itself reads input.
#include <string>

#include "platform/ui/Widgets.h"

namespace velmora {

class OnScreenJoystick : public Selectable {
 public:
  std::string horizontalAxis = "Horizontal";
  std::string verticalAxis = "Vertical";
  /// Moves with the drag (optional).
  Ref<RectTransform> handle;
  /// Travel of the handle as a share of the stick's half size.
  float range = 1.f;
  /// Below this share of the travel the axes read 0.
  float deadZone = 0.05f;

  Vec2 value() const { return value_; }

  void OnPointerDown(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;
  void OnDisable() override;

  /// A round stick with a handle at anchor of parent (canvas units).
  static OnScreenJoystick* Create(SceneObject* parent, Vec2 anchor, Vec2 position, float size);

 private:
  void Set(Vec2 v);
  void FromPointer(Vec2 pixel);
  Vec2 value_{0.f};
};

}  // namespace velmora
