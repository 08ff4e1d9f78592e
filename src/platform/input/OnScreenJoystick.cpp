/*
 * Turns pointer positions on the base graphic into a vector of length at most 1. Press and drag
 * both go through FromPointer, which hands its result to Set; Set stores it, publishes it to the
 * two virtual axes and moves the handle. The end of a press and disabling call Set with zero, so
 * no axis stays deflected.
 */
#include "platform/input/OnScreenJoystick.h"

#include "platform/input/Input.h"
#include "platform/ui/UiBuilder.h"

namespace velmora {

void OnScreenJoystick::Set(Vec2 v) {
  value_ = v;
  Input::SetVirtualAxis(horizontalAxis, v.x);
  Input::SetVirtualAxis(verticalAxis, v.y);
  if (auto* rt = GetBehaviour<RectTransform>(); rt && handle)
    handle->anchoredPosition = v * rt->rect().size * 0.5f * range;
}

void OnScreenJoystick::FromPointer(Vec2 pixel) {
  auto* rt = GetBehaviour<RectTransform>();
  if (!rt) return;
  const Vec2 half = rt->rect().size * 0.5f * range;
  if (half.x <= 0.f || half.y <= 0.f) return;
  Vec2 v = (rt->ScreenToLocal(pixel) - rt->rect().center()) / half;
  // With a size of 200 and range 0.6, half is 60: a pointer 30 right of centre gives 0.5, one 90
  // right gives 1.5 and is scaled back to 1.
  const float len = glm::length(v);
  if (len > 1.f) v /= len;
  if (len < deadZone) v = Vec2(0.f);
  Set(v);
}

void OnScreenJoystick::OnPointerDown(const PointerEvent& e) {
  Selectable::OnPointerDown(e);
  FromPointer(e.position);
}
void OnScreenJoystick::OnDrag(const PointerEvent& e) { FromPointer(e.position); }
void OnScreenJoystick::OnPointerUp(const PointerEvent& e) {
  Selectable::OnPointerUp(e);
  if (!isPressed()) Set(Vec2(0.f));
}
void OnScreenJoystick::OnDisable() {
  Selectable::OnDisable();
  Set(Vec2(0.f));
}

OnScreenJoystick* OnScreenJoystick::Create(SceneObject* parent, Vec2 anchor, Vec2 position, float size) {
  Image* base = ui::CreateImage(parent, "Joystick", {anchor, position, Vec2(size)}, Sprites::Get("Ring"),
                                Vec4(1.f, 1.f, 1.f, 0.6f));
  Image* knob = ui::CreateImage(base->sceneObject(), "Handle", {Vec2(0.5f), Vec2(0.f), Vec2(size * 0.45f)},
                                Sprites::Get("Knob"), Vec4(1.f, 1.f, 1.f, 0.9f));
  // Keeps the knob from taking pointer events meant for the base.
  knob->raycastTarget = false;
  auto* stick = base->sceneObject()->AddBehaviour<OnScreenJoystick>();
  stick->targetGraphic = base;
  stick->handle = knob->rectTransform();
  stick->range = 0.6f;
  return stick;
}

}  // namespace velmora
