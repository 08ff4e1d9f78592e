// "Menus/Popup-Cash", "Menus/Popup-Exp" and "Menus/Popup-LevelUp": the counting popups sit at
// the top of the screen clear of the HUD's objective panel; the level-up popup is modal.
#include "content/menus/RewardPopupScreens.h"

#include "content/menus/Screens.h"
#include "platform/scene/Resources.h"
#include "platform/ui/Sprites.h"
#include "platform/ui/UiBuilder.h"
#include "progression/CashPopupListner.h"
#include "progression/ExpPopupListner.h"
#include "progression/LevelUpListner.h"

namespace velmora::content {
namespace {

// Shared by the experience card's star, bar and gain text and by the level-up star, so they change
// colour together.
const Vec4 kExp(0.36f, 0.82f, 0.46f, 1.f);

// Makes the root a full-screen canvas with one card hanging from the top centre. Anchor and pivot
// are both at the top, so y is the negative distance from the screen's top to the card's upper
// edge. Callers put their contents on the returned card.
SceneObject* TopCard(SceneObject& root, float y, Vec2 size) {
  root.AddBehaviour<Canvas>()->SetSortOrder(70);
  root.AddBehaviour<RectTransform>()->Stretch();
  Image* card = ui::CreateImage(&root, "Card", {Vec2(0.5f, 1.f), Vec2(0.f, y), size, Vec2(0.5f, 1.f)},
                                Sprites::Get("Panel"), Vec4(0.07f, 0.08f, 0.13f, 0.92f));
  card->type = Image::Type::Sliced;
  // The card is for display only, so it must not catch touches meant for what lies beneath it.
  card->raycastTarget = false;
  return card->sceneObject();
}

void BuildCash(SceneObject& root) {
  auto* popup = root.AddBehaviour<CashPopupListner>();
  SceneObject* card = TopCard(root, -150.f, {560.f, 120.f});
  Image* coin = ui::CreateImage(card, "Coin", {Vec2(0.f, 0.5f), Vec2(70.f, 0.f), Vec2(84.f, 84.f)}, Sprites::Get("Coin"));
  coin->raycastTarget = false;
  popup->cashTxt = ui::CreateText(card, "Cash", {Vec2(0.f, 0.5f), Vec2(290.f, 0.f), Vec2(300.f, 90.f)}, "0", 64,
                                  Text::Anchor::MiddleLeft, style::kAccent);
  // Anchored to the right edge and right-aligned, while the total is left-aligned beside the coin,
  // so the two numbers grow towards each other from opposite sides.
  popup->diffTxt = ui::CreateText(card, "Diff", {Vec2(1.f, 0.5f), Vec2(-110.f, 0.f), Vec2(200.f, 70.f)}, "", 40,
                                  Text::Anchor::MiddleRight, Vec4(1.f));
}

void BuildExp(SceneObject& root) {
  auto* popup = root.AddBehaviour<ExpPopupListner>();
  // The cash card covers 150 to 270 below the top and this one starts at 290, so both can show at
  // once with a gap of 20. Changing either height or offset means checking the other.
  SceneObject* card = TopCard(root, -290.f, {720.f, 130.f});
  Image* badge = ui::CreateImage(card, "Level", {Vec2(0.f, 0.5f), Vec2(75.f, 0.f), Vec2(104.f, 104.f)},
                                 Sprites::Get("Star"), kExp);
  badge->raycastTarget = false;
  popup->playerLvl = ui::CreateText(badge->sceneObject(), "Number", {Vec2(0.5f), Vec2(0.f, -4.f), Vec2(90.f, 60.f)}, "1",
                                    40, Text::Anchor::MiddleCenter, Vec4(0.04f, 0.1f, 0.05f, 1.f));
  Image* track = ui::CreateImage(card, "Track", {Vec2(0.f, 0.5f), Vec2(400.f, -22.f), Vec2(440.f, 30.f)},
                                 Sprites::Get("PanelSmall"), Vec4(0.18f, 0.21f, 0.28f, 1.f));
  track->type = Image::Type::Sliced;
  track->raycastTarget = false;
  // A plain rectangle without a sprite. At 432 by 22 inside a track of 440 by 30 it leaves a
  // border of 4 all round.
  Image* bar = ui::CreateImage(track->sceneObject(), "Fill", {Vec2(0.5f), Vec2(0.f), Vec2(432.f, 22.f)}, nullptr, kExp);
  bar->type = Image::Type::Filled;
  bar->fillMethod = Image::FillMethod::Horizontal;
  bar->raycastTarget = false;
  // Progress is shown through the fill amount, not the width, and the bar starts empty.
  bar->SetFillAmount(0.f);
  popup->fill = bar;
  popup->expTxt = ui::CreateText(card, "Exp", {Vec2(0.f, 0.5f), Vec2(400.f, 24.f), Vec2(440.f, 50.f)}, "", 34,
                                 Text::Anchor::MiddleLeft, Vec4(1.f));
  popup->diffTxt = ui::CreateText(card, "Diff", {Vec2(1.f, 0.5f), Vec2(-90.f, 24.f), Vec2(170.f, 50.f)}, "", 36,
                                  Text::Anchor::MiddleRight, kExp);
}

void BuildLevelUp(SceneObject& root) {
  // Sorted below the 70 used by TopCard, so the cash and experience cards draw over this popup,
  // and above the HUD's 10.
  root.AddBehaviour<Canvas>()->SetSortOrder(65);
  root.AddBehaviour<RectTransform>()->Stretch();
  auto* popup = root.AddBehaviour<LevelUpListner>();
  SceneObject* panel = CreateModalPanel(&root, {860.f, 700.f});
  ui::CreateText(panel, "Heading", {Vec2(0.5f, 1.f), Vec2(0.f, -80.f), Vec2(800.f, 100.f)}, "<b>LEVEL UP!</b>", 80,
                 Text::Anchor::MiddleCenter, style::kAccent);
  Image* star = ui::CreateImage(panel, "Star", {Vec2(0.5f, 1.f), Vec2(0.f, -250.f), Vec2(230.f, 230.f)},
                                Sprites::Get("Star"), kExp);
  star->raycastTarget = false;
  // A child of the star, so the number stays centred on it if the star is moved.
  popup->lvlTxt = ui::CreateText(star->sceneObject(), "Level", {Vec2(0.5f), Vec2(0.f, -8.f), Vec2(200.f, 110.f)}, "", 90,
                                 Text::Anchor::MiddleCenter, Vec4(0.04f, 0.1f, 0.05f, 1.f));
  // Label, coin and amount form one row around the panel's centre: the label ends at 0, the coin
  // spans 13 to 77 and the amount starts at 80. The label is right-aligned and the amount
  // left-aligned, so both stay close to the coin whatever their length.
  ui::CreateText(panel, "Bonus", {Vec2(0.5f, 1.f), Vec2(-150.f, -430.f), Vec2(300.f, 70.f)}, "LEVEL BONUS", 36,
                 Text::Anchor::MiddleRight, style::kMuted);
  Image* coin = ui::CreateImage(panel, "Coin", {Vec2(0.5f, 1.f), Vec2(45.f, -430.f), Vec2(64.f, 64.f)}, Sprites::Get("Coin"));
  coin->raycastTarget = false;
  popup->rewardTxt = ui::CreateText(panel, "Reward", {Vec2(0.5f, 1.f), Vec2(200.f, -430.f), Vec2(240.f, 70.f)}, "", 56,
                                    Text::Anchor::MiddleLeft, style::kAccent);
  Button* close = ui::CreateButton(panel, "Collect", {Vec2(0.5f, 0.f), Vec2(0.f, 90.f), Vec2(420.f, 110.f)}, "COLLECT",
                                   style::kPlay);
  close->onClick.Add(popup, &LevelUpListner::OnPress_Close);
  // The listener gets the button's object before it is switched off below, so it has a direct
  // reference to a button that starts hidden and cannot be pressed until activated.
  popup->closeBtn = close->sceneObject();
  close->sceneObject()->SetActive(false);
}

}  // namespace

// These paths are the keys the popups are loaded by, so a renamed path has to change wherever it
// is requested too.
void RegisterRewardPopups() {
  Resources::RegisterTemplate("Menus/Popup-Cash", BuildCash);
  Resources::RegisterTemplate("Menus/Popup-Exp", BuildExp);
  Resources::RegisterTemplate("Menus/Popup-LevelUp", BuildLevelUp);
}

}  // namespace velmora::content
