/*
 * Feeds SDL events into the shared input state, one input frame at a time. The pump's frame-start
 * callback opens the frame, the listener translates the events that follow into setter calls, and
 * OnPlatformEvents closes it, opening it first if no pump did. Controllers are opened when SDL
 * announces them and found afterwards by instance id. The state lives outside the class, so
 * construction and shutdown reset it explicitly.
 */
#include "platform/input/InputSystem.h"

#include <SDL.h>

#include "platform/input/InputInternal.h"
#include "platform/object/Log.h"
#include "platform/render/Screen.h"
#include "platform/runtime/SdlEvents.h"
#include "platform/time/Time.h"

namespace velmora {
namespace {

// Buttons with no counterpart here come out as Count, one past the last real button; PadAxis does
// the same for axes.
GamepadButton PadButton(Uint8 b) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A: return GamepadButton::A;
    case SDL_CONTROLLER_BUTTON_B: return GamepadButton::B;
    case SDL_CONTROLLER_BUTTON_X: return GamepadButton::X;
    case SDL_CONTROLLER_BUTTON_Y: return GamepadButton::Y;
    case SDL_CONTROLLER_BUTTON_BACK: return GamepadButton::Back;
    case SDL_CONTROLLER_BUTTON_GUIDE: return GamepadButton::Guide;
    case SDL_CONTROLLER_BUTTON_START: return GamepadButton::Start;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return GamepadButton::LeftStick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return GamepadButton::RightStick;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return GamepadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return GamepadButton::RightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return GamepadButton::DPadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return GamepadButton::DPadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return GamepadButton::DPadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return GamepadButton::DPadRight;
    default: return GamepadButton::Count;
  }
}

GamepadAxis PadAxis(Uint8 a) {
  switch (a) {
    case SDL_CONTROLLER_AXIS_LEFTX: return GamepadAxis::LeftX;
    case SDL_CONTROLLER_AXIS_LEFTY: return GamepadAxis::LeftY;
    case SDL_CONTROLLER_AXIS_RIGHTX: return GamepadAxis::RightX;
    case SDL_CONTROLLER_AXIS_RIGHTY: return GamepadAxis::RightY;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: return GamepadAxis::LeftTrigger;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return GamepadAxis::RightTrigger;
    default: return GamepadAxis::Count;
  }
}

// The two numberings differ: SDL has left 1, middle 2, right 3, while MouseButton has Left 0,
// Right 1, Middle 2. Subtracting one would swap right and middle.
MouseButton Mouse(Uint8 b) {
  if (b == SDL_BUTTON_RIGHT) return MouseButton::Right;
  if (b == SDL_BUTTON_MIDDLE) return MouseButton::Middle;
  if (b == SDL_BUTTON_LEFT) return MouseButton::Left;
  return MouseButton(3);  // ignored
}

// SDL reports fingers in 0..1 of the window.
Vec2 FingerPixels(const SDL_TouchFingerEvent& f) {
  // A touch at f.x = 0.5 in a window 1280 pixels wide lands at x = 640.
  return Vec2(f.x * float(Screen::width()), f.y * float(Screen::height()));
}

}  // namespace

InputSystem::InputSystem() {
  namespace ii = input_internal;
  // Both callbacks capture this, so the destructor has to remove them before the object goes away.
  listener_ = SdlEventPump::AddListener([this](const SDL_Event& e) { Handle(e); });
  frameStart_ = SdlEventPump::AddFrameStart([this] {
    ii::BeginFrame();
    begun_ = true;
  });
  // The input state outlives any one InputSystem, so leftovers from an earlier runtime are dropped
  // here. Simulated events queued before this point are lost as well.
  Input::ResetAll();
  ii::RemoveAllPads();
  ii::ClearQueue();
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    // SDL starts with text input on; fields ask for it (it raises the phone's keyboard).
    if (!Input::textInputActive()) SDL_StopTextInput();
    ii::SetMousePresent(true);
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
      controllersInit_ = true;  // attached pads arrive as SDL_CONTROLLERDEVICEADDED events
    } else {
      Log::Warning("Input: no game controller support: ", SDL_GetError());
    }
  }
}

InputSystem::~InputSystem() {
  SdlEventPump::RemoveListener(listener_);
  SdlEventPump::RemoveFrameStart(frameStart_);
  input_internal::RemoveAllPads();
  // SDL counts subsystem starts, so this quits only if the constructor's own start succeeded. Pads
  // are removed first, while the controller subsystem is still running.
  if (controllersInit_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// Reuses the runtime's existing system, because constructing a second one would wipe the current
// input and register another listener, handling every event twice.
InputSystem& InputSystem::Ensure(Runtime& runtime) {
  if (auto* s = runtime.GetSystem<InputSystem>()) return *s;
  return *runtime.AddSystem(std::make_unique<InputSystem>());
}

void InputSystem::OnPlatformEvents(Runtime&) {
  // Without a pump (headless) nobody else starts the input frame.
  if (!begun_) input_internal::BeginFrame();
  // Re-arms the check for the next frame. If begun_ were ignored, a pumped frame would begin
  // twice, and the second BeginFrame would clear the per-frame states its events had just set.
  begun_ = false;
  input_internal::FinishFrame(Time::unscaledDeltaTime());
}

void InputSystem::OnShutdown(Runtime&) {
  input_internal::RemoveAllPads();
  Input::ResetAll();
}

// SDL's added event carries a device index, which can change as devices come and go, while its
// removed, button and axis events carry the instance id. The pad is therefore stored under the
// instance id.
void InputSystem::OpenPad(int deviceIndex) {
  if (!SDL_IsGameController(deviceIndex)) return;
  SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
  if (!c) {
    Log::Warning("Input: cannot open game controller ", deviceIndex, ": ", SDL_GetError());
    return;
  }
  const int instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
  if (input_internal::PadIndexByInstance(instance) >= 0) {
    SDL_GameControllerClose(c);  // already open (SDL reopens refcounted handles)
    return;
  }
  input_internal::AddPad(c, instance);
  const char* name = SDL_GameControllerName(c);
  Log::Info("Input: game controller attached: ", name ? name : "(unnamed)");
}

void InputSystem::Handle(const SDL_Event& e) {
  namespace ii = input_internal;
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // Auto-repeat events are skipped, so holding a key does not look like pressing it again.
      if (e.key.repeat == 0) ii::SetKey(ii::KeyFromScancode(e.key.keysym.scancode), e.type == SDL_KEYDOWN);
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which != SDL_TOUCH_MOUSEID) ii::SetMousePosition(Vec2(float(e.motion.x), float(e.motion.y)));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Touches come as finger events; SDL's mouse copies of them would press twice.
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      // The position goes in before the button, so a press that arrives without a preceding motion
      // event still registers at the right place.
      ii::SetMousePosition(Vec2(float(e.button.x), float(e.button.y)));
      ii::SetMouseButton(Mouse(e.button.button), e.type == SDL_MOUSEBUTTONDOWN);
      break;
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
      // With flipped ("natural") scrolling SDL reports the opposite sign; a y of 1 becomes -1
      // here, so + keeps meaning away from the player.
      const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f;
      ii::AddScroll(Vec2(float(e.wheel.x), float(e.wheel.y)) * flip);
      break;
    }
    case SDL_FINGERDOWN: ii::FingerDown(int64_t(e.tfinger.fingerId), FingerPixels(e.tfinger)); break;
    case SDL_FINGERMOTION: ii::FingerMove(int64_t(e.tfinger.fingerId), FingerPixels(e.tfinger)); break;
    case SDL_FINGERUP: ii::FingerUp(int64_t(e.tfinger.fingerId), FingerPixels(e.tfinger)); break;
    case SDL_TEXTINPUT: ii::AddText(e.text.text); break;
    case SDL_CONTROLLERDEVICEADDED: OpenPad(e.cdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED: ii::RemovePadByInstance(e.cdevice.which); break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      ii::SetPadButton(ii::PadIndexByInstance(e.cbutton.which), PadButton(e.cbutton.button),
                       e.type == SDL_CONTROLLERBUTTONDOWN);
      break;
    case SDL_CONTROLLERAXISMOTION:
      // Scales SDL's signed 16-bit reading: 32767 gives 1, 16384 about 0.5, and a trigger, which
      // starts at 0, stays within 0..1.
      ii::SetPadAxis(ii::PadIndexByInstance(e.caxis.which), PadAxis(e.caxis.axis),
                     float(e.caxis.value) / 32767.f);
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        // Keys released while unfocused never report; forget them so nothing sticks.
        Input::ResetAll();
      } else if (e.window.event == SDL_WINDOWEVENT_LEAVE) {
        ii::SetMousePresent(false);
      }
      break;
    default: break;
  }
}

}  // namespace velmora
