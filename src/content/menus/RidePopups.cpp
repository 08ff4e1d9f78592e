// "Menus/Ride-Pickup", "Menus/Ride-Complete" and "Menus/Ride-Fail" in the screens' look: a modal
// card each, the passenger's initial in a badge, the fare rows with their icons, empty star slots
// the kept stars pop into, and a button row that shows once the stars are in.
#include "content/menus/RidePopups.h"

#include "content/menus/Screens.h"
#include "platform/scene/Resources.h"
#include "platform/ui/Sprites.h"
#include "platform/ui/UiBuilder.h"
#include "rides/RideCompleteListner.h"
#include "rides/RideFailListner.h"
#include "rides/RidePickupListner.h"

namespace velmora::content {
namespace {

const Vec4 kFail(1.f, 0.42f, 0.36f, 1.f);
const Vec4 kExp(0.36f, 0.82f, 0.46f, 1.f);
const Vec4 kSlot(0.2f, 0.23f, 0.31f, 1.f);
const Vec4 kAd(0.55f, 0.3f, 0.85f, 1.f);
// BuildComplete spaces its slots around index 1, at -190, 0 and 190, so changing this count alone
// would leave the row off centre.
constexpr int kStarSlots = 3;

// Gives the template root its canvas and stretched rect, then returns the card rather than the
// root. Builders therefore hang their widgets on the result and put the listener on the root.
SceneObject* PopupPanel(SceneObject& root, int sortOrder, Vec2 size) {
  root.AddBehaviour<Canvas>()->SetSortOrder(sortOrder);
  root.AddBehaviour<RectTransform>()->Stretch();
  return CreateModalPanel(&root, size);
}

// The offsets x and y are measured from the chosen anchor of the parent, and the height is fixed
// at 110. No handler is attached here, so each caller has to add its own to the returned button.
Button* PopupButton(SceneObject* parent, const char* name, Vec2 anchor, float x, float y, const char* label,
                    const Vec4& colour, float width = 360.f) {
  Button* b = ui::CreateButton(parent, name, {anchor, Vec2(x, y), Vec2(width, 110.f)}, label, colour);
  // The caption is found by its child name. If the child or its Text is absent, the button simply
  // keeps the size it was created with.
  if (SceneObject* l = b->sceneObject()->Find("Label"))
    if (Text* t = l->GetBehaviour<Text>()) t->fontSize = 42;
  return b;
}

// One line of a fare: an icon, a caption on the left, the value on the right.
Text* InfoRow(SceneObject* panel, const char* name, float y, const char* caption, const char* icon,
              const Vec4& iconColour) {
  // All four pieces share the top-centre anchor and the same y, so one number moves the whole row.
  // The suffixes keep their names apart, and the bare name is left for the value text.
  Image* strip = ui::CreateImage(panel, std::string(name) + "Row", {Vec2(0.5f, 1.f), Vec2(0.f, y), Vec2(700.f, 62.f)},
                                 Sprites::Get("PanelSmall"), Vec4(1.f, 1.f, 1.f, 0.05f));
  strip->type = Image::Type::Sliced;
  // Decoration must not catch the pointer, so raycasts are turned off for it here and on the icons
  // below.
  strip->raycastTarget = false;
  Image* img = ui::CreateImage(panel, std::string(name) + "Icon", {Vec2(0.5f, 1.f), Vec2(-310.f, y), Vec2(46.f, 46.f)},
                               Sprites::Get(icon), iconColour);
  img->raycastTarget = false;
  ui::CreateText(panel, std::string(name) + "Caption", {Vec2(0.5f, 1.f), Vec2(-130.f, y), Vec2(300.f, 56.f)}, caption, 34,
                 Text::Anchor::MiddleLeft, style::kMuted);
  // The value starts empty. The caller has to pass this pointer on to the listener, or the row
  // shows a caption with nothing beside it.
  return ui::CreateText(panel, name, {Vec2(0.5f, 1.f), Vec2(180.f, y), Vec2(300.f, 56.f)}, "", 42,
                        Text::Anchor::MiddleRight, Vec4(1.f));
}

void BuildPickup(SceneObject& root) {
  SceneObject* panel = PopupPanel(root, 55, {920.f, 860.f});
  // Created before the widgets because the lines below store pointers in it and bind buttons to
  // it.
  auto* popup = root.AddBehaviour<RidePickupListner>();
  ui::CreateText(panel, "Heading", {Vec2(0.5f, 1.f), Vec2(0.f, -66.f), Vec2(820.f, 80.f)}, "<b>RIDE REQUEST</b>", 58,
                 Text::Anchor::MiddleCenter, style::kAccent);
  Image* badge = ui::CreateImage(panel, "Badge", {Vec2(0.5f, 1.f), Vec2(-300.f, -170.f), Vec2(110.f, 110.f)},
                                 Sprites::Get("Circle"), style::kBlue);
  badge->raycastTarget = false;
  // A child of the badge, so the letter stays centred on the circle wherever the badge is placed.
  popup->initialTxt = ui::CreateText(badge->sceneObject(), "Initial", {Vec2(0.5f), Vec2(0.f), Vec2(100.f, 90.f)}, "", 64);
  Text* name = ui::CreateText(panel, "Name", {Vec2(0.5f, 1.f), Vec2(60.f, -170.f), Vec2(600.f, 64.f)}, "", 50,
                              Text::Anchor::MiddleLeft, Vec4(1.f));
  Text* desc = ui::CreateText(panel, "Description", {Vec2(0.5f, 1.f), Vec2(0.f, -285.f), Vec2(800.f, 110.f)}, "", 32,
                              Text::Anchor::MiddleCenter, style::kMuted);
  Text* distance = InfoRow(panel, "Distance", -390.f, "Distance", "Arrow", style::kBlue);
  Text* luggage = InfoRow(panel, "Luggage", -460.f, "Luggage", "PanelSmall", style::kMuted);
  Text* cash = InfoRow(panel, "Cash", -530.f, "Fare", "Coin", style::kAccent);
  Text* exp = InfoRow(panel, "Experience", -600.f, "Experience", "Star", kExp);
  // The listener gets these texts by position only: 0 name, 1 description, 2 distance, 3 luggage,
  // 4 cash, 5 experience. Reordering the list would put values on the wrong rows.
  popup->valuesTxts = {name, desc, distance, luggage, cash, exp};
  PopupButton(panel, "Decline", Vec2(0.5f, 0.f), -200.f, 100.f, "DECLINE", kFail)
      ->onClick.Add(popup, &RidePickupListner::Press_Cancel);
  PopupButton(panel, "Accept", Vec2(0.5f, 0.f), 200.f, 100.f, "ACCEPT", style::kPlay)
      ->onClick.Add(popup, &RidePickupListner::Press_Accept);
  ui::CreateText(panel, "Keys", {Vec2(0.5f, 0.f), Vec2(0.f, 26.f), Vec2(820.f, 36.f)},
                 "<color=#FFD24A>Return</color> accept   <color=#FFD24A>Esc</color> decline", 26,
                 Text::Anchor::MiddleCenter, style::kMuted);
}

void BuildComplete(SceneObject& root) {
  SceneObject* panel = PopupPanel(root, 55, {940.f, 760.f});
  auto* popup = root.AddBehaviour<RideCompleteListner>();
  ui::CreateText(panel, "Heading", {Vec2(0.5f, 1.f), Vec2(0.f, -76.f), Vec2(820.f, 90.f)}, "<b>RIDE COMPLETE</b>", 66,
                 Text::Anchor::MiddleCenter, style::kAccent);
  for (int i = 0; i < kStarSlots; ++i) {
    // For i = 0, 1, 2 this gives x = -190, 0, 190. The middle star sits 15 lower and is larger,
    // 150 against 128.
    const Vec2 at(-190.f + 190.f * float(i), i == 1 ? -220.f : -205.f);
    const float size = i == 1 ? 150.f : 128.f;
    // The slot is the one image of the four that stays active, so a star that was not kept still
    // shows as a dark shape.
    Image* slot = ui::CreateImage(panel, "Slot" + std::to_string(i), {Vec2(0.5f, 1.f), at, Vec2(size)},
                                  Sprites::Get("Star"), kSlot);
    slot->raycastTarget = false;
    // Glow and flare scale with the star: for the middle one, 150 becomes 177 for the glow and
    // 157.5 for the flare.
    Image* glow = ui::CreateImage(panel, "Glow" + std::to_string(i), {Vec2(0.5f, 1.f), at, Vec2(size * 1.18f)},
                                  Sprites::Get("Ring"), Vec4(1.f, 0.86f, 0.4f, 0.55f));
    glow->raycastTarget = false;
    glow->sceneObject()->SetActive(false);
    Image* flare = ui::CreateImage(panel, "Flare" + std::to_string(i), {Vec2(0.5f, 1.f), at, Vec2(size * 1.05f)},
                                   Sprites::Get("Circle"), Vec4(1.f, 0.95f, 0.7f, 0.22f));
    flare->raycastTarget = false;
    flare->sceneObject()->SetActive(false);
    Image* star = ui::CreateImage(panel, "Star" + std::to_string(i), {Vec2(0.5f, 1.f), at, Vec2(size)},
                                  Sprites::Get("Star"), style::kAccent);
    star->raycastTarget = false;
    // Star, glow and flare start inactive so the popup opens with empty slots. The listener
    // receives the objects themselves and can switch them on later.
    star->sceneObject()->SetActive(false);
    // Each pass adds one entry to all three lists, so index i means the same slot in each.
    // Skipping a push for one slot would pair stars with the wrong effects.
    popup->starAnim.push_back(star->sceneObject());
    popup->starEffect1.push_back(glow->sceneObject());
    popup->starEffect2.push_back(flare->sceneObject());
  }
  Text* cash = InfoRow(panel, "Cash", -350.f, "Fare", "Coin", style::kAccent);
  Text* exp = InfoRow(panel, "Experience", -420.f, "Experience", "Star", kExp);
  // A shorter list than the pickup popup's: here cash is index 0 and experience is index 1.
  popup->valuesTxts = {cash, exp};
  ui::CreateText(panel, "Hint", {Vec2(0.5f, 1.f), Vec2(0.f, -492.f), Vec2(820.f, 44.f)},
                 "Every star you kept adds 5 % to the fare", 28, Text::Anchor::MiddleCenter, style::kMuted);
  // Both buttons hang under this one rect, so a single SetActive call shows or hides them
  // together.
  RectTransform* row = ui::CreateRect(panel, "Buttons", {Vec2(0.5f, 0.f), Vec2(0.f, 110.f), Vec2(860.f, 120.f)});
  SceneObject* buttons = row->sceneObject();
  // Inside the row the offsets count from its centre. Two buttons 380 wide at -205 and 205 leave a
  // gap of 30 between them.
  PopupButton(buttons, "Collect", Vec2(0.5f), -205.f, 0.f, "COLLECT", style::kPlay, 380.f)
      ->onClick.Add(popup, &RideCompleteListner::Press_Complete);
  Button* doubleBtn = PopupButton(buttons, "Double", Vec2(0.5f), 205.f, 0.f, "DOUBLE  x2", kAd, 380.f);
  // Room on the left for the ad's play mark.
  if (SceneObject* l = doubleBtn->sceneObject()->Find("Label"))
    if (auto* rt = l->GetBehaviour<RectTransform>()) rt->anchoredPosition.x += 24.f;
  doubleBtn->onClick.Add(popup, &RideCompleteListner::Press_Reward);
  Image* play = ui::CreateImage(doubleBtn->sceneObject(), "AdIcon", {Vec2(0.f, 0.5f), Vec2(40.f, 0.f), Vec2(40.f, 40.f)},
                                Sprites::Get("Play"), Vec4(1.f));
  // The mark lies on top of the button, so it must let the pointer through to it.
  play->raycastTarget = false;
  // The listener also gets this button on its own, apart from the row, so it can be handled
  // without touching COLLECT.
  popup->rewardBtn = doubleBtn;
  popup->buttons = buttons;
  // Hidden only at the end, with the row already stored in the listener, which needs that pointer
  // to show it again.
  buttons->SetActive(false);
}

// Nothing here varies from ride to ride, so the listener gets no texts to fill, just the one
// button handler.
void BuildFail(SceneObject& root) {
  SceneObject* panel = PopupPanel(root, 55, {900.f, 520.f});
  auto* popup = root.AddBehaviour<RideFailListner>();
  ui::CreateText(panel, "Heading", {Vec2(0.5f, 1.f), Vec2(0.f, -90.f), Vec2(820.f, 90.f)}, "<b>OUT OF TIME</b>", 66,
                 Text::Anchor::MiddleCenter, kFail);
  // The cross is only a picture. With raycasts off it takes no press, and closing goes through the
  // OK button.
  Image* icon = ui::CreateImage(panel, "Icon", {Vec2(0.5f), Vec2(0.f, 40.f), Vec2(90.f, 90.f)}, Sprites::Get("Close"), kFail);
  icon->raycastTarget = false;
  ui::CreateText(panel, "Message", {Vec2(0.5f), Vec2(0.f, -50.f), Vec2(820.f, 70.f)},
                 "Your passenger got out and walked. No fare this time.", 34, Text::Anchor::MiddleCenter,
                 style::kMuted);
  PopupButton(panel, "Close", Vec2(0.5f, 0.f), 0.f, 90.f, "OK", style::kBlue, 420.f)
      ->onClick.Add(popup, &RideFailListner::Press_Close);
}

}  // namespace

// Only the builder functions are handed over here, each under its resource path. The path is the
// sole link to whoever loads the popup, so both sides must spell it alike.
void RegisterRidePopups() {
  Resources::RegisterTemplate("Menus/Ride-Pickup", BuildPickup);
  Resources::RegisterTemplate("Menus/Ride-Complete", BuildComplete);
  Resources::RegisterTemplate("Menus/Ride-Fail", BuildFail);
}

}  // namespace velmora::content
