/*
 * Loads a scene behind a full-screen cover and removes that cover once the load is finished.
 * LoadScene checks the request, builds the screen and then starts the asynchronous load held in
 * op_. Update polls op_ each frame, moves the bar, and runs the fade through fading_, which is
 * negative until the fade starts. At the end of the fade it destroys the screen and drops op_,
 * which returns the loader to idle.
 */
#include "platform/kits/sceneloader/SceneLoader.h"

#include <algorithm>
#include <cmath>

#include "platform/object/Log.h"
#include "platform/object/Random.h"
#include "platform/object/World.h"
#include "platform/time/Time.h"
#include "platform/ui/UiBuilder.h"

namespace velmora {
namespace {
ObjectId g_instance;
const Vec4 kBackdrop(0.05f, 0.07f, 0.12f, 1.f);
const Vec4 kTrack(0.16f, 0.19f, 0.27f, 1.f);
const Vec4 kFill(1.f, 0.78f, 0.16f, 1.f);
const Vec4 kTipColour(0.78f, 0.82f, 0.9f, 1.f);
constexpr float kBarWidth = 900.f;
constexpr float kBarHeight = 26.f;
}  // namespace

SceneLoader* SceneLoader::Instance() {
  return static_cast<SceneLoader*>(ObjectTable::Resolve(g_instance));
}

void SceneLoader::Awake() { g_instance = Id(); }

void SceneLoader::OnDestroy() {
  // A loader created later may have taken over g_instance in its Awake, so the id is cleared just
  // by the loader that still holds it.
  if (g_instance == Id()) g_instance = {};
  if (SceneObject* s = screen_.Get()) Destroy(s);
}

float SceneLoader::progress() const { return op_ ? op_->progress : 1.f; }

bool SceneLoader::LoadSceneAt(int position) {
  if (position < 0 || position >= int(scenes.size())) {
    Log::Error("Scene loader: no scene at position ", position, " of its list (", scenes.size(),
               " entries)");
    return false;
  }
  return LoadScene(scenes[size_t(position)]);
}

bool SceneLoader::LoadScene(const std::string& name) {
  if (std::find(scenes.begin(), scenes.end(), name) == scenes.end()) {
    Log::Error("Scene loader: '", name, "' is not in its scene list");
    return false;
  }
  // isLoading() turns false as soon as the operation is done, so a request during the fade-out is
  // accepted; BuildScreen then replaces the fading screen.
  if (isLoading()) {
    Log::Warning("Scene loader: '", name, "' asked for while another scene loads; ignored");
    return false;
  }
  SceneManager* manager = SceneManager::Current();
  if (!manager) {
    Log::Error("Scene loader: no scene manager to load '", name, "'");
    return false;
  }
  BuildScreen();
  // The screen hides the game from this frame on: the scene behind it ends before the new
  // one is built, so the two are never held at once.
  op_ = manager->LoadSceneAsyncReplacing(name);
  // The screen is already up at this point. Setting fading_ to 0 lets Update fade it out, and
  // dropping op_ makes progress() report 1 again.
  if (op_->isDone && op_->progress < 1.f) {  // refused by the scene manager (it logged why)
    op_.reset();
    fading_ = 0.f;
    return false;
  }
  return true;
}

void SceneLoader::BuildScreen() {
  shown_ = 0.f;
  shownFor_ = 0.f;
  fading_ = -1.f;
  if (!tips.empty()) {
    tipIndex_ = size_t(Random::Range(0, int(tips.size())));
    tip_ = tips[tipIndex_];
  } else {
    tip_.clear();
  }
  if (SceneObject* old = screen_.Get()) Destroy(old);

  Canvas* canvas = ui::CreateCanvas("LoadingScreen", sortOrder);
  SceneObject* c = canvas->sceneObject();
  // The screen has to outlive the scene that is being replaced, or it would vanish halfway through
  // the load.
  DontDestroyOnLoad(c);
  screen_ = c;
  // The backdrop takes every pointer, so nothing behind the screen reacts while it loads.
  Image* bg = ui::CreateImage(c, "Backdrop", {}, nullptr, kBackdrop);
  bg->rectTransform()->Stretch();
  backdrop_ = bg;
  titleLabel_ = ui::CreateText(c, "Title", {Vec2(0.5f), Vec2(0.f, 90.f), Vec2(1200.f, 110.f)},
                               "LOADING", 84, Text::Anchor::MiddleCenter, kFill);
  Image* track = ui::CreateImage(c, "Track", {Vec2(0.5f), Vec2(0.f, -20.f),
                                              Vec2(kBarWidth + 12.f, kBarHeight + 12.f)},
                                 Sprites::Get("PanelSmall"), kTrack);
  track->type = Image::Type::Sliced;
  track->raycastTarget = false;
  track_ = track;
  Image* fill = ui::CreateImage(track->sceneObject(), "Fill",
                                {Vec2(0.5f), Vec2(0.f), Vec2(kBarWidth, kBarHeight)}, nullptr, kFill);
  fill->type = Image::Type::Filled;
  fill->fillMethod = Image::FillMethod::Horizontal;
  fill->fillOrigin = Image::Left;
  fill->SetFillAmount(0.f);
  fill->raycastTarget = false;
  fill_ = fill;
  // A light band that sweeps along the filled part: the bar visibly moves even while a big
  // step of the build holds the progress still.
  Image* glint = ui::CreateImage(fill->sceneObject(), "Glint",
                                 {Vec2(0.f, 0.5f), Vec2(0.f), Vec2(70.f, kBarHeight)}, nullptr,
                                 Vec4(1.f, 1.f, 1.f, 0.35f));
  glint->raycastTarget = false;
  glint_ = glint;
  percentLabel_ = ui::CreateText(c, "Percent", {Vec2(0.5f), Vec2(0.f, -75.f), Vec2(400.f, 60.f)},
                                 "0%", 40, Text::Anchor::MiddleCenter, kTipColour);
  tipLabel_ = ui::CreateText(c, "Tip", {Vec2(0.5f, 0.f), Vec2(0.f, 110.f), Vec2(1700.f, 90.f)},
                             tip_, 38, Text::Anchor::MiddleCenter, kTipColour);
  SetScreenAlpha(1.f);
}

// Scales each part's own base alpha by a, so translucent parts keep their proportion: the glint is
// at 0.175 when a is 0.5. Parts that no longer exist are skipped.
void SceneLoader::SetScreenAlpha(float a) {
  if (Image* i = backdrop_.Get()) i->color.a = kBackdrop.a * a;
  if (Image* i = track_.Get()) i->color.a = kTrack.a * a;
  if (Image* i = fill_.Get()) i->color.a = kFill.a * a;
  if (Image* i = glint_.Get()) i->color.a = 0.35f * a;
  if (Text* t = titleLabel_.Get()) t->color.a = a;
  if (Text* t = percentLabel_.Get()) t->color.a = a;
  if (Text* t = tipLabel_.Get()) t->color.a = a;
}

void SceneLoader::Update() {
  // If something else destroyed the screen, dropping op_ makes isLoading() false, so new requests
  // are not refused.
  if (!screen_) {
    op_.reset();
    return;
  }
  const float dt = Time::unscaledDeltaTime();
  shownFor_ += dt;
  // The bar eases towards the real progress, never backwards.
  const float target = progress();
  // With shown_ 0.5, target 1 and dt 0.02, easing adds 0.5 * 0.24 = 0.12 and the constant part
  // 0.004, giving 0.624. The constant part lets the bar reach its target instead of just
  // approaching it.
  shown_ = std::min(target, shown_ + std::max(target - shown_, 0.f) * std::min(1.f, dt * 12.f) + dt * 0.2f);
  // After the load is done the bar gains at least 3 per second, so a full bar takes no more than
  // about a third of a second. The fade waits for it.
  if (op_ && op_->isDone) shown_ = std::max(shown_, std::min(1.f, shown_ + dt * 3.f));
  if (Image* f = fill_.Get()) {
    f->SetFillAmount(shown_);
    if (Image* g = glint_.Get()) {
      const float filled = kBarWidth * shown_;
      const float phase = std::fmod(float(Time::realtimeSinceStartup()) * 1.4f, 1.f);
      // The band starts half its width (35) in from the left end and stops the same distance
      // before the end of the fill. With shown_ 0.5 the filled part is 450, so phase 0.5 gives 0.5
      // * 380 + 35 = 225, its middle.
      g->rectTransform()->anchoredPosition = Vec2(phase * std::max(filled - 70.f, 0.f) + 35.f, 0.f);
      g->sceneObject()->SetActive(filled > 70.f);
    }
  }
  if (Text* p = percentLabel_.Get()) p->text = std::to_string(int(std::lround(shown_ * 100.f))) + "%";

  const bool done = op_ && op_->isDone;
  // Three conditions hold back the fade: the load is done, the minimum time has passed and the bar
  // has reached the end.
  if (done && fading_ < 0.f && shownFor_ >= minShowSeconds && shown_ >= 1.f) fading_ = 0.f;
  if (!op_ && fading_ < 0.f) fading_ = 0.f;
  if (fading_ >= 0.f) {
    fading_ += dt;
    // The lower bound on the divisor covers a fadeSeconds of 0, where the screen is removed in
    // this same frame.
    SetScreenAlpha(std::max(0.f, 1.f - fading_ / std::max(fadeSeconds, 1e-3f)));
    if (fading_ >= fadeSeconds) {
      Destroy(screen_.Get());
      screen_.Reset();
      op_.reset();
    }
  }
}

}  // namespace velmora
