#pragma once
// --demo ui: every widget on one screen. Mouse, touch and keyboard (Tab, Return, arrows) or a
// gamepad (d-pad, A). The slider sets the volume of a looping tone; the text field echoes.
#include "platform/object/Behaviour.h"
#include "platform/scene/SceneManager.h"

namespace velmora {
class Text;
class Image;
class RectTransform;
class Slider;
class InputField;
class AudioSource;
}  // namespace velmora

namespace velmora::demos {

void BuildUiDemo(SceneBuild& build);

/// Animates the fills and the arrow; keeps the labels current.
class UiDemo : public Behaviour {
 public:
  Text* status = nullptr;
  Text* volumeLabel = nullptr;
  Text* echo = nullptr;
  Text* pedalLabel = nullptr;
  Image* radial = nullptr;
  Image* bar = nullptr;
  RectTransform* arrow = nullptr;
  Slider* volume = nullptr;
  InputField* field = nullptr;
  AudioSource* tone = nullptr;
  int clicks = 0;
  void Update() override;

 private:
  float clock_ = 0.f;
};

}  // namespace velmora::demos
