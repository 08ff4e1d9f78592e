/*
 * Gives selectable widgets their tint, their events, the slider's value and the text field's
 * editing. Pointer, selection and key hooks change a small state (press count, hover, focus), and
 * RefreshTint turns that state into one colour. Slider input goes through SetValue and typing
 * through SetText, which both clean the new value, drop it if nothing changed, redraw and then
 * notify. Overrides of the press, disable, deselect and update hooks also call the Selectable
 * version, which keeps the shared state and tint right.
 */
#include "platform/ui/Widgets.h"

#include <cmath>

#include "platform/input/Input.h"
#include "platform/object/Log.h"
#include "platform/time/Time.h"

namespace velmora {

// --- Selectable

void Selectable::Awake() {
  if (!targetGraphic) targetGraphic = GetBehaviour<Graphic>();
  RefreshTint();
}

void Selectable::SetInteractable(bool on) {
  if (interactable_ == on) return;
  interactable_ = on;
  // The flag is already cleared here, so anything the release calls back into finds the widget not
  // interactable.
  if (!on) EventSystem::Release(this);
  RefreshTint();
}

bool Selectable::IsInteractable() const { return interactable_ && isActiveAndEnabled(); }

void Selectable::OnDisable() {
  // A held pedal must not stay pressed when its button goes away.
  EventSystem::Release(this);
  hovered_ = false;
  RefreshTint();
}

void Selectable::OnDestroy() { EventSystem::Release(this); }

// Selection is read from the EventSystem rather than stored here, so refreshing each frame also
// picks up a changed selection or an edited colour.
void Selectable::Update() { RefreshTint(); }

// The first matching state wins: disabled, pressed, hovered, selected, normal. A selected widget
// under the pointer therefore shows highlightedColor.
void Selectable::RefreshTint() {
  if (!targetGraphic) return;
  Vec4 c = normalColor;
  if (!interactable_) c = disabledColor;
  else if (pressCount_ > 0) c = pressedColor;
  else if (hovered_) c = highlightedColor;
  else if (EventSystem::selected() == this) c = selectedColor;
  targetGraphic->SetTint(c);
}

// --- Button

void Button::OnPointerDown(const PointerEvent& e) {
  // The base counts the press first, so isPressed() is already true when listeners run.
  Selectable::OnPointerDown(e);
  onPointerDown.Invoke();
}
void Button::OnPointerUp(const PointerEvent& e) {
  // No interactable check here, unlike the click: a release delivered after disabling must still
  // reach listeners that hold something down.
  Selectable::OnPointerUp(e);
  onPointerUp.Invoke();
}
void Button::OnPointerClick(const PointerEvent&) {
  if (IsInteractable()) onClick.Invoke();
}
void Button::OnSubmit() {
  if (IsInteractable()) onClick.Invoke();
}

// --- Slider

float Slider::Clean(float v) const {
  // Has to come before the clamp, because NaN fails every comparison and std::clamp would hand it
  // back unchanged.
  if (!std::isfinite(v)) v = minValue;
  // The ends may be reversed (minValue above maxValue), while std::clamp needs them in order.
  const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = std::clamp(v, lo, hi);
  return wholeNumbers ? std::round(v) : v;
}

float Slider::normalizedValue() const {
  // Equal ends would divide by zero. A reversed range works too: from 10 to 0, a value of 2.5
  // gives -7.5 / -10 = 0.75.
  return maxValue == minValue ? 0.f : std::clamp((value_ - minValue) / (maxValue - minValue), 0.f, 1.f);
}

void Slider::SetValue(float v) {
  v = Clean(v);
  // Compared after cleaning, so asking for 5 on a 0..1 slider that stands at 1 notifies nobody. It
  // also ends the loop when a listener sets the same value back.
  if (v == value_) return;
  value_ = v;
  UpdateVisuals();
  onValueChanged.Invoke(value_);
}

void Slider::SetValueWithoutNotify(float v) {
  value_ = Clean(v);
  UpdateVisuals();
}

void Slider::Start() {
  // The range fields are public and may have changed since the value was set, so it is cleaned
  // again, without notifying.
  value_ = Clean(value_);
  UpdateVisuals();
}

void Slider::UpdateVisuals() {
  const float t = normalizedValue();
  if (fillRect) {
    fillRect->anchorMin = Vec2(0.f, fillRect->anchorMin.y);
    // Only the right anchor follows the value: at 0.25 the fill spans the left quarter of its
    // parent.
    fillRect->anchorMax = Vec2(t, fillRect->anchorMax.y);
  }
  if (handleRect) {
    handleRect->anchorMin.x = handleRect->anchorMax.x = t;
    handleRect->anchoredPosition.x = 0.f;
  }
}

void Slider::FromPointer(Vec2 pixel) {
  auto* rt = GetBehaviour<RectTransform>();
  // A rect without width would make the division below meaningless, so the value stays as it is.
  if (!rt || rt->rect().size.x <= 0.f) return;
  const Vec2 local = rt->ScreenToLocal(pixel);
  const float t = std::clamp((local.x - rt->rect().min.x) / rt->rect().size.x, 0.f, 1.f);
  // A quarter of the way along a 20..120 slider gives 20 + 100 * 0.25 = 45.
  SetValue(minValue + (maxValue - minValue) * t);
}

void Slider::OnPointerDown(const PointerEvent& e) {
  Selectable::OnPointerDown(e);
  FromPointer(e.position);
}
void Slider::OnDrag(const PointerEvent& e) { FromPointer(e.position); }

bool Slider::OnMove(Vec2 dir) {
  if (dir.x == 0.f) return false;
  const float step = wholeNumbers ? 1.f : (maxValue - minValue) * 0.1f;
  SetValue(value_ + (dir.x > 0.f ? step : -step));
  // True even when the value is already at its end, so pushing on does not move the selection off
  // the slider.
  return true;
}

// --- InputField

std::string InputField::Limit(const std::string& t) const {
  // Printable text only: control characters never enter the field.
  std::string out;
  int count = 0;
  for (char32_t cp : DecodeUtf8(t)) {
    if (cp < 0x20 || cp == 0x7F) continue;
    // The limit counts code points kept, not bytes, and skipped control characters use none of it:
    // with a limit of 3, a, tab, b, c, d becomes abc.
    if (characterLimit > 0 && count >= characterLimit) break;
    // Back to UTF-8.
    if (cp < 0x80) out += char(cp);
    else if (cp < 0x800) out += char(0xC0 | (cp >> 6)), out += char(0x80 | (cp & 0x3F));
    else if (cp < 0x10000) out += char(0xE0 | (cp >> 12)), out += char(0x80 | ((cp >> 6) & 0x3F)), out += char(0x80 | (cp & 0x3F));
    else out += char(0xF0 | (cp >> 18)), out += char(0x80 | ((cp >> 12) & 0x3F)), out += char(0x80 | ((cp >> 6) & 0x3F)), out += char(0x80 | (cp & 0x3F));
    ++count;
  }
  return out;
}

void InputField::SetText(const std::string& t) {
  const std::string v = Limit(t);
  // Typing into a full field yields the same limited text and ends here, so listeners hear only
  // real changes.
  if (v == text_) return;
  text_ = v;
  Show();
  onValueChanged.Invoke(text_);
}

void InputField::SetTextWithoutNotify(const std::string& t) {
  text_ = Limit(t);
  Show();
}

void InputField::Show() {
  if (textComponent) {
    textComponent->supportRichText = false;  // typed '<' stays text
    textComponent->text = text_;
  }
  if (placeholder) placeholder->SetEnabled(text_.empty());
}

void InputField::Start() {
  text_ = Limit(text_);
  Show();
  if (textComponent && !caret_) {
    SceneObject* o = textComponent->sceneObject()->CreateChild("Caret");
    auto* rt = o->AddBehaviour<RectTransform>();
    // Anchored to the lower left corner of the text's rect, which Update relies on. The size is a
    // placeholder that Update replaces when the caret shows.
    rt->SetAnchor(Vec2(0.f), Vec2(0.f), Vec2(3.f, 10.f), Vec2(0.f));
    caret_ = o->AddBehaviour<Image>();
    caret_->raycastTarget = false;
    caret_->color = textComponent->color;
    caret_->SetEnabled(false);
  }
}

void InputField::ActivateInputField() {
  if (focused_ || !IsInteractable()) return;
  // Set before selecting, so a hook that activates the field again returns at once and
  // BeginTextInput is not called twice.
  focused_ = true;
  caretClock_ = 0.f;
  Input::BeginTextInput();
  if (EventSystem::selected() != this) EventSystem::SetSelected(this);
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  // Cleared before onEndEdit runs: a listener that disables or deselects the field comes back here
  // and returns, so each edit ends once.
  focused_ = false;
  Input::EndTextInput();
  if (caret_) caret_->SetEnabled(false);
  onEndEdit.Invoke(text_);
}

void InputField::OnDisable() {
  // An edit cut short by disabling still has to end its text input and report its text.
  DeactivateInputField();
  Selectable::OnDisable();
}

void InputField::OnPointerClick(const PointerEvent&) { ActivateInputField(); }
void InputField::OnSubmit() { ActivateInputField(); }
void InputField::OnDeselect() {
  DeactivateInputField();
  Selectable::OnDeselect();
}

void InputField::OnUpdateSelected() {
  if (!focused_) return;
  std::string t = text_;
  // Removes the bytes of the whole last code point, since dropping a single byte could leave
  // broken UTF-8. Working on a copy means a backspace and typed text in one frame notify once.
  if (Input::GetKeyDown(Key::Backspace) && !t.empty()) t.resize(t.size() - LastCodepointBytes(t));
  t += Input::inputString();
  SetText(t);
  // Ends the edit; the field stays selected, so keys and pads go on from here.
  if (Input::GetKeyDown(Key::Return) || Input::GetKeyDown(Key::KeypadEnter) || Input::GetKeyDown(Key::Escape))
    DeactivateInputField();
}

void InputField::Update() {
  Selectable::Update();
  if (!caret_ || !textComponent) return;
  caretClock_ += Time::unscaledDeltaTime();
  // Visible for the first 0.55 of each second: shown at 1.3, hidden at 1.7. The clock restarts on
  // activation, so the caret appears at once, and unscaled time keeps it blinking in a paused
  // game.
  const bool show = focused_ && std::fmod(caretClock_, 1.f) < 0.55f;
  caret_->SetEnabled(show);
  if (show) {
    auto* rt = caret_->rectTransform();
    auto* trt = textComponent->rectTransform();
    if (!rt || !trt) return;
    Vec2 p = textComponent->caretPosition();
    if (textComponent->text.empty()) {
      // An empty text: the caret stands where the first line would start.
      const int col = int(textComponent->alignment) % 3;
      p.x = col == 0 ? trt->rect().min.x : col == 1 ? trt->rect().center().x : trt->rect().max().x;
    }
    rt->anchorMin = rt->anchorMax = Vec2(0.f);
    // Turns a point in the text's local space into an offset from its lower left corner: with the
    // rect's min at (-100, -20), a caret at (-100, -10) lands at (2, 10).
    rt->anchoredPosition = p - trt->rect().min + Vec2(2.f, 0.f);
    rt->sizeDelta = Vec2(std::max(2.f, float(textComponent->fontSize) * 0.08f), textComponent->caretHeight() * 0.9f);
    caret_->color = textComponent->color;
  }
}

}  // namespace velmora
