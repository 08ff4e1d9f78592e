/*
 * Builds one screen of widgets, in three panels and a scrolling strip, and keeps it moving.
 * BuildUiDemo creates the UiDemo behaviour first and then stores in it references to the widgets
 * that change later. Handlers on the buttons and the text field rewrite labels when an event
 * arrives, while Update polls the slider and derives the animations from a single clock. The
 * looping tone is computed in memory, and its volume follows the slider.
 */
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

// The loop has no click because 440 and 660 Hz both complete whole cycles in one second, so the
// sample after the last would equal the first; a fractional frequency would break this. The
// amplitudes add up to at most 0.33, far from clipping at 1.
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

// Rounds instead of truncating: 0.296 becomes "30 %".
std::string Percent(float v) { return std::to_string(int(std::lround(v * 100.f))) + " %"; }

}  // namespace

// Each reference is tested before use, so a widget that is gone is skipped and the rest carry on.
void UiDemo::Update() {
  clock_ += Time::deltaTime();
  // A full sweep takes 4 seconds, then drops back to empty: a clock of 5 gives 1.25, which wraps
  // to 0.25.
  if (radial) radial->SetFillAmount(std::fmod(clock_ * 0.25f, 1.f));
  // Maps the sine from -1..1 to 0..1, with a period of 2 pi, about 6.3 seconds.
  if (bar) bar->SetFillAmount(0.5f + 0.5f * std::sin(clock_));
  // 45 degrees a second, so one turn takes 8 seconds.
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
  // Equal to the slider's starting value below, so the volume does not jump when Update first
  // copies it over.
  demo->tone->volume = 0.3f;

  Canvas* canvas = ui::CreateCanvas("Canvas");
  Image* bg = ui::CreateImage(canvas->sceneObject(), "Background", {}, nullptr, Vec4(0.11f, 0.13f, 0.18f, 1.f));
  bg->rectTransform()->Stretch();
  bg->raycastTarget = false;
  // Everything that must be seen and touched sits in the safe area; the background does not.
  RectTransform* safe = ui::CreateRect(canvas->sceneObject(), "Safe", {});
  safe->Stretch();
  safe->sceneObject()->AddBehaviour<SafeArea>();
  SceneObject* c = safe->sceneObject();

  Text* title = ui::CreateText(c, "Title", {Vec2(0.5f, 1.f), Vec2(0.f, -70.f), Vec2(100.f)},
                               "<b>Velmora</b> widgets <color=#FFD24A>\u2605 \u2605 \u2605</color> <size=40>rich text</size>", 64);
  title->rectTransform()->StretchAcross(1.f, -70.f, 100.f, 40.f, 40.f);

  // Three columns anchored at a sixth, a half and five sixths of the width: sized to fit side
  // by side at 4:3 (1440 units), spread apart on wider screens.
  const Vec4 panelColor(0.18f, 0.21f, 0.28f, 1.f);
  // At 1440 units the centres fall at 240, 720 and 1200. Widths of 420, 500 and 420 then cover 30
  // to 450, 470 to 970 and 990 to 1410, leaving gaps of 20; a wider panel must fit into those.
  // Heights and y are paired so that the tops align: 50 + 310 and -20 + 380 are both 360 above the
  // middle.
  auto column = [&](const char* name, float anchorX, float width, float height, float y) {
    Image* panel = ui::CreateImage(c, name, {Vec2(anchorX, 0.5f), Vec2(0.f, y), Vec2(width, height)}, Sprites::Get("Panel"),
                                   panelColor);
    panel->sceneObject()->AddBehaviour<SelectionGroup>();  // Tab stops at the panel, arrows move inside
    return panel->sceneObject();
  };

  // Left column: buttons.
  SceneObject* l = column("Buttons", 1.f / 6.f, 420.f, 620.f, 50.f);
  Button* click = ui::CreateButton(l, "ClickButton", {Vec2(0.5f, 1.f), Vec2(0.f, -80.f), Vec2(360.f, 100.f)}, "Click me");
  demo->status = ui::CreateText(l, "Status", {Vec2(0.5f, 1.f), Vec2(0.f, -170.f), Vec2(380.f, 60.f)}, "Clicks: 0", 34);
  click->onClick.Add(demo, [demo] {
    ++demo->clicks;
    if (demo->status) demo->status->text = "Clicks: " + std::to_string(demo->clicks);
  });
  Button* off = ui::CreateButton(l, "DisabledButton", {Vec2(0.5f, 1.f), Vec2(0.f, -270.f), Vec2(360.f, 100.f)},
                                 "Disabled", Vec4(0.8f, 0.3f, 0.3f, 1.f));
  off->SetInteractable(false);
  Button* pedal = ui::CreateButton(l, "Pedal", {Vec2(0.5f, 1.f), Vec2(0.f, -390.f), Vec2(360.f, 110.f)}, "Hold me",
                                   Vec4(0.25f, 0.7f, 0.4f, 1.f));
  demo->pedalLabel = ui::CreateText(l, "PedalState", {Vec2(0.5f, 1.f), Vec2(0.f, -490.f), Vec2(380.f, 60.f)}, "Pedal: up", 34);
  // Uses the down and up events separately, because the label has to show the button while it is
  // held, not just a finished click.
  pedal->onPointerDown.Add(demo, [demo] {
    if (demo->pedalLabel) demo->pedalLabel->text = "Pedal: <color=#7CFC9A>down</color>";
  });
  pedal->onPointerUp.Add(demo, [demo] {
    if (demo->pedalLabel) demo->pedalLabel->text = "Pedal: up";
  });
  Text* help = ui::CreateText(l, "Help", {Vec2(0.5f, 0.f), Vec2(0.f, 50.f), Vec2(380.f, 80.f)},
                              "Tab: next group. Arrows: move, slide. Return: press.", 26);
  help->color = Vec4(0.75f, 0.78f, 0.85f, 1.f);

  // Under the buttons: a strip of levels that scrolls sideways; the picked one turns gold.
  ScrollRect* levels = ui::CreateScrollView(c, "Levels", {Vec2(1.f / 6.f, 0.f), Vec2(0.f, 100.f), Vec2(420.f, 110.f)},
                                            Vec2(15.f * 210.f + 10.f, 98.f));
  levels->vertical = false;
  // The list is shared by the handlers, which capture it while it is still being filled; by the
  // time one runs it holds the fifteen buttons. A copy of the vector would miss those added later.
  auto levelButtons = std::make_shared<std::vector<Ref<Button>>>();
  const Vec4 levelColor(0.2f, 0.45f, 0.9f, 1.f), pickedColor(0.95f, 0.7f, 0.15f, 1.f);
  // Buttons 200 wide at a pitch of 210 leave gaps of 10. The first spans 10 to 210 and the last,
  // centred at 110 + 14 * 210 = 3050, ends at 3150, which leaves a margin of 10 in the content
  // width of 3160. A new count has to change there too.
  for (int i = 0; i < 15; ++i) {
    const std::string name = "Level " + std::to_string(i + 1);
    Button* b = ui::CreateButton(levels->content->sceneObject(), name,
                                 {Vec2(0.f, 0.5f), Vec2(110.f + 210.f * float(i), 0.f), Vec2(200.f, 80.f)}, name, levelColor);
    levelButtons->push_back(b);
    // Repaints the whole row on a click, so the previous pick loses its gold without being
    // remembered. b is only compared here, not dereferenced.
    b->onClick += [levelButtons, b, levelColor, pickedColor] {
      for (const Ref<Button>& other : *levelButtons)
        if (other && other->targetGraphic) other->targetGraphic->color = other == b ? pickedColor : levelColor;
    };
  }

  // Middle column: slider and field.
  SceneObject* m = column("Controls", 0.5f, 500.f, 760.f, -20.f);
  demo->volumeLabel = ui::CreateText(m, "VolumeLabel", {Vec2(0.5f, 1.f), Vec2(0.f, -70.f), Vec2(460.f, 60.f)}, "Tone volume", 36);
  demo->volume = ui::CreateSlider(m, "Volume", {Vec2(0.5f, 1.f), Vec2(0.f, -150.f), Vec2(420.f, 60.f)}, 0.3f);
  demo->field = ui::CreateInputField(m, "NameField", {Vec2(0.5f, 1.f), Vec2(0.f, -280.f), Vec2(440.f, 90.f)}, "Your name...");
  demo->field->characterLimit = 20;
  demo->echo = ui::CreateText(m, "Echo", {Vec2(0.5f, 1.f), Vec2(0.f, -370.f), Vec2(460.f, 60.f)}, "Hello!", 34);
  demo->echo->supportRichText = false;  // a typed '<' stays text
  // Clearing the field restores the greeting "Hello!"; typing Ann shows "Hello, Ann!".
  demo->field->onValueChanged.Add(demo, [demo](const std::string& s) {
    if (demo->echo) demo->echo->text = s.empty() ? "Hello!" : "Hello, " + s + "!";
  });
  Text* fit = ui::CreateText(m, "BestFit", {Vec2(0.5f, 0.f), Vec2(0.f, 150.f), Vec2(440.f, 180.f)},
                             "Best fit shrinks this long paragraph until every word of it fits inside its box.", 60,
                             Text::Anchor::MiddleCenter, Vec4(0.95f, 0.9f, 0.7f, 1.f));
  fit->bestFit = true;
  fit->bestFitMinSize = 12;
  fit->bestFitMaxSize = 60;

  // Right column: images, fills, sprites.
  SceneObject* r = column("Images", 5.f / 6.f, 420.f, 760.f, -20.f);
  // Has the same place and size as the Radial image, so the grey disc shows where the fill has not
  // reached.
  Image* ring = ui::CreateImage(r, "RadialBack", {Vec2(0.5f, 1.f), Vec2(-100.f, -130.f), Vec2(180.f)}, Sprites::Get("Circle"),
                                Vec4(0.3f, 0.33f, 0.4f, 1.f));
  ring->raycastTarget = false;
  demo->radial = ui::CreateImage(r, "Radial", {Vec2(0.5f, 1.f), Vec2(-100.f, -130.f), Vec2(180.f)}, Sprites::Get("Circle"),
                                 Vec4(1.f, 0.6f, 0.2f, 1.f));
  demo->radial->type = Image::Type::Filled;
  demo->radial->fillMethod = Image::FillMethod::Radial360;
  demo->radial->fillOrigin = Image::RadialTop;
  Image* coin = ui::CreateImage(r, "Coin", {Vec2(0.5f, 1.f), Vec2(100.f, -130.f), Vec2(10.f)}, Sprites::Get("Coin"));
  // Replaces the 10 by 10 size given above with the sprite's own.
  coin->SetNativeSize();
  Image* barBack = ui::CreateImage(r, "BarBack", {Vec2(0.5f, 1.f), Vec2(0.f, -290.f), Vec2(360.f, 40.f)}, nullptr,
                                   Vec4(0.3f, 0.33f, 0.4f, 1.f));
  barBack->raycastTarget = false;
  demo->bar = ui::CreateImage(r, "Bar", {Vec2(0.5f, 1.f), Vec2(0.f, -290.f), Vec2(360.f, 40.f)}, nullptr,
                              Vec4(0.35f, 0.75f, 1.f, 1.f));
  demo->bar->type = Image::Type::Filled;
  demo->bar->fillMethod = Image::FillMethod::Horizontal;
  // Keeps the RectTransform, not the image, since Update only turns it.
  demo->arrow = ui::CreateImage(r, "Arrow", {Vec2(0.5f, 1.f), Vec2(-110.f, -420.f), Vec2(120.f)}, Sprites::Get("Arrow"),
                                Vec4(0.9f, 0.9f, 1.f, 1.f))->rectTransform();
  auto* raw = ui::CreateRect(r, "Checker", {Vec2(0.5f, 1.f), Vec2(80.f, -420.f), Vec2(180.f, 120.f)})->sceneObject()->AddBehaviour<RawImage>();
  raw->texture = Texture::Checker(64, 8, 0xE8E8E8FFu, 0x5060A0FFu);
  const char* icons[] = {"Star", "Heart", "Play", "Pause", "Close", "Check", "Gear", "Lock"};
  // Four icons to a row: i = 5 gives x = -150 + 100 = -50 and y = -560 - 120 = -680. The row
  // relies on i / 4 being an integer division before the cast. The count of 8 must match the
  // array, whose strings serve as both object names and sprite names.
  for (int i = 0; i < 8; ++i) {
    const float x = -150.f + float(i % 4) * 100.f, y = -560.f - float(i / 4) * 120.f;
    Image* icon = ui::CreateImage(r, icons[i], {Vec2(0.5f, 1.f), Vec2(x, y), Vec2(90.f)}, Sprites::Get(icons[i]),
                                  i == 0 ? Vec4(1.f, 0.82f, 0.2f, 1.f) : Vec4(0.92f, 0.94f, 1.f, 1.f));
    icon->raycastTarget = false;
  }
}

}  // namespace velmora::demos
