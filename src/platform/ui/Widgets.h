#pragma once
// Interactive widgets: Button (click, press and release listeners; a disabled tint when not
// interactable), Slider (min..max, default 0..1, change callback), InputField (text entry
// through the platform's text input, change and end-edit callbacks, character limit).
#include <string>

#include "platform/object/Behaviour.h"
#include "platform/object/Event.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace velmora {

/// Marks an object whose selectables Tab treats as one group (arrows move inside it).
class SelectionGroup : public Behaviour {};

class Selectable : public Behaviour {
 public:
  /// Tinted by state; defaults to a graphic on the same object.
  Ref<Graphic> targetGraphic;
  Vec4 normalColor{1.f}, highlightedColor{0.96f, 0.96f, 0.96f, 1.f}, pressedColor{0.78f, 0.78f, 0.78f, 1.f},
      selectedColor{0.96f, 0.96f, 0.96f, 1.f}, disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

  /// False: pointers only; keys and pads never select it (a driving HUD, whose buttons must
  /// not take Space, the arrows or the pad's A away from the car).
  bool focusable = true;

  bool interactable() const { return interactable_; }
  void SetInteractable(bool on);
  /// Interactable, active and enabled.
  bool IsInteractable() const;
  bool isPressed() const { return pressCount_ > 0; }
  bool isHovered() const { return hovered_; }

  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

  // Event hooks (the EventSystem calls these).
  virtual void OnPointerDown(const PointerEvent&) { ++pressCount_; RefreshTint(); }
  virtual void OnPointerUp(const PointerEvent&) { pressCount_ = std::max(0, pressCount_ - 1); RefreshTint(); }
  virtual void OnPointerClick(const PointerEvent&) {}
  virtual void OnDrag(const PointerEvent&) {}
  virtual void OnPointerEnter() { hovered_ = true; RefreshTint(); }
  virtual void OnPointerExit() { hovered_ = false; RefreshTint(); }
  virtual void OnSelect() { RefreshTint(); }
  virtual void OnDeselect() { RefreshTint(); }
  virtual void OnSubmit() {}
  /// An arrow or the d-pad while selected (y up); true when the widget used it (a slider
  /// steps left and right), false to move the selection instead.
  virtual bool OnMove(Vec2) { return false; }
  /// Selected with keys or a pad (a field starts editing, so typing goes into it).
  virtual void OnNavigatedTo() {}
  /// Every frame while selected.
  virtual void OnUpdateSelected() {}
  /// Keeps arrows, Space and Return to itself while true (a field being edited); Tab still
  /// moves on.
  virtual bool capturesKeyboard() const { return false; }
  /// Keeps a dragging pointer (a scroll view around it does not take it over).
  virtual bool handlesDrag() const { return false; }

  void RefreshTint();

 protected:
  bool interactable_ = true;
  int pressCount_ = 0;
  bool hovered_ = false;
};

class Button : public Selectable {
 public:
  Event<> onClick;
  /// A pointer went down on the button (pedals hold from down to up).
  Event<> onPointerDown;
  /// That pointer went up (anywhere), or the button was disabled while held.
  Event<> onPointerUp;

  void OnPointerDown(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;
  void OnPointerClick(const PointerEvent& e) override;
  void OnSubmit() override;
};

class Slider : public Selectable {
 public:
  float minValue = 0.f, maxValue = 1.f;
  bool wholeNumbers = false;
  /// Stretched from the left edge to the value.
  Ref<RectTransform> fillRect;
  /// Placed at the value.
  Ref<RectTransform> handleRect;
  Event<float> onValueChanged;

  float value() const { return value_; }
  float normalizedValue() const;
  void SetValue(float v);
  void SetValueWithoutNotify(float v);

  void Start() override;
  void OnPointerDown(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;
  bool OnMove(Vec2 dir) override;
  bool handlesDrag() const override { return true; }

 private:
  void FromPointer(Vec2 pixel);
  float Clean(float v) const;
  void UpdateVisuals();
  float value_ = 0.f;
};

class InputField : public Selectable {
 public:
  Ref<Text> textComponent;
  /// Shown while the text is empty.
  Ref<Graphic> placeholder;
  /// Code points at most (0: no limit).
  int characterLimit = 0;
  Event<const std::string&> onValueChanged;
  Event<const std::string&> onEndEdit;

  const std::string& text() const { return text_; }
  void SetText(const std::string& t);
  void SetTextWithoutNotify(const std::string& t);
  bool isFocused() const { return focused_; }
  void ActivateInputField();
  void DeactivateInputField();

  void Start() override;
  void OnDisable() override;
  void Update() override;
  void OnPointerClick(const PointerEvent& e) override;
  void OnSubmit() override;
  void OnDeselect() override;
  void OnNavigatedTo() override { ActivateInputField(); }
  void OnUpdateSelected() override;
  bool capturesKeyboard() const override { return focused_; }

 private:
  std::string Limit(const std::string& t) const;
  void Show();
  std::string text_;
  bool focused_ = false;
  Ref<Image> caret_;
  float caretClock_ = 0.f;
};

}  // namespace velmora
