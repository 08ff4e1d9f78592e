#include "platform/ui/Canvas.h"

#include <algorithm>

#include "platform/input/InputInternal.h"
#include "platform/input/InputSimulator.h"
#include "platform/render/EnabledSet.h"
#include "platform/render/Screen.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectMask.h"

namespace velmora {
namespace {

// Enabled root canvases, in enable order.
using RootCanvases = EnabledSet<Canvas>;

// The UI's ties to input: pointer events after each input frame, and the simulator's way to
// find an element on screen.
void HookInputOnce() {
  static bool hooked = false;
  if (hooked) return;
  hooked = true;
  input_internal::AddAfterInputHook([] { EventSystem::Process(); });
  InputSimulator::SetLocator([](SceneObject& obj) -> std::optional<Vec2> {
    auto* rt = obj.GetBehaviour<RectTransform>();
    if (!rt || !obj.activeInHierarchy() || !rt->canvas()) return std::nullopt;
    rt->ForceLayout();
    return rt->ScreenCenter();
  });
}

}  // namespace

void Canvas::Awake() { HookInputOnce(); }

void Canvas::SetSortOrder(int order) {
  if (order == sortOrder_) return;
  sortOrder_ = order;
  if (sourceId_) {
    UiPassSources::Remove(sourceId_);
    AddSource();
  }
}

void Canvas::AddSource() {
  sourceId_ = UiPassSources::Add([this](UiDrawList& out, int w, int h) { Build(out, w, h); }, sortOrder_);
}

void Canvas::OnEnable() {
  // A canvas inside another is drawn with it.
  if (RootCanvas() != this) return;
  RootCanvases::Add(this);
  AddSource();
}

void Canvas::OnDisable() {
  RootCanvases::Remove(this);
  if (sourceId_) UiPassSources::Remove(sourceId_);
  sourceId_ = 0;
  graphics_.clear();
}

Canvas* Canvas::RootCanvas() {
  Canvas* root = this;
  for (SceneObject* o = sceneObject() ? sceneObject()->parent() : nullptr; o; o = o->parent())
    if (auto* c = o->GetBehaviour<Canvas>()) root = c;
  return root;
}

void Canvas::Layout() { Layout(Screen::width(), Screen::height()); }

void Canvas::Layout(int screenWidth, int screenHeight) {
  if (screenWidth <= 0 || screenHeight <= 0) {
    screenWidth = int(referenceResolution.x);
    screenHeight = int(referenceResolution.y);
  }
  const float refH = referenceResolution.y > 0.f ? referenceResolution.y : 1080.f;
  scale_ = float(screenHeight) / refH;
  size_ = Vec2(float(screenWidth) / scale_, refH);
  screenH_ = float(screenHeight);
  graphics_.clear();
  clips_.clear();
  SceneObject* root = sceneObject();
  if (!root) return;
  const UiRect full{Vec2(0.f), size_};
  const glm::mat3 identity(1.f);
  if (auto* rt = root->GetBehaviour<RectTransform>()) {
    rt->anchorMin = Vec2(0.f), rt->anchorMax = Vec2(1.f), rt->sizeDelta = Vec2(0.f);
    rt->anchoredPosition = Vec2(0.f), rt->rotation = 0.f, rt->scale = Vec2(1.f);
    rt->Apply(full, identity, scale_, screenH_);
  }
  for (auto* g : root->GetBehaviours<Graphic>())
    if (g->enabled() && g->rectTransform()) graphics_.push_back(g), clips_.push_back(UiClipRect{});
  // A mask on the canvas itself would clip to the screen, which the screen does anyway.
  LayoutChildren(*root, full, identity, UiClipRect{});
}

void Canvas::LayoutChildren(SceneObject& obj, const UiRect& parentRect, const glm::mat3& m, const UiClipRect& clip) {
  for (auto& child : obj.children()) {
    if (!child->activeInHierarchy()) continue;
    auto* rt = child->GetBehaviour<RectTransform>();
    if (!rt) {
      LayoutChildren(*child, parentRect, m, clip);
      continue;
    }
    rt->Apply(parentRect, m, scale_, screenH_);
    for (auto* g : child->GetBehaviours<Graphic>())
      if (g->enabled()) graphics_.push_back(g), clips_.push_back(clip);
    UiClipRect inner = clip;
    if (auto* mask = child->GetBehaviour<RectMask>(); mask && mask->enabled()) {
      // A mask with no area, or one outside its parent mask, hides its whole subtree.
      const UiClipRect own = mask->ScreenRect();
      if (own.w <= 0 || own.h <= 0) continue;
      const auto both = ui_clip::Intersect(clip, own);
      if (!both) continue;
      inner = *both;
    }
    LayoutChildren(*child, rt->rect(), rt->localToCanvas(), inner);
  }
}

void Canvas::Build(UiDrawList& out, int screenWidth, int screenHeight) {
  Layout(screenWidth, screenHeight);
  UiMesh mesh(out, scale_, screenH_);
  for (size_t i = 0; i < graphics_.size(); ++i) {
    Graphic* g = graphics_[i];
    mesh.Begin(*g->rectTransform());
    mesh.SetClip(clips_[i]);
    g->Populate(mesh);
  }
}

std::vector<Canvas*> Canvas::ActiveCanvases() {
  std::vector<Canvas*> list = RootCanvases::All();
  std::stable_sort(list.begin(), list.end(), [](Canvas* a, Canvas* b) { return a->sortOrder() > b->sortOrder(); });
  return list;
}

Graphic* Canvas::Raycast(Vec2 pixel) {
  for (Canvas* c : ActiveCanvases()) {
    c->Layout();
    const auto& gs = c->graphics_;
    for (size_t i = gs.size(); i-- > 0;) {
      Graphic* g = gs[i];
      if (!g->raycastTarget || !g->isActiveAndEnabled()) continue;
      if (!ui_clip::Contains(c->clips_[i], pixel.x, pixel.y)) continue;  // masked away here
      RectTransform* rt = g->rectTransform();
      const Vec2 local = rt->ScreenToLocal(pixel);
      if (rt->rect().Contains(local) && g->HitTest(local)) return g;
    }
  }
  return nullptr;
}

}  // namespace velmora
