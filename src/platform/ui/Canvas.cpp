#include "platform/ui/Canvas.h"

#include <algorithm>

#include "platform/input/InputInternal.h"
#include "platform/input/InputSimulator.h"
#include "platform/render/Screen.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"

namespace velmora {
namespace {

struct Registry {
  std::vector<Canvas*> canvases;  // enabled root canvases, in enable order
  bool hooked = false;
};
Registry& R() {
  static Registry r;
  return r;
}

// The UI's ties to input: pointer events after each input frame, and the simulator's way to
// find an element on screen.
void HookInputOnce() {
  if (R().hooked) return;
  R().hooked = true;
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
    sourceId_ = UiPassSources::Add([this](UiDrawList& out, int w, int h) { Build(out, w, h); }, sortOrder_);
  }
}

void Canvas::OnEnable() {
  // A canvas inside another is drawn as part of it.
  if (RootCanvas() != this) return;
  R().canvases.push_back(this);
  sourceId_ = UiPassSources::Add([this](UiDrawList& out, int w, int h) { Build(out, w, h); }, sortOrder_);
}

void Canvas::OnDisable() {
  std::erase(R().canvases, this);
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
    if (g->enabled() && g->rectTransform()) graphics_.push_back(g);
  LayoutChildren(*root, full, identity);
}

void Canvas::LayoutChildren(SceneObject& obj, const UiRect& parentRect, const glm::mat3& m) {
  for (auto& child : obj.children()) {
    if (!child->activeInHierarchy()) continue;
    auto* rt = child->GetBehaviour<RectTransform>();
    if (!rt) {
      LayoutChildren(*child, parentRect, m);
      continue;
    }
    rt->Apply(parentRect, m, scale_, screenH_);
    for (auto* g : child->GetBehaviours<Graphic>())
      if (g->enabled()) graphics_.push_back(g);
    LayoutChildren(*child, rt->rect(), rt->localToCanvas());
  }
}

void Canvas::Build(UiDrawList& out, int screenWidth, int screenHeight) {
  Layout(screenWidth, screenHeight);
  UiMesh mesh(out, scale_, screenH_);
  for (Graphic* g : graphics_) {
    mesh.Begin(*g->rectTransform());
    g->Populate(mesh);
  }
}

std::vector<Canvas*> Canvas::ActiveCanvases() {
  std::vector<Canvas*> list = R().canvases;
  std::stable_sort(list.begin(), list.end(), [](Canvas* a, Canvas* b) { return a->sortOrder() > b->sortOrder(); });
  return list;
}

Graphic* Canvas::Raycast(Vec2 pixel) {
  for (Canvas* c : ActiveCanvases()) {
    c->Layout();
    const auto& gs = c->graphics_;
    for (auto it = gs.rbegin(); it != gs.rend(); ++it) {
      Graphic* g = *it;
      if (!g->raycastTarget || !g->isActiveAndEnabled()) continue;
      RectTransform* rt = g->rectTransform();
      const Vec2 local = rt->ScreenToLocal(pixel);
      if (rt->rect().Contains(local) && g->HitTest(local)) return g;
    }
  }
  return nullptr;
}

}  // namespace velmora
