#pragma once
// Keyboard, mouse, touches and gamepads, read by game code once per frame. The state is filled
// in frame phase 1 from SDL events (through SdlEventPump) or, headless, by the InputSimulator;
// every query below is answered from that snapshot, so a frame sees one consistent input state.
// Pointer and touch positions are pixels with the origin at the top left, y down (the UI's
// convention; cameras take (p.x, Screen::height() - p.y)).
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/object/Math.h"

namespace velmora {

enum class Key : uint16_t {
  None = 0,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  Space, Return, Escape, Backspace, Tab, Delete, Insert, Home, End, PageUp, PageDown,
  UpArrow, DownArrow, LeftArrow, RightArrow,
  LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Minus, Equals, Comma, Period, Slash, Semicolon, Quote, LeftBracket, RightBracket, Backslash,
  BackQuote, KeypadEnter,
  Count
};

/// "W", "LeftShift", "F3"...; "None" for anything else.
const char* KeyName(Key key);
/// The key called name (KeyName's spelling, case-insensitive); Key::None when unknown.
Key KeyFromName(std::string_view name);

enum class MouseButton : uint8_t { Left = 0, Right = 1, Middle = 2 };

enum class TouchPhase : uint8_t { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;         // stable while the finger is down; the mouse never appears here
  Vec2 position{0.f};  // pixels, top-left origin
  Vec2 deltaPosition{0.f};
  TouchPhase phase = TouchPhase::Began;
};

enum class GamepadButton : uint8_t {
  A, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
  DPadUp, DPadDown, DPadLeft, DPadRight, Count
};

enum class GamepadAxis : uint8_t { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };

class Input {
 public:
  // --- keyboard
  /// Held this frame.
  static bool GetKey(Key key);
  /// Went down this frame.
  static bool GetKeyDown(Key key);
  /// Went up this frame.
  static bool GetKeyUp(Key key);
  static bool anyKey();
  static bool anyKeyDown();

  // --- named axes
  /// "Horizontal" and "Vertical" (-1..1): the on-screen joystick, WASD and the arrows, and the
  /// first gamepad's left stick; the largest magnitude wins. Keys ramp in and out (about 0.33 s);
  /// sticks and the joystick are taken as they are. "Vertical" is +1 for W, Up and stick forward.
  /// "Mouse ScrollWheel": 0.1 per wheel notch this frame (+ away from the player).
  /// An unknown name logs one error and reads 0.
  static float GetAxis(std::string_view name);
  /// As GetAxis without the key ramp: -1, 0 or 1 for keys.
  static float GetAxisRaw(std::string_view name);
  /// The on-screen joystick (or any other virtual control) feeds a named axis; 0 releases it.
  static void SetVirtualAxis(std::string_view name, float value);

  // --- mouse
  static bool mousePresent();
  static Vec2 mousePosition();
  /// Wheel notches this frame (y + away from the player, x + right).
  static Vec2 mouseScrollDelta();
  static bool GetMouseButton(MouseButton button);
  static bool GetMouseButtonDown(MouseButton button);
  static bool GetMouseButtonUp(MouseButton button);
  static bool GetMouseButton(int button) { return GetMouseButton(MouseButton(button)); }
  static bool GetMouseButtonDown(int button) { return GetMouseButtonDown(MouseButton(button)); }
  static bool GetMouseButtonUp(int button) { return GetMouseButtonUp(MouseButton(button)); }

  // --- touches (fingers only; ended touches are listed for the frame they ended in)
  static int touchCount();
  /// The index-th touch of this frame; a default Touch when out of range.
  static Touch GetTouch(int index);

  // --- text typed this frame (UTF-8), for input fields
  static const std::string& inputString();
  /// Asks the platform for text input (on-screen keyboard on phones); counted, so nested
  /// requests from several fields balance out.
  static void BeginTextInput();
  static void EndTextInput();
  static bool textInputActive();

  // --- gamepads (SDL game controllers, in the order they were attached)
  static int gamepadCount();
  static bool GetGamepadButton(int pad, GamepadButton button);
  static bool GetGamepadButtonDown(int pad, GamepadButton button);
  static bool GetGamepadButtonUp(int pad, GamepadButton button);
  /// Sticks -1..1 (Y + down, as SDL reports it; the named axes flip it), triggers 0..1, with a
  /// small dead zone.
  static float GetGamepadAxis(int pad, GamepadAxis axis);
  /// Rumbles pad for seconds with two motor strengths 0..1; false when it cannot rumble.
  static bool Rumble(int pad, float lowFrequency, float highFrequency, float seconds);

  /// Frames seen by the input state (advances once per frame in phase 1).
  static uint64_t frame();
  /// Forgets every pressed key, pointer, touch and virtual axis (focus loss, tests).
  static void ResetAll();
};

}  // namespace velmora
