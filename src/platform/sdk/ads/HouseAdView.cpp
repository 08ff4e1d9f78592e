/*
 * Draws a house ad with the UI builder and runs it until it is closed. Create makes the canvas,
 * attaches the view, lets BuildBanner or BuildFullScreen fill it and hands the Def over. From then
 * on Update counts real seconds, and OnPress_Close destroys the canvas object and reports back.
 * The ad's owner hears from the view only through onEarned and onClose, and onEarned can only come
 * first, since Update does nothing after a close. A banner has no countdown or close button and
 * stays until its root object is destroyed from outside.
 */
#include "platform/sdk/ads/HouseAdView.h"

#include <cmath>
#include <string>

#include "platform/input/Input.h"
#include "platform/object/World.h"
#include "platform/time/Time.h"
#include "platform/ui/UiBuilder.h"

namespace velmora {
namespace {

const Vec4 kBackdrop(0.03f, 0.04f, 0.08f, 0.96f);
const Vec4 kCard(0.11f, 0.2f, 0.42f, 1.f);
const Vec4 kGold(1.f, 0.78f, 0.16f, 1.f);
const Vec4 kGreen(0.16f, 0.62f, 0.32f, 1.f);
const Vec4 kGrey(0.72f, 0.76f, 0.85f, 1.f);

// Above every screen of the game.
constexpr int kAdSortOrder = 5000;

// The label's size follows the badge's height: a badge 48 high gets int(33.6) = 33.
Image* Badge(SceneObject* parent, const ui::Place& place) {
  Image* badge = ui::CreateImage(parent, "AdBadge", place, Sprites::Get("PanelSmall"), kGold);
  badge->type = Image::Type::Sliced;
  ui::CreateText(badge->sceneObject(), "Label", {Vec2(0.5f), Vec2(0.f), place.size}, "<b>AD</b>",
                 int(place.size.y * 0.7f), Text::Anchor::MiddleCenter, Vec4(0.05f, 0.05f, 0.08f, 1.f));
  return badge;
}

void BuildBanner(SceneObject* root, const HouseAdView::Def& def) {
  // 0 is the bottom edge and 1 the top. The strip is 100 high, so an offset of half that, up or
  // down, keeps it whole on screen.
  const float y = def.bannerAtBottom ? 0.f : 1.f;
  Image* strip = ui::CreateImage(root, "Strip", {}, nullptr, kCard);
  strip->rectTransform()->StretchAcross(y, def.bannerAtBottom ? 50.f : -50.f, 100.f);
  Badge(strip->sceneObject(), {Vec2(0.f, 0.5f), Vec2(70.f, 0.f), Vec2(80.f, 48.f)});
  ui::CreateText(strip->sceneObject(), "Title", {Vec2(0.5f), Vec2(0.f), Vec2(1500.f, 80.f)},
                 "<b>" + def.title + "</b>  " + def.body, 34, Text::Anchor::MiddleCenter);
}

void BuildFullScreen(SceneObject* root, HouseAdView& view, const HouseAdView::Def& def) {
  Image* shade = ui::CreateImage(root, "Backdrop", {}, nullptr, kBackdrop);
  shade->rectTransform()->Stretch();
  Image* card = ui::CreateImage(root, "Card", {Vec2(0.5f), Vec2(0.f, -10.f), Vec2(1240.f, 760.f)},
                                Sprites::Get("Panel"), kCard);
  card->type = Image::Type::Sliced;
  SceneObject* c = card->sceneObject();
  Badge(c, {Vec2(0.f, 1.f), Vec2(90.f, -60.f), Vec2(110.f, 60.f)});
  const char* kind = def.format == AdFormat::Rewarded ? "REWARDED VIDEO"
                     : def.format == AdFormat::AppOpen ? "WELCOME BACK"
                                                        : "SPONSORED";
  ui::CreateText(c, "Kind", {Vec2(0.5f, 1.f), Vec2(0.f, -60.f), Vec2(700.f, 60.f)}, kind, 34,
                 Text::Anchor::MiddleCenter, kGrey);
  // The creative: a big sun-and-road picture of shapes, the title and the line.
  Image* sun = ui::CreateImage(c, "Sun", {Vec2(0.5f), Vec2(0.f, 150.f), Vec2(220.f, 220.f)},
                               Sprites::Get("Circle"), kGold);
  sun->raycastTarget = false;
  Image* road = ui::CreateImage(c, "Road", {Vec2(0.5f), Vec2(0.f, 30.f), Vec2(900.f, 26.f)}, nullptr,
                                Vec4(0.2f, 0.22f, 0.28f, 1.f));
  road->raycastTarget = false;
  ui::CreateText(c, "Title", {Vec2(0.5f), Vec2(0.f, -60.f), Vec2(1100.f, 100.f)}, "<b>" + def.title + "</b>",
                 74, Text::Anchor::MiddleCenter, kGold);
  ui::CreateText(c, "Body", {Vec2(0.5f), Vec2(0.f, -150.f), Vec2(1100.f, 80.f)}, def.body, 38,
                 Text::Anchor::MiddleCenter);
  // Countdown bottom centre; close top right.
  view.countdownTxt = ui::CreateText(c, "Countdown", {Vec2(0.5f, 0.f), Vec2(0.f, 70.f), Vec2(1000.f, 70.f)}, "",
                                     40, Text::Anchor::MiddleCenter, kGrey);
  Button* close = ui::CreateButton(c, "Close", {Vec2(1.f, 1.f), Vec2(-70.f, -60.f), Vec2(96.f, 96.f)}, "X",
                                   Vec4(0.85f, 0.25f, 0.25f, 1.f));
  close->onClick.Add(&view, &HouseAdView::OnPress_Close);
  view.closeBtn = close->sceneObject();
  // Visible from the start only when there is no wait; otherwise Update switches it on. HouseAd
  // passes 0 for a rewarded ad, so that one can be closed at once.
  close->sceneObject()->SetActive(def.closeAfterSeconds <= 0.f);
}

}  // namespace

SceneObject* HouseAdView::Create(Def def) {
  const bool banner = def.format == AdFormat::Banner;
  // Banners sort at 5000 and full-screen ads at 5010, so a full-screen ad covers a banner that is
  // still up.
  Canvas* canvas = ui::CreateCanvas(std::string("HouseAd-") + AdFormatName(def.format),
                                    kAdSortOrder + (banner ? 0 : 10));
  SceneObject* root = canvas->sceneObject();
  DontDestroyOnLoad(root);
  if (def.title.empty()) def.title = "YOUR AD HERE";
  // The view has to exist before the screen is built: BuildFullScreen stores the countdown and the
  // close button in it and binds the click to it.
  auto* view = root->AddBehaviour<HouseAdView>();
  if (banner) {
    BuildBanner(root, def);
  } else {
    BuildFullScreen(root, *view, def);
  }
  view->def_ = std::move(def);
  // Needs def_, so it follows the move. Running it once here fills in the countdown text as the ad
  // is made.
  view->Update();
  return root;
}

void HouseAdView::Update() {
  if (closed_ || def_.format == AdFormat::Banner) return;
  elapsed_ += Time::unscaledDeltaTime();
  Text* count = countdownTxt.Get();
  if (def_.format == AdFormat::Rewarded) {
    const float left = def_.rewardedSeconds - elapsed_;
    // earned_ is set before the callback, so the reward is reported once, however long the ad
    // stays up afterwards.
    if (!earned_ && left <= 0.f) {
      earned_ = true;
      if (def_.onEarned) def_.onEarned();
    }
    // Rounded up: 0.8 s left reads as 1, and 0 is never shown because the reward is earned by
    // then.
    if (count)
      count->text = earned_ ? "<color=#3DDC84>Reward earned!</color> Close the ad to collect it."
                            : "Reward in " + std::to_string(int(std::ceil(left))) +
                                  " s  -  closing now earns nothing";
    // Closable at any time; the reward needs the whole ad.
    if (SceneObject* b = closeBtn.Get(); b && !b->activeSelf() && elapsed_ >= 1.f) b->SetActive(true);
  } else {
    const float left = def_.closeAfterSeconds - elapsed_;
    if (SceneObject* b = closeBtn.Get(); b && !b->activeSelf() && left <= 0.f) b->SetActive(true);
    if (count) count->text = left > 0.f ? "Close in " + std::to_string(int(std::ceil(left))) : "";
  }
  // Checked after the button is switched on, so Escape works from that same frame; while the
  // button is hidden it does nothing.
  if (Input::GetKeyDown(Key::Escape))
    if (SceneObject* b = closeBtn.Get(); b && b->activeSelf()) OnPress_Close();
}

void HouseAdView::OnPress_Close() {
  // A click and Escape may both get here; only the first one closes the ad and calls onClose.
  if (closed_) return;
  closed_ = true;
  ::velmora::Destroy(sceneObject());
  // The local copy keeps the callback, and whatever it captures, alive for the whole call,
  // whatever becomes of def_ meanwhile.
  auto done = def_.onClose;
  if (done) done();
}

}  // namespace velmora
