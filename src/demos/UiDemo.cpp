#include "demos/UiDemo.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/object/Math.h"
#include "platform/time/Time.h"
#include "platform/ui/UiBuilder.h"

namespace velmora::demos {
namespace {

AudioClipPtr MakeTone() {
  // A soft A4 with a little fifth, one second long so it loops seamlessly.
  const int rate = 48000;
  std::vector<float> s(static_cast<size_t>(rate));
  for (int i = 0; i < rate; ++i) {
    const float t = float(i) / float(rate);
    s[size_t(i)] = 0.25f * std::sin(2.f * math::kPi * 440.f * t) + 0.08f * std::sin(2.f * math::kPi * 660.f * t);
  }
  return AudioClip::FromSamples("UiDemoTone", std::move(s), 1, rate);
}

std::string Percent(float v) { return std::to_string(int(std::lround(v * 100.f))) + " %"; }

}  // namespace

void UiDemo::Update() {
  clock_ += Time::deltaTime();
  if (radial) radial->SetFillAmount(std::fmod(clock_ * 0.25f, 1.f));
  if (bar) bar->SetFillAmount(0.5f + 0.5f * std::sin(clock_));
  if (arrow) arrow->rotation = std::fmod(clock_ * 45.f, 360.f);
  if (volume && volumeLabel) volumeLabel->text = "Tone volume " + Percent(volume->value());
  if (tone && volume) tone->volume = volume->value();
}

void BuildUiDemo(SceneBuild& build) {
  using ui::Place;
  SceneObject* root = build.scene().CreateObject("UiDemo");
  auto* demo = root->AddBehaviour<UiDemo>();
  demo->tone = root->AddBehaviour<AudioSource>();
  demo->tone->clip = MakeTone();
  demo->tone->loop = true;
  demo->tone->playOnAwake = true;
  demo->tone->volume = 0.3f;

  Canvas* canvas = ui::CreateCanvas("Canvas");
  SceneObject* c = canvas->sceneObject();
  Image* bg = ui::CreateImage(c, "Background", {}, nullptr, Vec4(0.11f, 0.13f, 0.18f, 1.f));
  bg->rectTransform()->Stretch();
  bg->raycastTarget = false;

  ui::CreateText(c, "Title", {Vec2(0.5f, 1.f), Vec2(0.f, -70.f), Vec2(1400.f, 100.f)},
                 "<b>Velmora</b> widgets <color=#FFD24A>\u2605 \u2605 \u2605</color> <size=40>rich text</size>", 64);

  // Left column: buttons.
  Image* left = ui::CreateImage(c, "Buttons", {Vec2(0.f, 0.5f), Vec2(330.f, -20.f), Vec2(560.f, 760.f)},
                                Sprites::Get("Panel"), Vec4(0.18f, 0.21f, 0.28f, 1.f));
  SceneObject* l = left->sceneObject();
  Button* click = ui::CreateButton(l, "ClickButton", {Vec2(0.5f, 1.f), Vec2(0.f, -90.f), Vec2(440.f, 110.f)}, "Click me");
  demo->status = ui::CreateText(l, "Status", {Vec2(0.5f, 1.f), Vec2(0.f, -190.f), Vec2(480.f, 60.f)}, "Clicks: 0", 34);
  click->onClick.Add(demo, [demo] {
    ++demo->clicks;
    if (demo->status) demo->status->text = "Clicks: " + std::to_string(demo->clicks);
  });
  Button* off = ui::CreateButton(l, "DisabledButton", {Vec2(0.5f, 1.f), Vec2(0.f, -300.f), Vec2(440.f, 110.f)},
                                 "Disabled", Vec4(0.8f, 0.3f, 0.3f, 1.f));
  off->SetInteractable(false);
  Button* pedal = ui::CreateButton(l, "Pedal", {Vec2(0.5f, 1.f), Vec2(0.f, -440.f), Vec2(440.f, 130.f)}, "Hold me",
                                   Vec4(0.25f, 0.7f, 0.4f, 1.f));
  demo->pedalLabel = ui::CreateText(l, "PedalState", {Vec2(0.5f, 1.f), Vec2(0.f, -550.f), Vec2(480.f, 60.f)}, "Pedal: up", 34);
  pedal->onPointerDown.Add(demo, [demo] {
    if (demo->pedalLabel) demo->pedalLabel->text = "Pedal: <color=#7CFC9A>down</color>";
  });
  pedal->onPointerUp.Add(demo, [demo] {
    if (demo->pedalLabel) demo->pedalLabel->text = "Pedal: up";
  });
  Text* help = ui::CreateText(l, "Help", {Vec2(0.5f, 0.f), Vec2(0.f, 90.f), Vec2(500.f, 140.f)},
                              "Tab moves, Return presses, arrows slide.", 30);
  help->color = Vec4(0.75f, 0.78f, 0.85f, 1.f);

  // Under the buttons: a strip of levels that scrolls sideways; the picked one turns gold.
  ScrollRect* levels = ui::CreateScrollView(c, "Levels", {Vec2(0.f), Vec2(330.f, 70.f), Vec2(560.f, 110.f)},
                                            Vec2(15.f * 210.f + 10.f, 98.f));
  levels->vertical = false;
  auto levelButtons = std::make_shared<std::vector<Ref<Button>>>();
  const Vec4 levelColor(0.2f, 0.45f, 0.9f, 1.f), pickedColor(0.95f, 0.7f, 0.15f, 1.f);
  for (int i = 0; i < 15; ++i) {
    const std::string name = "Level " + std::to_string(i + 1);
    Button* b = ui::CreateButton(levels->content->sceneObject(), name,
                                 {Vec2(0.f, 0.5f), Vec2(110.f + 210.f * float(i), 0.f), Vec2(200.f, 80.f)}, name, levelColor);
    levelButtons->push_back(b);
    b->onClick += [levelButtons, b, levelColor, pickedColor] {
      for (const Ref<Button>& other : *levelButtons)
        if (other && other->targetGraphic) other->targetGraphic->color = other == b ? pickedColor : levelColor;
    };
  }

  // Middle column: slider and field.
  Image* mid = ui::CreateImage(c, "Controls", {Vec2(0.5f), Vec2(0.f, -20.f), Vec2(680.f, 760.f)}, Sprites::Get("Panel"),
                               Vec4(0.18f, 0.21f, 0.28f, 1.f));
  SceneObject* m = mid->sceneObject();
  demo->volumeLabel = ui::CreateText(m, "VolumeLabel", {Vec2(0.5f, 1.f), Vec2(0.f, -70.f), Vec2(600.f, 60.f)}, "Tone volume", 36);
  demo->volume = ui::CreateSlider(m, "Volume", {Vec2(0.5f, 1.f), Vec2(0.f, -150.f), Vec2(560.f, 60.f)}, 0.3f);
  demo->field = ui::CreateInputField(m, "NameField", {Vec2(0.5f, 1.f), Vec2(0.f, -280.f), Vec2(560.f, 90.f)}, "Your name...");
  demo->field->characterLimit = 20;
  demo->echo = ui::CreateText(m, "Echo", {Vec2(0.5f, 1.f), Vec2(0.f, -370.f), Vec2(600.f, 60.f)}, "Hello!", 34);
  demo->echo->supportRichText = false;  // a typed '<' stays text
  demo->field->onValueChanged.Add(demo, [demo](const std::string& s) {
    if (demo->echo) demo->echo->text = s.empty() ? "Hello!" : "Hello, " + s + "!";
  });
  Text* fit = ui::CreateText(m, "BestFit", {Vec2(0.5f, 0.f), Vec2(0.f, 150.f), Vec2(560.f, 180.f)},
                             "Best fit shrinks this long paragraph until every word of it fits inside its box.", 60,
                             Text::Anchor::MiddleCenter, Vec4(0.95f, 0.9f, 0.7f, 1.f));
  fit->bestFit = true;
  fit->bestFitMinSize = 12;
  fit->bestFitMaxSize = 60;

  // Right column: images, fills, sprites.
  Image* right = ui::CreateImage(c, "Images", {Vec2(1.f, 0.5f), Vec2(-330.f, -20.f), Vec2(560.f, 760.f)},
                                 Sprites::Get("Panel"), Vec4(0.18f, 0.21f, 0.28f, 1.f));
  SceneObject* r = right->sceneObject();
  Image* ring = ui::CreateImage(r, "RadialBack", {Vec2(0.5f, 1.f), Vec2(-120.f, -130.f), Vec2(180.f)}, Sprites::Get("Circle"),
                                Vec4(0.3f, 0.33f, 0.4f, 1.f));
  ring->raycastTarget = false;
  demo->radial = ui::CreateImage(r, "Radial", {Vec2(0.5f, 1.f), Vec2(-120.f, -130.f), Vec2(180.f)}, Sprites::Get("Circle"),
                                 Vec4(1.f, 0.6f, 0.2f, 1.f));
  demo->radial->type = Image::Type::Filled;
  demo->radial->fillMethod = Image::FillMethod::Radial360;
  demo->radial->fillOrigin = Image::RadialTop;
  Image* coin = ui::CreateImage(r, "Coin", {Vec2(0.5f, 1.f), Vec2(120.f, -130.f), Vec2(10.f)}, Sprites::Get("Coin"));
  coin->SetNativeSize();
  Image* barBack = ui::CreateImage(r, "BarBack", {Vec2(0.5f, 1.f), Vec2(0.f, -290.f), Vec2(460.f, 40.f)}, nullptr,
                                   Vec4(0.3f, 0.33f, 0.4f, 1.f));
  barBack->raycastTarget = false;
  demo->bar = ui::CreateImage(r, "Bar", {Vec2(0.5f, 1.f), Vec2(0.f, -290.f), Vec2(460.f, 40.f)}, nullptr,
                              Vec4(0.35f, 0.75f, 1.f, 1.f));
  demo->bar->type = Image::Type::Filled;
  demo->bar->fillMethod = Image::FillMethod::Horizontal;
  demo->arrow = ui::CreateImage(r, "Arrow", {Vec2(0.5f, 1.f), Vec2(-150.f, -420.f), Vec2(120.f)}, Sprites::Get("Arrow"),
                                Vec4(0.9f, 0.9f, 1.f, 1.f))->rectTransform();
  auto* raw = ui::CreateRect(r, "Checker", {Vec2(0.5f, 1.f), Vec2(80.f, -420.f), Vec2(200.f, 120.f)})->sceneObject()->AddBehaviour<RawImage>();
  raw->texture = Texture::Checker(64, 8, 0xE8E8E8FFu, 0x5060A0FFu);
  const char* icons[] = {"Star", "Heart", "Play", "Pause", "Close", "Check", "Gear", "Lock"};
  for (int i = 0; i < 8; ++i) {
    const float x = -195.f + float(i % 4) * 130.f, y = -560.f - float(i / 4) * 120.f;
    Image* icon = ui::CreateImage(r, icons[i], {Vec2(0.5f, 1.f), Vec2(x, y), Vec2(90.f)}, Sprites::Get(icons[i]),
                                  i == 0 ? Vec4(1.f, 0.82f, 0.2f, 1.f) : Vec4(0.92f, 0.94f, 1.f, 1.f));
    icon->raycastTarget = false;
  }
}

}  // namespace velmora::demos
