// The in-game HUD: objective top left, buttons beside the corner map, the ride clock at the
// top centre, steering bottom left and pedals bottom right (touch, two thumbs at once). All
// inside the safe area; the canvas scales with the short side, so a 1080-unit-high screen of
// any width from 16:9 to 21:9 keeps the same thumb reach. The smallest button, 155 units, is
// 9.3 mm on a 6.5" 21:9 phone (a 65 mm short side); 9 mm needs 150.
#include "content/menus/Hud.h"

#include "cameras/TargetIndicator.h"
#include "content/MeshPart.h"
#include "content/city/CityBuilder.h"
#include "content/city/CityLayout.h"
#include "content/menus/Screens.h"
#include "platform/input/OnScreenJoystick.h"
#include "platform/kits/minimap/Minimap.h"
#include "platform/kits/navigation/RoadGraph.h"
#include "platform/render/Material.h"
#include "rides/HUDListner.h"

namespace velmora::content {
namespace {

constexpr Vec4 kButton(0.08f, 0.1f, 0.15f, 0.72f);
constexpr Vec4 kGas(0.16f, 0.62f, 0.32f, 0.9f);
constexpr Vec4 kBrake(0.78f, 0.22f, 0.2f, 0.9f);

// A HUD button: pointers only, so keys and pads keep driving the car.
Button* HudButton(SceneObject* parent, const char* name, const ui::Place& place, const char* label,
                  const Vec4& colour, int fontSize = 34) {
  Button* b = ui::CreateButton(parent, name, place, label, colour);
  b->focusable = false;
  if (SceneObject* l = b->sceneObject()->Find("Label"))
    if (Text* t = l->GetBehaviour<Text>()) t->fontSize = fontSize;
  return b;
}

// A held control: pressed while a finger (or the mouse) is on it.
template <typename Press, typename Release>
Button* HoldButton(SceneObject* parent, const char* name, const ui::Place& place, const char* label,
                   const Vec4& colour, HUDListner* hud, Press press, Release release) {
  Button* b = HudButton(parent, name, place, label, colour, 36);
  b->onPointerDown.Add(hud, press);
  b->onPointerUp.Add(hud, release);
  return b;
}

// An icon on a button (the steering arrows).
void ButtonIcon(Button* b, const char* sprite, float angle, float size) {
  Image* icon = ui::CreateImage(b->sceneObject(), "Icon", {Vec2(0.5f), Vec2(0.f), Vec2(size)}, Sprites::Get(sprite));
  icon->raycastTarget = false;
  icon->rectTransform()->rotation = angle;
}

void BuildVehicleControls(SceneObject* panel, HUDListner* hud) {
  Button* left = HoldButton(panel, "SteerLeft", {Vec2(0.f), Vec2(40.f, 40.f), Vec2(210.f), Vec2(0.f)}, "",
                            kButton, hud, &HUDListner::OnPress_TurnLeft, &HUDListner::OnRelease_TurnRightOrLeft);
  ButtonIcon(left, "Arrow", 180.f, 120.f);
  Button* right = HoldButton(panel, "SteerRight", {Vec2(0.f), Vec2(280.f, 40.f), Vec2(210.f), Vec2(0.f)}, "",
                             kButton, hud, &HUDListner::OnPress_TurnRight, &HUDListner::OnRelease_TurnRightOrLeft);
  ButtonIcon(right, "Arrow", 0.f, 120.f);
  HoldButton(panel, "Accelerator", {Vec2(1.f, 0.f), Vec2(-40.f, 40.f), Vec2(190.f, 300.f), Vec2(1.f, 0.f)}, "GAS",
             kGas, hud, &HUDListner::OnPress_Forward, &HUDListner::OnRelease_Forward);
  HoldButton(panel, "Brake", {Vec2(1.f, 0.f), Vec2(-260.f, 40.f), Vec2(190.f, 210.f), Vec2(1.f, 0.f)}, "BRAKE",
             kBrake, hud, &HUDListner::OnPress_Reverse, &HUDListner::OnRelease_Reverse);
  HoldButton(panel, "Handbrake", {Vec2(1.f, 0.f), Vec2(-260.f, 280.f), Vec2(190.f, 160.f), Vec2(1.f, 0.f)}, "HAND",
             kButton, hud, &HUDListner::OnPress_HandBrake, &HUDListner::OnRelease_Handbrake);
  Button* respawn = HudButton(panel, "Respawn", {Vec2(0.f), Vec2(40.f, 290.f), Vec2(210.f, 150.f), Vec2(0.f)},
                              "RESET", style::kBlue);
  respawn->onClick.Add(hud, &HUDListner::OnPress_Respawn);
  hud->respawnBtn = respawn->sceneObject();
}

void BuildCharacterControls(SceneObject* panel, HUDListner* hud) {
  OnScreenJoystick::Create(panel, Vec2(0.f), Vec2(230.f, 230.f), 300.f);
  Button* jump = HudButton(panel, "Jump", {Vec2(1.f, 0.f), Vec2(-40.f, 40.f), Vec2(210.f), Vec2(1.f, 0.f)}, "JUMP",
                           kButton);
  jump->onPointerDown.Add(hud, &HUDListner::OnPress_Jump);
  Button* enter = HudButton(panel, "EnterVehicle", {Vec2(1.f, 0.f), Vec2(-280.f, 40.f), Vec2(210.f, 170.f), Vec2(1.f, 0.f)},
                            "GET IN", style::kBlue);
  enter->onClick.Add(hud, &HUDListner::Press_EnterVehicle);
  hud->enterVehicleBtn = enter->sceneObject();
}

void BuildRideTimer(SceneObject* safe, HUDListner* hud) {
  Image* panel = ui::CreateImage(safe, "RideTimer", {Vec2(0.5f, 1.f), Vec2(0.f, -30.f), Vec2(380.f, 150.f), Vec2(0.5f, 1.f)},
                                 Sprites::Get("Panel"), Vec4(0.06f, 0.07f, 0.1f, 0.78f));
  panel->type = Image::Type::Sliced;
  panel->raycastTarget = false;
  hud->rideTimeTxt = ui::CreateText(panel->sceneObject(), "Time", {Vec2(0.5f, 1.f), Vec2(0.f, -45.f), Vec2(360.f, 76.f)},
                                    "0.00", 64, Text::Anchor::MiddleCenter, Vec4(1.f));
  for (int i = 0; i < 3; ++i) {
    Image* star = ui::CreateImage(panel->sceneObject(), "Star" + std::to_string(i),
                                  {Vec2(0.5f, 0.f), Vec2(-70.f + 70.f * float(i), 38.f), Vec2(58.f)},
                                  Sprites::Get("Star"), Vec4(1.f));
    star->raycastTarget = false;
    hud->rideStars.push_back(star);
  }
  // Tints multiply the authored gold.
  for (const Ref<Image>& s : hud->rideStars) s->color = Vec4(1.f);
  hud->rideTimeGameobject = panel->sceneObject();
  panel->sceneObject()->SetActive(false);
}

void BuildTutorial(SceneObject* canvas, HUDListner* hud) {
  SceneObject* root = canvas->CreateChild("Tutorial");
  root->AddBehaviour<RectTransform>()->Stretch();
  SceneObject* panel = CreateModalPanel(root, {1120.f, 620.f});
  ui::CreateText(panel, "Heading", {Vec2(0.5f, 1.f), Vec2(0.f, -80.f), Vec2(1000.f, 90.f)}, "<b>HOW TO DRIVE</b>", 60,
                 Text::Anchor::MiddleCenter, style::kAccent);
  ui::CreateText(panel, "Text", {Vec2(0.5f), Vec2(0.f, 20.f), Vec2(1000.f, 280.f)},
                 "Steer with the arrows on the left, GAS and BRAKE on the right; hold both thumbs down "
                 "together. Keys: W A S D or the arrows, Space for the handbrake. A gamepad works too.\n"
                 "Stop beside a waiting passenger to offer a ride.",
                 36, Text::Anchor::MiddleCenter);
  Button* ok = HudButton(panel, "GotIt", {Vec2(0.5f, 0.f), Vec2(0.f, 100.f), Vec2(420.f, 120.f)}, "GOT IT", style::kPlay, 44);
  ok->focusable = true;  // the one button here: Return closes it
  ok->onClick.Add(hud, &HUDListner::Press_CloseTutorial);
  hud->tutorialGameobject = root;
  root->SetActive(false);
}

}  // namespace

std::shared_ptr<const nav::RoadGraph> SharedRoadGraph() {
  static std::shared_ptr<const nav::RoadGraph> graph = [] {
    auto layout = SharedCityLayout();
    return layout ? std::make_shared<const nav::RoadGraph>(city::BuildRoadGraph(*layout))
                  : std::shared_ptr<const nav::RoadGraph>();
  }();
  return graph;
}

HUDListner* BuildHud(Scene& scene) {
  (void)scene;
  Canvas* canvas = ui::CreateCanvas("HUD", 10);
  SceneObject* c = canvas->sceneObject();
  auto* hud = c->AddBehaviour<HUDListner>();
  hud->roadGraph = SharedRoadGraph();
  SceneObject* safe = ui::CreateRect(c, "Safe", {})->sceneObject();
  safe->GetBehaviour<RectTransform>()->Stretch();
  safe->AddBehaviour<SafeArea>();

  // Objective: top left under the pause and settings buttons, clear of the corner map at every
  // aspect from 4:3 to 21:9.
  Image* objective = ui::CreateImage(safe, "Objective", {Vec2(0.f, 1.f), Vec2(40.f, -215.f), Vec2(820.f, 96.f), Vec2(0.f, 1.f)},
                                     Sprites::Get("Panel"), Vec4(0.06f, 0.07f, 0.1f, 0.72f));
  objective->type = Image::Type::Sliced;
  objective->raycastTarget = false;
  hud->objectiveTxt = ui::CreateText(objective->sceneObject(), "Text", {Vec2(0.5f), Vec2(0.f), Vec2(780.f, 88.f)}, "",
                                     36, Text::Anchor::MiddleLeft, style::kAccent);
  hud->objectivePanel = objective->sceneObject();
  objective->sceneObject()->SetActive(false);

  BuildRideTimer(safe, hud);

  SceneObject* controls = ui::CreateRect(safe, "Controls", {})->sceneObject();
  controls->GetBehaviour<RectTransform>()->Stretch();
  hud->uiParent = controls;
  // Pause and settings top left, view and radio under the corner map: the top centre stays
  // free for the ride clock even at 4:3.
  struct Top {
    const char* name;
    const char* sprite;
    const char* caption;
    void (HUDListner::*press)();
    Vec2 anchor, position;
  };
  const Top top[] = {{"Pause", "Pause", "PAUSE", &HUDListner::Press_Pause, Vec2(0.f, 1.f), Vec2(40.f, -40.f)},
                     {"Settings", "Gear", "SETTINGS", &HUDListner::Press_Settings, Vec2(0.f, 1.f), Vec2(215.f, -40.f)},
                     {"Camera", "Ring", "VIEW", &HUDListner::Press_Camera, Vec2(1.f), Vec2(-215.f, -380.f)},
                     {"Radio", "Play", "RADIO", &HUDListner::OnPress_Radio, Vec2(1.f), Vec2(-40.f, -380.f)}};
  for (int i = 0; i < 4; ++i) {
    Button* b = HudButton(controls, top[i].name, {top[i].anchor, top[i].position, Vec2(155.f), top[i].anchor}, "", kButton);
    Image* icon = ui::CreateImage(b->sceneObject(), "Icon", {Vec2(0.5f), Vec2(0.f, 14.f), Vec2(70.f)},
                                  Sprites::Get(top[i].sprite));
    icon->raycastTarget = false;
    Text* caption = ui::CreateText(b->sceneObject(), "Caption", {Vec2(0.5f, 0.f), Vec2(0.f, 22.f), Vec2(140.f, 30.f)},
                                   top[i].caption, 22, Text::Anchor::MiddleCenter, style::kMuted);
    caption->raycastTarget = false;
    b->onClick.Add(hud, top[i].press);
  }
  SceneObject* character = ui::CreateRect(controls, "CharacterControls", {})->sceneObject();
  character->GetBehaviour<RectTransform>()->Stretch();
  SceneObject* vehicle = ui::CreateRect(controls, "VehicleControls", {})->sceneObject();
  vehicle->GetBehaviour<RectTransform>()->Stretch();
  BuildCharacterControls(character, hud);
  BuildVehicleControls(vehicle, hud);
  hud->controlTypeObj = {character, vehicle};
  character->SetActive(false);
  hud->respawnBtn->SetActive(false);

  BuildTutorial(c, hud);
  return hud;
}

ArrowPointerHandler* BuildDirectionArrow(Scene& scene, Minimap* map) {
  SceneObject* root = scene.CreateObject("DirectionArrow");
  auto* arrow = root->AddBehaviour<ArrowPointerHandler>();
  arrow->roadGraph = SharedRoadGraph();
  arrow->minimap = map;
  // A chevron along +Z: a shaft and a cone head laid flat, glowing so it reads at night.
  auto mat = Material::Create("DirectionArrow", Vec4(1.f, 0.78f, 0.16f, 1.f));
  mat->unlit = true;
  // Flat, so from the chase camera it reads as an arrow on the roof, not a ball.
  AddMeshPart(root, "Shaft", primitives::Box(Vec3(0.3f, 0.12f, 0.9f)), mat, Vec3(0.f, 0.f, -0.3f));
  MeshRenderer* head = AddMeshPart(root, "Head", primitives::Cone(0.45f, 0.7f, 3), mat, Vec3(0.f, 0.f, 0.45f),
                                   Vec3(1.f, 1.f, 0.25f));
  head->sceneObject()->SetLocalRotation(math::Euler(90.f, 0.f, 0.f));
  root->SetLocalScale(Vec3(1.6f));
  root->SetActive(false);
  return arrow;
}

}  // namespace velmora::content
