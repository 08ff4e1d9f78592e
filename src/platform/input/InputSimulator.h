#pragma once
// Simulated input for tests and headless runs. Each call queues events that arrive at the
// start of the next frame, exactly as SDL's would; clicks and taps release one frame later.
// UI objects are found on screen through the locator the UI toolkit registers.
#include <functional>
#include <optional>
#include <string>

#include "platform/input/Input.h"

namespace velmora {

class Runtime;
class SceneObject;

class InputSimulator {
 public:
  /// Makes sure the runtime (the current one by default) has an InputSystem.
  InputSimulator();
  explicit InputSimulator(Runtime& runtime);

  // keys
  void Press(Key key);
  void Release(Key key);
  /// Down next frame, up the frame after.
  void Tap(Key key);

  /// Forces a named axis to value (-1..1) until ClearAxis.
  void SetAxis(const std::string& name, float value);
  void ClearAxis(const std::string& name);

  // mouse (pixels, top-left origin)
  void MoveMouse(Vec2 position);
  void MouseDown(Vec2 position, MouseButton button = MouseButton::Left);
  void MouseUp(Vec2 position, MouseButton button = MouseButton::Left);
  /// Down next frame, up at the same place the frame after.
  void Click(Vec2 position);
  void Scroll(float notches);

  // fingers: finger is the test's own number for it
  void TouchDown(int finger, Vec2 position);
  void TouchMove(int finger, Vec2 position);
  void TouchUp(int finger);
  /// Down next frame at from, then moved to `to` over `steps` frames, released the frame after.
  void Drag(int finger, Vec2 from, Vec2 to, int steps = 4);

  /// UTF-8 text typed next frame (also presses Backspace/Return when given "\b" / "\n").
  void Type(const std::string& utf8);

  // gamepads
  /// A simulated pad; returns its index for the queries.
  int AttachGamepad();
  void SetGamepadButton(int pad, GamepadButton button, bool down);
  void SetGamepadAxis(int pad, GamepadAxis axis, float value);

  // UI elements by their scene object (the centre of their rectangle on screen)
  /// Where obj is on screen, if the UI can place it.
  static std::optional<Vec2> ScreenPointOf(SceneObject& obj);
  /// Clicks obj with the mouse; false (with an error log) if obj is not on screen.
  bool Click(SceneObject& obj);
  /// Puts a finger on obj (released with TouchUp).
  bool TouchDown(int finger, SceneObject& obj);
  /// Drags a finger from obj's centre by offset pixels.
  bool Drag(int finger, SceneObject& obj, Vec2 offset, int steps = 4);

  using Locator = std::function<std::optional<Vec2>(SceneObject&)>;
  /// Set by the UI toolkit.
  static void SetLocator(Locator locator);

 private:
  void At(int framesAhead, std::function<void()> fn);
};

}  // namespace velmora
