/*
 * Builds the consent, loading, level result and blackout screens as object trees in code and
 * registers each builder under its resource path. A builder puts a Canvas and a stretched rect on
 * the root, adds the behaviour that runs the screen, then gives that behaviour its widgets or
 * binds buttons to it. Sort orders rise from consent (50) through results (60) and blackout (800)
 * to loading (900). The shade and card that the popups stand on are made in one shared function.
 */
#include "content/menus/Screens.h"

#include "menus/BlackoutFade.h"
#include "menus/Loading.h"
#include "menus/PlainLevelResult.h"
#include "menus/PopupMsgListner.h"
#include "platform/object/World.h"
#include "platform/scene/Resources.h"

namespace velmora::content {
namespace {

constexpr const char* kConsentText =
    "Welcome to Velmora! To keep the game free we show ads and count how the game is played. "
    "Please read our privacy policy and agree to go on.";

Button* StyledButton(SceneObject* parent, const char* name, const ui::Place& place, const char* label,
                     const Vec4& colour) {
  Button* b = ui::CreateButton(parent, name, place, label, colour);
  // The child is tested before its Text is asked for, so a button without a label passes through
  // with its size unchanged.
  if (Text* t = b->sceneObject()->Find("Label") ? b->sceneObject()->Find("Label")->GetBehaviour<Text>() : nullptr)
    t->fontSize = 40;
  return b;
}

void BuildConsent(SceneObject& root) {
  auto* canvas = root.AddBehaviour<Canvas>();
  canvas->SetSortOrder(50);
  root.AddBehaviour<RectTransform>()->Stretch();
  auto* popup = root.AddBehaviour<PopupMsgListner>();
  SceneObject* panel = CreateModalPanel(&root, {1100.f, 640.f});
  ui::CreateText(panel, "Heading", {Vec2(0.5f, 1.f), Vec2(0.f, -80.f), Vec2(1000.f, 90.f)},
                 "<b>BEFORE YOU PLAY</b>", 60, Text::Anchor::MiddleCenter, style::kAccent);
  Text* msg = ui::CreateText(panel, "Message", {Vec2(0.5f), Vec2(0.f, 30.f), Vec2(960.f, 260.f)},
                             kConsentText, 38, Text::Anchor::MiddleCenter);
  // The consent wording is already in place. The listener gets the text object as well, so it can
  // replace the message.
  popup->msgTxt = msg;
  Button* privacy = StyledButton(panel, "PrivacyPolicy", {Vec2(0.5f, 0.f), Vec2(-250.f, 100.f), Vec2(460.f, 110.f)},
                                 "PRIVACY POLICY", style::kBlue);
  privacy->onClick.Add(popup, &PopupMsgListner::OnPress_PrivacyPolicy);
  Button* agree = StyledButton(panel, "Agree", {Vec2(0.5f, 0.f), Vec2(250.f, 100.f), Vec2(460.f, 110.f)},
                               "AGREE", style::kPlay);
  agree->onClick.Add(popup, &PopupMsgListner::OnPress_AgreeOfConsent);
}

void BuildLoading(SceneObject& root) {
  auto* canvas = root.AddBehaviour<Canvas>();
  canvas->SetSortOrder(900);
  root.AddBehaviour<RectTransform>()->Stretch();
  auto* loading = root.AddBehaviour<Loading>();
  // With no sprite this is a flat opaque fill, stretched to cover whatever lies behind the loading
  // screen.
  Image* bg = ui::CreateImage(&root, "Backdrop", {}, nullptr, style::kNight);
  bg->rectTransform()->Stretch();
  ui::CreateText(&root, "Title", {Vec2(0.5f), Vec2(0.f, 80.f), Vec2(1200.f, 110.f)}, "LOADING", 84,
                 Text::Anchor::MiddleCenter, style::kAccent);
  Image* track = ui::CreateImage(&root, "Track", {Vec2(0.5f), Vec2(0.f, -20.f), Vec2(912.f, 38.f)},
                                 Sprites::Get("PanelSmall"), Vec4(0.16f, 0.19f, 0.27f, 1.f));
  track->type = Image::Type::Sliced;
  // A child of the track and centred in it: 900 by 26 inside 912 by 38 leaves an even border of 6
  // on every side.
  Image* bar = ui::CreateImage(track->sceneObject(), "Bar", {Vec2(0.5f), Vec2(0.f), Vec2(900.f, 26.f)},
                               nullptr, style::kAccent);
  // The fill amount counts only for the Filled type, so the type and direction are set before the
  // bar is emptied to 0.
  bar->type = Image::Type::Filled;
  bar->fillMethod = Image::FillMethod::Horizontal;
  bar->SetFillAmount(0.f);
  loading->loadingBar = bar;
}

// Builds both outcomes. The flag picks the texts and colours, while the layout stays the same.
void BuildResult(SceneObject& root, bool complete) {
  auto* canvas = root.AddBehaviour<Canvas>();
  canvas->SetSortOrder(60);
  root.AddBehaviour<RectTransform>()->Stretch();
  auto* result = root.AddBehaviour<PlainLevelResult>();
  // NEXT LEVEL and RETRY call the same OnPress_Continue, so this flag is what tells the behaviour
  // which of the two was meant.
  result->complete = complete;
  SceneObject* panel = CreateModalPanel(&root, {1000.f, 520.f});
  ui::CreateText(panel, "Heading", {Vec2(0.5f, 1.f), Vec2(0.f, -110.f), Vec2(900.f, 120.f)},
                 complete ? "<b>LEVEL COMPLETE</b>" : "<b>LEVEL FAILED</b>", 80,
                 Text::Anchor::MiddleCenter, complete ? style::kAccent : Vec4(1.f, 0.42f, 0.36f, 1.f));
  ui::CreateText(panel, "Message", {Vec2(0.5f), Vec2(0.f, 10.f), Vec2(900.f, 80.f)},
                 complete ? "Well driven!" : "Out of time. Have another go.", 40,
                 Text::Anchor::MiddleCenter, style::kMuted);
  Button* home = StyledButton(panel, "Home", {Vec2(0.5f, 0.f), Vec2(-230.f, 100.f), Vec2(380.f, 110.f)},
                              "HOME", style::kBlue);
  home->onClick.Add(result, &PlainLevelResult::OnPress_Home);
  Button* next = StyledButton(panel, "Continue", {Vec2(0.5f, 0.f), Vec2(230.f, 100.f), Vec2(380.f, 110.f)},
                              complete ? "NEXT LEVEL" : "RETRY", style::kPlay);
  next->onClick.Add(result, &PlainLevelResult::OnPress_Continue);
}

// The shade starts fully black, and BlackoutFade gets the image so that it can change it.
void BuildBlackout(SceneObject& root) {
  root.AddBehaviour<Canvas>()->SetSortOrder(800);
  root.AddBehaviour<RectTransform>()->Stretch();
  Image* shade = ui::CreateImage(&root, "Shade", {}, nullptr, Vec4(0.f, 0.f, 0.f, 1.f));
  shade->rectTransform()->Stretch();
  // Unlike the shade of a modal panel, this one lets the pointer through, so it does not block
  // input by itself.
  shade->raycastTarget = false;
  root.AddBehaviour<BlackoutFade>()->shade = shade;
}

}  // namespace

// The shade is created first and the card second, both directly under the canvas. The card is
// returned, so callers' anchors refer to its edges and not to the screen's.
SceneObject* CreateModalPanel(SceneObject* canvas, Vec2 size) {
  Image* shade = ui::CreateImage(canvas, "Shade", {}, nullptr, style::kShade);
  shade->rectTransform()->Stretch();
  Image* panel = ui::CreateImage(canvas, "Panel", {Vec2(0.5f), Vec2(0.f), size}, Sprites::Get("Panel"),
                                 style::kPanel);
  // Sliced drawing keeps the sprite's corners undistorted, which lets one sprite serve cards of
  // different sizes.
  panel->type = Image::Type::Sliced;
  return panel->sceneObject();
}

void RegisterScreens() {
  Resources::RegisterTemplate("Menus/Consent", BuildConsent);
  Resources::RegisterTemplate("Menus/Loading", BuildLoading);
  // A template builder takes just the root, so small lambdas supply the outcome flag.
  Resources::RegisterTemplate("Menus/LevelComplete", [](SceneObject& r) { BuildResult(r, true); });
  Resources::RegisterTemplate("Menus/LevelFail", [](SceneObject& r) { BuildResult(r, false); });
  Resources::RegisterTemplate("Menus/Blackout", BuildBlackout);
}

}  // namespace velmora::content
