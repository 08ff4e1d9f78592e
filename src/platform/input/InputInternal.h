#pragma once
// The writers of the input state: the SDL listener (InputSystem) and the InputSimulator. Game
// code reads through Input.h only.
#include <SDL.h>

#include <functional>
#include <string>
#include <string_view>

#include "platform/input/Input.h"

namespace velmora::input_internal {

/// Starts an input frame: clears the per-frame states, ages touches, then applies the
/// simulated events due in this frame. The platform's events follow.
void BeginFrame();
/// Ends the input frame once every event is in: ramps the key axes, runs the after-input hooks.
void FinishFrame(float dt);

void SetKey(Key key, bool down);
Key KeyFromScancode(SDL_Scancode code);
SDL_Scancode ScancodeFromKey(Key key);

void SetMousePresent(bool present);
void SetMousePosition(Vec2 pixels);
void SetMouseButton(MouseButton button, bool down);
void AddScroll(Vec2 notches);

/// Fingers by the platform's id; positions in pixels.
void FingerDown(int64_t id, Vec2 pixels);
void FingerMove(int64_t id, Vec2 pixels);
void FingerUp(int64_t id, Vec2 pixels, bool canceled = false);

void AddText(std::string_view utf8);

/// Gamepads: handle is the SDL_GameController (nullptr for a simulated pad).
int AddPad(SDL_GameController* handle, int instanceId);
void RemovePadByInstance(int instanceId);
int PadIndexByInstance(int instanceId);
void SetPadButton(int pad, GamepadButton button, bool down);
void SetPadAxis(int pad, GamepadAxis axis, float value);
void RemoveAllPads();

/// A named axis forced by the simulator (NaN clears it).
void SetAxisOverride(std::string_view name, float value);

/// Runs fn at the start of the input frame framesAhead frames from now (1 = the next frame).
void Queue(int framesAhead, std::function<void()> fn);
/// Drops every queued simulated event.
void ClearQueue();

/// Hooks run once per frame right after the input state is complete (the UI's pointer events).
int AddAfterInputHook(std::function<void()> fn);
void RemoveAfterInputHook(int id);
void RunAfterInputHooks();

}  // namespace velmora::input_internal
