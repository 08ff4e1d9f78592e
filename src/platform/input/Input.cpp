/*
 * Keeps one shared input state, written through input_internal and read by game code through
 * Input. BeginFrame clears the one-frame edges and runs due simulated events, the setters then
 * record new events, and FinishFrame ramps the key axes and runs the hooks. A setter called before
 * BeginFrame would lose its down or up edge to the clearing. The state has no lock, so calls must
 * not overlap across threads.
 */
#include "platform/input/Input.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "platform/input/InputInternal.h"
#include "platform/object/Log.h"

namespace velmora {
namespace {

constexpr size_t kKeys = size_t(Key::Count);
constexpr size_t kPadButtons = size_t(GamepadButton::Count);
constexpr size_t kPadAxes = size_t(GamepadAxis::Count);
// Keys ramp the named axes in and out like a soft analogue control.
constexpr float kKeyAxisSpeed = 3.f;
constexpr float kStickDeadZone = 0.12f;
constexpr float kScrollPerNotch = 0.1f;

// platformId is what events are matched by; touch.fingerId is the small number handed to the game.
struct Finger {
  int64_t platformId = 0;
  Touch touch;
  /// Still down (an ended finger stays listed for the frame it ended in).
  bool live() const { return touch.phase != TouchPhase::Ended && touch.phase != TouchPhase::Canceled; }
};

// The handle may be null, for a pad without a device behind it. A non-null one is closed when the
// pad is removed, so the list owns it.
struct Pad {
  SDL_GameController* handle = nullptr;
  int instanceId = -1;
  std::array<bool, kPadButtons> held{}, down{}, up{};
  std::array<float, kPadAxes> axes{};
};

// Runs in the first BeginFrame whose counter has reached frame.
struct Queued {
  uint64_t frame;
  std::function<void()> fn;
};

// The held arrays last until a setter changes them; down and up mark changes within the current
// frame only.
struct State {
  std::array<bool, kKeys> held{}, down{}, up{};
  bool mousePresent = false;
  Vec2 mouse{0.f};
  Vec2 scroll{0.f};
  std::array<bool, 3> mouseHeld{}, mouseDown{}, mouseUp{};
  std::vector<Finger> fingers;
  std::string text;
  // Counts nested requests, so one text field closing does not end input for another.
  int textInputRequests = 0;
  std::vector<Pad> pads;
  // std::less<> lets a string_view be looked up without building a string. An override beats every
  // other source of an axis.
  std::map<std::string, float, std::less<>> virtualAxes, overrides;
  float keyHorizontal = 0.f, keyVertical = 0.f;
  std::set<std::string, std::less<>> unknownAxesLogged;
  uint64_t frame = 0;
  std::vector<Queued> queue;
  int nextHook = 1;
  std::map<int, std::function<void()>> hooks;
};

// Built on first call, so it is ready even for code that runs during static initialization.
State& S() {
  static State s;
  return s;
}

// Must follow the order of Key, since KeyName indexes it by enum value. A missing entry would
// leave a null pointer at the end, which KeyFromName would read as a string.
const char* const kKeyNames[kKeys] = {
    "None", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q",
    "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4",
    "Alpha5", "Alpha6", "Alpha7", "Alpha8", "Alpha9", "Space", "Return", "Escape", "Backspace",
    "Tab", "Delete", "Insert", "Home", "End", "PageUp", "PageDown", "UpArrow", "DownArrow",
    "LeftArrow", "RightArrow", "LeftShift", "RightShift", "LeftControl", "RightControl", "LeftAlt",
    "RightAlt", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", "Minus",
    "Equals", "Comma", "Period", "Slash", "Semicolon", "Quote", "LeftBracket", "RightBracket",
    "Backslash", "BackQuote", "KeypadEnter"};

struct ScanPair {
  Key key;
  SDL_Scancode code;
};
// Holds the keys that the two scancode functions cannot compute by offset; letters, digits and F1
// to F12 are handled there.
const ScanPair kScanPairs[] = {
    {Key::Space, SDL_SCANCODE_SPACE},          {Key::Return, SDL_SCANCODE_RETURN},
    {Key::Escape, SDL_SCANCODE_ESCAPE},        {Key::Backspace, SDL_SCANCODE_BACKSPACE},
    {Key::Tab, SDL_SCANCODE_TAB},              {Key::Delete, SDL_SCANCODE_DELETE},
    {Key::Insert, SDL_SCANCODE_INSERT},        {Key::Home, SDL_SCANCODE_HOME},
    {Key::End, SDL_SCANCODE_END},              {Key::PageUp, SDL_SCANCODE_PAGEUP},
    {Key::PageDown, SDL_SCANCODE_PAGEDOWN},    {Key::UpArrow, SDL_SCANCODE_UP},
    {Key::DownArrow, SDL_SCANCODE_DOWN},       {Key::LeftArrow, SDL_SCANCODE_LEFT},
    {Key::RightArrow, SDL_SCANCODE_RIGHT},     {Key::LeftShift, SDL_SCANCODE_LSHIFT},
    {Key::RightShift, SDL_SCANCODE_RSHIFT},    {Key::LeftControl, SDL_SCANCODE_LCTRL},
    {Key::RightControl, SDL_SCANCODE_RCTRL},   {Key::LeftAlt, SDL_SCANCODE_LALT},
    {Key::RightAlt, SDL_SCANCODE_RALT},        {Key::Minus, SDL_SCANCODE_MINUS},
    {Key::Equals, SDL_SCANCODE_EQUALS},        {Key::Comma, SDL_SCANCODE_COMMA},
    {Key::Period, SDL_SCANCODE_PERIOD},        {Key::Slash, SDL_SCANCODE_SLASH},
    {Key::Semicolon, SDL_SCANCODE_SEMICOLON},  {Key::Quote, SDL_SCANCODE_APOSTROPHE},
    {Key::LeftBracket, SDL_SCANCODE_LEFTBRACKET}, {Key::RightBracket, SDL_SCANCODE_RIGHTBRACKET},
    {Key::Backslash, SDL_SCANCODE_BACKSLASH},  {Key::BackQuote, SDL_SCANCODE_GRAVE},
    {Key::KeypadEnter, SDL_SCANCODE_KP_ENTER},
};

// Sets a named value, adding the name on first use.
void Put(std::map<std::string, float, std::less<>>& values, std::string_view name, float value) {
  if (auto it = values.find(name); it != values.end())
    it->second = value;
  else
    values.emplace(std::string(name), value);
}

// Values outside the dead zone are not rescaled, so the output jumps at its edge: 0.11 gives 0,
// 0.5 stays 0.5.
float Dead(float v) { return std::fabs(v) < kStickDeadZone ? 0.f : std::clamp(v, -1.f, 1.f); }

// The pointer goes into the pads vector, so it must not be kept across adding or removing a pad. A
// bad index gives null.
Pad* PadAt(int pad) {
  auto& pads = S().pads;
  return pad >= 0 && pad < int(pads.size()) ? &pads[size_t(pad)] : nullptr;
}

// Opposite keys held together cancel to 0.
float KeyAxisRaw(bool negative, bool positive) { return float(positive) - float(negative); }
float RawHorizontalKeys() {
  auto& s = S();
  return KeyAxisRaw(s.held[size_t(Key::A)] || s.held[size_t(Key::LeftArrow)],
                    s.held[size_t(Key::D)] || s.held[size_t(Key::RightArrow)]);
}
float RawVerticalKeys() {
  auto& s = S();
  return KeyAxisRaw(s.held[size_t(Key::S)] || s.held[size_t(Key::DownArrow)],
                    s.held[size_t(Key::W)] || s.held[size_t(Key::UpArrow)]);
}

// Towards the target at kKeyAxisSpeed per second; reversing snaps through 0 first.
float Ramp(float current, float target, float dt) {
  // Turning from 0.6 towards -1 with dt 0.1 restarts at 0, takes a step of 0.3 and returns -0.3.
  if (target != 0.f && current * target < 0.f) current = 0.f;
  const float step = kKeyAxisSpeed * dt;
  if (current < target) return std::min(target, current + step);
  return std::max(target, current - step);
}

enum class AxisId { Horizontal, Vertical, Scroll, Unknown };
AxisId AxisOf(std::string_view name) {
  if (name == "Horizontal") return AxisId::Horizontal;
  if (name == "Vertical") return AxisId::Vertical;
  if (name == "Mouse ScrollWheel") return AxisId::Scroll;
  return AxisId::Unknown;
}

// Picks by size and keeps the sign: 0.2, -0.7 and 0.5 give -0.7. On a tie the earlier value stays.
float Strongest(std::initializer_list<float> values) {
  float best = 0.f;
  for (float v : values)
    if (std::fabs(v) > std::fabs(best)) best = v;
  return std::clamp(best, -1.f, 1.f);
}

// An override wins outright. Otherwise the built-in names combine their devices with the virtual
// value, and other names have the virtual value alone.
float ReadAxis(std::string_view name, bool smoothed) {
  auto& s = S();
  if (auto it = s.overrides.find(name); it != s.overrides.end()) return it->second;
  const AxisId id = AxisOf(name);
  auto virtualValue = [&]() {
    auto it = s.virtualAxes.find(name);
    return it == s.virtualAxes.end() ? 0.f : it->second;
  };
  // Only the first pad in the list drives the named axes; the others are read by index.
  const Pad* pad = s.pads.empty() ? nullptr : &s.pads.front();
  switch (id) {
    case AxisId::Horizontal:
      return Strongest({virtualValue(), smoothed ? s.keyHorizontal : RawHorizontalKeys(),
                        pad ? pad->axes[size_t(GamepadAxis::LeftX)] : 0.f});
    case AxisId::Vertical:
      // SDL's stick Y grows downwards, while W and the up arrow count as +1, hence the minus.
      return Strongest({virtualValue(), smoothed ? s.keyVertical : RawVerticalKeys(),
                        pad ? -pad->axes[size_t(GamepadAxis::LeftY)] : 0.f});
    // Added up and not clamped, as fast scrolling is meaningful: three notches read as 0.3,
    // fifteen as 1.5.
    case AxisId::Scroll: return s.scroll.y * kScrollPerNotch + virtualValue();
    case AxisId::Unknown: break;
  }
  if (auto it = s.virtualAxes.find(name); it != s.virtualAxes.end()) return it->second;
  // insert reports true only for a new name, so a script polling a wrong axis every frame logs it
  // once.
  if (s.unknownAxesLogged.insert(std::string(name)).second)
    Log::Error("Input: no axis named \"", std::string(name), "\"");
  return 0.f;
}

}  // namespace

const char* KeyName(Key key) {
  const size_t i = size_t(key);
  return i < kKeys ? kKeyNames[i] : "None";
}

// Ignores case, so "leftshift" finds LeftShift. The search starts at 1 because None is also the
// answer for an unknown name.
Key KeyFromName(std::string_view name) {
  for (size_t i = 1; i < kKeys; ++i) {
    const std::string_view n = kKeyNames[i];
    if (n.size() == name.size() &&
        std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        }))
      return Key(i);
  }
  return Key::None;
}

bool Input::GetKey(Key key) { return size_t(key) < kKeys && S().held[size_t(key)]; }
bool Input::GetKeyDown(Key key) { return size_t(key) < kKeys && S().down[size_t(key)]; }
bool Input::GetKeyUp(Key key) { return size_t(key) < kKeys && S().up[size_t(key)]; }
bool Input::anyKey() {
  auto& s = S();
  // Slot 0 is Key::None, which is not a real key.
  return std::any_of(s.held.begin() + 1, s.held.end(), [](bool b) { return b; }) ||
         std::any_of(s.mouseHeld.begin(), s.mouseHeld.end(), [](bool b) { return b; });
}
bool Input::anyKeyDown() {
  auto& s = S();
  return std::any_of(s.down.begin() + 1, s.down.end(), [](bool b) { return b; }) ||
         std::any_of(s.mouseDown.begin(), s.mouseDown.end(), [](bool b) { return b; });
}

// Smoothing concerns the keyboard part only; pad and virtual values read the same in both calls.
float Input::GetAxis(std::string_view name) { return ReadAxis(name, true); }
float Input::GetAxisRaw(std::string_view name) { return ReadAxis(name, false); }
void Input::SetVirtualAxis(std::string_view name, float value) {
  // The value stays until it is set again or ResetAll clears it, so a released on-screen stick has
  // to send 0.
  Put(S().virtualAxes, name, std::isfinite(value) ? std::clamp(value, -1.f, 1.f) : 0.f);
}

bool Input::mousePresent() { return S().mousePresent; }
Vec2 Input::mousePosition() { return S().mouse; }
Vec2 Input::mouseScrollDelta() { return S().scroll; }
bool Input::GetMouseButton(MouseButton b) { return size_t(b) < 3 && S().mouseHeld[size_t(b)]; }
bool Input::GetMouseButtonDown(MouseButton b) { return size_t(b) < 3 && S().mouseDown[size_t(b)]; }
bool Input::GetMouseButtonUp(MouseButton b) { return size_t(b) < 3 && S().mouseUp[size_t(b)]; }

int Input::touchCount() { return int(S().fingers.size()); }
Touch Input::GetTouch(int index) {
  auto& f = S().fingers;
  // The list still holds fingers that ended this frame, which is how a game gets to see the Ended
  // phase.
  return index >= 0 && index < int(f.size()) ? f[size_t(index)].touch : Touch{};
}

const std::string& Input::inputString() { return S().text; }
void Input::BeginTextInput() {
  // The count moves even without SDL video, so textInputActive also works in a headless run.
  if (S().textInputRequests++ == 0 && SDL_WasInit(SDL_INIT_VIDEO)) SDL_StartTextInput();
}
void Input::EndTextInput() {
  auto& s = S();
  // A surplus End is ignored; a negative count would make the next Begin miss its start at 0.
  if (s.textInputRequests == 0) return;
  if (--s.textInputRequests == 0 && SDL_WasInit(SDL_INIT_VIDEO)) SDL_StopTextInput();
}
bool Input::textInputActive() { return S().textInputRequests > 0; }

int Input::gamepadCount() { return int(S().pads.size()); }
bool Input::GetGamepadButton(int pad, GamepadButton b) {
  const Pad* p = PadAt(pad);
  return p && size_t(b) < kPadButtons && p->held[size_t(b)];
}
bool Input::GetGamepadButtonDown(int pad, GamepadButton b) {
  const Pad* p = PadAt(pad);
  return p && size_t(b) < kPadButtons && p->down[size_t(b)];
}
bool Input::GetGamepadButtonUp(int pad, GamepadButton b) {
  const Pad* p = PadAt(pad);
  return p && size_t(b) < kPadButtons && p->up[size_t(b)];
}
float Input::GetGamepadAxis(int pad, GamepadAxis axis) {
  const Pad* p = PadAt(pad);
  return p && size_t(axis) < kPadAxes ? p->axes[size_t(axis)] : 0.f;
}
bool Input::Rumble(int pad, float low, float high, float seconds) {
  Pad* p = PadAt(pad);
  // Written as a negation so that NaN is refused too.
  if (!p || !p->handle || !(seconds > 0.f)) return false;
  // Scales 0..1 to SDL's 16-bit range: 0.5 becomes 32767, and a non-finite strength becomes 0.
  auto motor = [](float v) { return Uint16(std::clamp(std::isfinite(v) ? v : 0.f, 0.f, 1.f) * 65535.f); };
  // The ten-second cap also keeps the conversion in range, so an infinite duration becomes 10000
  // ms.
  const Uint32 ms = Uint32(std::min(seconds, 10.f) * 1000.f);
  return SDL_GameControllerRumble(p->handle, motor(low), motor(high), ms) == 0;
}

uint64_t Input::frame() { return S().frame; }

// Releases everything without raising up edges. Connected pads, the mouse position, text input
// requests, queued events, hooks and the frame counter are kept.
void Input::ResetAll() {
  auto& s = S();
  s.held.fill(false), s.down.fill(false), s.up.fill(false);
  s.mouseHeld.fill(false), s.mouseDown.fill(false), s.mouseUp.fill(false);
  s.scroll = Vec2(0.f);
  s.fingers.clear();
  s.text.clear();
  s.virtualAxes.clear();
  s.overrides.clear();
  s.keyHorizontal = s.keyVertical = 0.f;
  for (auto& p : s.pads) {
    p.held.fill(false), p.down.fill(false), p.up.fill(false);
    p.axes.fill(0.f);
  }
}

namespace input_internal {

void BeginFrame() {
  auto& s = S();
  ++s.frame;
  s.down.fill(false), s.up.fill(false);
  s.mouseDown.fill(false), s.mouseUp.fill(false);
  s.scroll = Vec2(0.f);
  s.text.clear();
  for (auto& p : s.pads) p.down.fill(false), p.up.fill(false);
  // Fingers that ended last frame leave here, which frees their small ids for new touches.
  std::erase_if(s.fingers, [](const Finger& f) { return !f.live(); });
  for (auto& f : s.fingers) {
    // Assumed resting until a move arrives; this also ends Began after one frame.
    f.touch.phase = TouchPhase::Stationary;
    f.touch.deltaPosition = Vec2(0.f);
  }
  // Simulated events due now (a handler may queue more for later frames).
  std::vector<Queued> due;
  // Due events are moved out before any runs, because a handler calling Queue or ClearQueue would
  // invalidate this iterator.
  for (auto it = s.queue.begin(); it != s.queue.end();) {
    if (it->frame <= s.frame) {
      due.push_back(std::move(*it));
      it = s.queue.erase(it);
    } else {
      ++it;
    }
  }
  // Runs after the clearing above, so edges raised by simulated events last through this frame.
  for (auto& q : due) q.fn();
}

void FinishFrame(float dt) {
  auto& s = S();
  // The cap limits a frame after a long stall to a ramp of 0.3, and a negative or non-finite dt
  // cannot move the axes wrongly.
  const float step = std::isfinite(dt) ? std::clamp(dt, 0.f, 0.1f) : 0.f;
  s.keyHorizontal = Ramp(s.keyHorizontal, RawHorizontalKeys(), step);
  s.keyVertical = Ramp(s.keyVertical, RawVerticalKeys(), step);
  // Last, so hooks see the finished key axes of this frame.
  RunAfterInputHooks();
}

void SetKey(Key key, bool down) {
  const size_t i = size_t(key);
  if (i == 0 || i >= kKeys) return;
  auto& s = S();
  // Edges come from a change of state, so key repeat raises none. A press and release within one
  // frame leaves down and up both set with held false.
  if (down && !s.held[i]) s.down[i] = true;
  if (!down && s.held[i]) s.up[i] = true;
  s.held[i] = down;
}

Key KeyFromScancode(SDL_Scancode code) {
  // Works by offset, which needs the letters to be consecutive in both enums: SDL_SCANCODE_C is 2
  // past A and gives Key::C. The digit and F-key runs rely on the same.
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) return Key(int(Key::A) + (code - SDL_SCANCODE_A));
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) return Key(int(Key::Alpha1) + (code - SDL_SCANCODE_1));
  // SDL places 0 after 9, while the digit run here starts at 1, so 0 needs its own case.
  if (code == SDL_SCANCODE_0) return Key::Alpha0;
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12) return Key(int(Key::F1) + (code - SDL_SCANCODE_F1));
  for (const auto& p : kScanPairs)
    if (p.code == code) return p.key;
  return Key::None;
}

// The reverse of KeyFromScancode, so a key added to one must be added to the other. Key::None ends
// up as SDL_SCANCODE_UNKNOWN.
SDL_Scancode ScancodeFromKey(Key key) {
  const int k = int(key);
  if (k >= int(Key::A) && k <= int(Key::Z)) return SDL_Scancode(SDL_SCANCODE_A + (k - int(Key::A)));
  if (key == Key::Alpha0) return SDL_SCANCODE_0;
  if (k >= int(Key::Alpha1) && k <= int(Key::Alpha9)) return SDL_Scancode(SDL_SCANCODE_1 + (k - int(Key::Alpha1)));
  if (k >= int(Key::F1) && k <= int(Key::F12)) return SDL_Scancode(SDL_SCANCODE_F1 + (k - int(Key::F1)));
  for (const auto& p : kScanPairs)
    if (p.key == key) return p.code;
  return SDL_SCANCODE_UNKNOWN;
}

void SetMousePresent(bool present) { S().mousePresent = present; }
void SetMousePosition(Vec2 pixels) {
  // A position event is proof enough of a mouse, even if SetMousePresent was not called.
  S().mousePresent = true;
  S().mouse = pixels;
}
void SetMouseButton(MouseButton button, bool down) {
  const size_t i = size_t(button);
  if (i >= 3) return;
  auto& s = S();
  s.mousePresent = true;
  if (down && !s.mouseHeld[i]) s.mouseDown[i] = true;
  if (!down && s.mouseHeld[i]) s.mouseUp[i] = true;
  s.mouseHeld[i] = down;
}
void AddScroll(Vec2 notches) {
  // Several wheel events in one frame add up; one non-finite value would spoil the sum, so it is
  // dropped.
  if (std::isfinite(notches.x) && std::isfinite(notches.y)) S().scroll += notches;
}

// Skips ended fingers, since the platform may reuse an id while the old touch is still listed for
// this frame.
static Finger* LiveFinger(int64_t id) {
  for (auto& f : S().fingers)
    if (f.platformId == id && f.live()) return &f;
  return nullptr;
}

void FingerDown(int64_t id, Vec2 pixels) {
  if (Finger* f = LiveFinger(id)) {
    f->touch.position = pixels;  // a repeated down: keep the one touch
    return;
  }
  auto& fingers = S().fingers;
  // The smallest finger id not in use, so ids stay small and stable like a phone's.
  int fingerId = 0;
  // Ended fingers still listed count as in use. With ids 0 and 2 taken, the new finger gets 1.
  while (std::any_of(fingers.begin(), fingers.end(), [&](const Finger& f) { return f.touch.fingerId == fingerId; }))
    ++fingerId;
  Finger f;
  f.platformId = id;
  f.touch.fingerId = fingerId;
  f.touch.position = pixels;
  f.touch.phase = TouchPhase::Began;
  fingers.push_back(f);
}

void FingerMove(int64_t id, Vec2 pixels) {
  Finger* f = LiveFinger(id);
  if (!f) return;
  // Must come before the position is overwritten. Moves within a frame add up: from 10 to 14 to 17
  // gives a delta of 7.
  f->touch.deltaPosition += pixels - f->touch.position;
  f->touch.position = pixels;
  // Began is kept when a finger lands and moves in the same frame, or the game would miss the
  // start of the touch.
  if (f->touch.phase != TouchPhase::Began) f->touch.phase = TouchPhase::Moved;
}

void FingerUp(int64_t id, Vec2 pixels, bool canceled) {
  Finger* f = LiveFinger(id);
  if (!f) return;
  // Without a usable position the finger ends where it was last seen.
  if (std::isfinite(pixels.x) && std::isfinite(pixels.y)) {
    f->touch.deltaPosition += pixels - f->touch.position;
    f->touch.position = pixels;
  }
  f->touch.phase = canceled ? TouchPhase::Canceled : TouchPhase::Ended;
}

void AddText(std::string_view utf8) { S().text.append(utf8); }

// The list takes over the handle and closes it on removal. The returned index holds only until an
// earlier pad is removed.
int AddPad(SDL_GameController* handle, int instanceId) {
  Pad p;
  p.handle = handle;
  p.instanceId = instanceId;
  S().pads.push_back(p);
  return int(S().pads.size()) - 1;
}
int PadIndexByInstance(int instanceId) {
  auto& pads = S().pads;
  for (size_t i = 0; i < pads.size(); ++i)
    if (pads[i].instanceId == instanceId) return int(i);
  return -1;
}
// Pads after the removed one move down an index, so events should look theirs up by instance id
// each time.
void RemovePadByInstance(int instanceId) {
  auto& pads = S().pads;
  std::erase_if(pads, [&](const Pad& p) {
    if (p.instanceId != instanceId) return false;
    if (p.handle) SDL_GameControllerClose(p.handle);
    return true;
  });
}
void RemoveAllPads() {
  for (auto& p : S().pads)
    if (p.handle) SDL_GameControllerClose(p.handle);
  S().pads.clear();
}
void SetPadButton(int pad, GamepadButton button, bool down) {
  Pad* p = PadAt(pad);
  const size_t i = size_t(button);
  if (!p || i >= kPadButtons) return;
  if (down && !p->held[i]) p->down[i] = true;
  if (!down && p->held[i]) p->up[i] = true;
  p->held[i] = down;
}
void SetPadAxis(int pad, GamepadAxis axis, float value) {
  Pad* p = PadAt(pad);
  const size_t i = size_t(axis);
  if (!p || i >= kPadAxes || !std::isfinite(value)) return;
  const bool trigger = axis == GamepadAxis::LeftTrigger || axis == GamepadAxis::RightTrigger;
  // Triggers run from 0 to 1 with no dead zone; stick axes keep their sign and pass through Dead.
  p->axes[i] = trigger ? std::clamp(value, 0.f, 1.f) : Dead(value);
}

void SetAxisOverride(std::string_view name, float value) {
  auto& o = S().overrides;
  // NaN is the signal to drop the override and let real input through again.
  if (std::isnan(value)) {
    if (auto it = o.find(name); it != o.end()) o.erase(it);
    return;
  }
  Put(o, name, std::clamp(value, -1.f, 1.f));
}

void Queue(int framesAhead, std::function<void()> fn) {
  // At least one frame ahead: a call in frame 10 with 0 runs in frame 11, so a handler that
  // requeues itself cannot loop within one frame.
  S().queue.push_back({S().frame + uint64_t(std::max(framesAhead, 1)), std::move(fn)});
}
void ClearQueue() { S().queue.clear(); }

int AddAfterInputHook(std::function<void()> fn) {
  // Ids start at 1 and are not reused on removal; the ordered map runs hooks in the order they
  // were added.
  const int id = S().nextHook++;
  S().hooks[id] = std::move(fn);
  return id;
}
void RemoveAfterInputHook(int id) { S().hooks.erase(id); }
void RunAfterInputHooks() {
  const auto hooks = S().hooks;  // a hook may add or remove hooks
  // Because the copy is run, a hook removed by an earlier one still runs this time, and an added
  // one waits for the next.
  for (auto& [id, fn] : hooks) fn();
}

}  // namespace input_internal
}  // namespace velmora
