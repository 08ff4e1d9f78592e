#pragma once
// --demo ui: every widget on one screen, laid out to fit 4:3 to 21:9. Mouse, touch, keyboard
// (Tab between panels, arrows inside one, Return) or a gamepad (shoulder buttons, d-pad, A).
// The slider sets the volume of a looping tone; the text field echoes.
#include "platform/object/Behaviour.h"
#include "platform/scene/SceneManager.h"

#include "platform/audio/AudioSource.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"

namespace velmora::demos {

void BuildUiDemo(SceneBuild& build);

/// Animates the fills and the arrow; keeps the labels current.
class UiDemo : public Behaviour {
 public:
  Ref<Text> status;
  Ref<Text> volumeLabel;
  Ref<Text> echo;
  Ref<Text> pedalLabel;
  Ref<Image> radial;
  Ref<Image> bar;
  Ref<RectTransform> arrow;
  Ref<Slider> volume;
  Ref<InputField> field;
  Ref<AudioSource> tone;
  int clicks = 0;
  void Update() override;

 private:
  float clock_ = 0.f;
};

}  // namespace velmora::demos
