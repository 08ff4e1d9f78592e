// The plain ride popups: "Menus/Ride-Pickup", "Menus/Ride-Complete" and "Menus/Ride-Fail".
#include "content/menus/RidePopups.h"

#include "content/menus/Screens.h"
#include "menus/PlainRidePopups.h"
#include "platform/scene/Resources.h"
#include "platform/ui/Sprites.h"

namespace velmora::content {
namespace {

const Vec4 kFail(1.f, 0.42f, 0.36f, 1.f);

SceneObject* PopupPanel(SceneObject& root, int sortOrder, Vec2 size) {
  root.AddBehaviour<Canvas>()->SetSortOrder(sortOrder);
  root.AddBehaviour<RectTransform>()->Stretch();
  return CreateModalPanel(&root, size);
}

Button* PopupButton(SceneObject* panel, const char* name, float x, const char* label, const Vec4& colour) {
  Button* b = ui::CreateButton(panel, name, {Vec2(0.5f, 0.f), Vec2(x, 90.f), Vec2(360.f, 110.f)}, label, colour);
  if (SceneObject* l = b->sceneObject()->Find("Label"))
    if (Text* t = l->GetBehaviour<Text>()) t->fontSize = 42;
  return b;
}

// One line of the offer: an icon or a caption on the left, the value on the right.
Text* InfoRow(SceneObject* panel, const char* name, float y, const char* caption, const char* icon,
              const Vec4& iconColour) {
  if (icon) {
    Image* img = ui::CreateImage(panel, std::string(name) + "Icon", {Vec2(0.5f, 1.f), Vec2(-300.f, y), Vec2(48.f, 48.f)},
                                 Sprites::Get(icon), iconColour);
    img->raycastTarget = false;
  }
  ui::CreateText(panel, std::string(name) + "Caption", {Vec2(0.5f, 1.f), Vec2(-130.f, y), Vec2(260.f, 56.f)}, caption, 34,
                 Text::Anchor::MiddleLeft, style::kMuted);
  return ui::CreateText(panel, name, {Vec2(0.5f, 1.f), Vec2(200.f, y), Vec2(340.f, 56.f)}, "", 40,
                        Text::Anchor::MiddleRight, Vec4(1.f));
}

void BuildPickup(SceneObject& root) {
  SceneObject* panel = PopupPanel(root, 55, {900.f, 820.f});
  auto* popup = root.AddBehaviour<PlainRidePickup>();
  ui::CreateText(panel, "Heading", {Vec2(0.5f, 1.f), Vec2(0.f, -70.f), Vec2(820.f, 80.f)}, "<b>RIDE REQUEST</b>", 60,
                 Text::Anchor::MiddleCenter, style::kAccent);
  Text* name = ui::CreateText(panel, "Name", {Vec2(0.5f, 1.f), Vec2(0.f, -150.f), Vec2(820.f, 64.f)}, "", 50,
                              Text::Anchor::MiddleCenter, Vec4(1.f));
  Text* desc = ui::CreateText(panel, "Description", {Vec2(0.5f, 1.f), Vec2(0.f, -240.f), Vec2(800.f, 110.f)}, "", 32,
                              Text::Anchor::MiddleCenter, style::kMuted);
  Text* distance = InfoRow(panel, "Distance", -350.f, "Distance", "Arrow", style::kBlue);
  Text* luggage = InfoRow(panel, "Luggage", -420.f, "Luggage", "PanelSmall", style::kMuted);
  Text* cash = InfoRow(panel, "Cash", -490.f, "Fare", "Coin", style::kAccent);
  Text* exp = InfoRow(panel, "Experience", -560.f, "Experience", "Star", style::kPlay);
  popup->valuesTxts = {name, desc, distance, luggage, cash, exp};
  PopupButton(panel, "Decline", -200.f, "DECLINE", kFail)->onClick.Add(popup, &PlainRidePickup::Press_Cancel);
  PopupButton(panel, "Accept", 200.f, "ACCEPT", style::kPlay)->onClick.Add(popup, &PlainRidePickup::Press_Accept);
  ui::CreateText(panel, "Keys", {Vec2(0.5f, 0.f), Vec2(0.f, 24.f), Vec2(820.f, 36.f)},
                 "<color=#FFD24A>Return</color> accept   <color=#FFD24A>Esc</color> decline", 26,
                 Text::Anchor::MiddleCenter, style::kMuted);
}

void BuildComplete(SceneObject& root) {
  SceneObject* panel = PopupPanel(root, 55, {900.f, 640.f});
  auto* popup = root.AddBehaviour<PlainRideComplete>();
  ui::CreateText(panel, "Heading", {Vec2(0.5f, 1.f), Vec2(0.f, -80.f), Vec2(820.f, 90.f)}, "<b>RIDE COMPLETE</b>", 66,
                 Text::Anchor::MiddleCenter, style::kAccent);
  for (int i = 0; i < 3; ++i) {
    Image* star = ui::CreateImage(panel, "Star" + std::to_string(i),
                                  {Vec2(0.5f, 1.f), Vec2(-130.f + 130.f * float(i), -200.f), Vec2(110.f, 110.f)},
                                  Sprites::Get("Star"), style::kAccent);
    star->raycastTarget = false;
    popup->stars.push_back(star->sceneObject());
  }
  Text* cash = InfoRow(panel, "Cash", -320.f, "Fare", "Coin", style::kAccent);
  Text* exp = InfoRow(panel, "Experience", -390.f, "Experience", "Star", style::kPlay);
  popup->valuesTxts = {cash, exp};
  Button* collect = ui::CreateButton(panel, "Collect", {Vec2(0.5f, 0.f), Vec2(0.f, 90.f), Vec2(420.f, 110.f)}, "COLLECT",
                                     style::kPlay);
  collect->onClick.Add(popup, &PlainRideComplete::Press_Complete);
}

void BuildFail(SceneObject& root) {
  SceneObject* panel = PopupPanel(root, 55, {900.f, 480.f});
  auto* popup = root.AddBehaviour<PlainRideFail>();
  ui::CreateText(panel, "Heading", {Vec2(0.5f, 1.f), Vec2(0.f, -90.f), Vec2(820.f, 90.f)}, "<b>OUT OF TIME</b>", 66,
                 Text::Anchor::MiddleCenter, kFail);
  ui::CreateText(panel, "Message", {Vec2(0.5f), Vec2(0.f, 10.f), Vec2(820.f, 70.f)},
                 "Your passenger got out and walked. No fare this time.", 34, Text::Anchor::MiddleCenter,
                 style::kMuted);
  Button* close = ui::CreateButton(panel, "Close", {Vec2(0.5f, 0.f), Vec2(0.f, 90.f), Vec2(420.f, 110.f)}, "OK",
                                   style::kBlue);
  close->onClick.Add(popup, &PlainRideFail::Press_Close);
}

}  // namespace

void RegisterRidePopups() {
  Resources::RegisterTemplate("Menus/Ride-Pickup", BuildPickup);
  Resources::RegisterTemplate("Menus/Ride-Complete", BuildComplete);
  Resources::RegisterTemplate("Menus/Ride-Fail", BuildFail);
}

}  // namespace velmora::content
