#include "platform/ui/Canvas.h"

#include <algorithm>

#include "platform/input/InputInternal.h"
#include "platform/input/InputSimulator.h"
#include "platform/render/EnabledSet.h"
#include "platform/render/Screen.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/Widgets.h"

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
  // The reference's short side maps to the screen's short side (landscape or portrait), so
  // every shape shows the same height of UI; a screen squarer than minimumAspect shrinks the
  // UI instead, so a layout made to fit 4:3 is never cut at the sides.
  const float refShort = std::min(referenceResolution.x, referenceResolution.y) > 0.f
                             ? std::min(referenceResolution.x, referenceResolution.y)
                             : 1080.f;
  const float shortPx = float(std::min(screenWidth, screenHeight));
  const float longPx = float(std::max(screenWidth, screenHeight));
  const float aspect = std::max(minimumAspect, 1.f);
  scale_ = std::min(shortPx / refShort, longPx / (refShort * aspect));
  size_ = Vec2(float(screenWidth), float(screenHeight)) / scale_;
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
    if (auto* safe = child->GetBehaviour<SafeArea>(); safe && safe->enabled() && &obj == sceneObject()) {
      // Covers the screen area nothing (a notch, rounded corners, a bar) hides.
      const ScreenRect area = Screen::safeArea();
      const float w = float(Screen::width()), h = float(Screen::height());
      if (w > 0.f && h > 0.f) {
        rt->anchorMin = Vec2(float(area.x) / w, 1.f - float(area.y + area.h) / h);
        rt->anchorMax = Vec2(float(area.x + area.w) / w, 1.f - float(area.y) / h);
        rt->sizeDelta = Vec2(0.f), rt->anchoredPosition = Vec2(0.f);
      }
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
  DrawFocusRing(mesh);
}

void Canvas::DrawFocusRing(UiMesh& mesh) {
  if (!EventSystem::focusVisible()) return;
  Selectable* sel = EventSystem::selected();
  auto* rt = sel ? sel->GetBehaviour<RectTransform>() : nullptr;
  if (!rt || !sel->isActiveAndEnabled() || !rt->canvas() || rt->canvas()->RootCanvas() != this) return;
  // Drawn by the canvas that lays the element out, clipped as the element's own graphic is;
  // an element scrolled wholly out of its mask shows no ring.
  Graphic* own = sel->GetBehaviour<Graphic>();
  UiClipRect clip{};
  bool found = own == nullptr;
  for (size_t i = 0; i < graphics_.size() && !found; ++i)
    if (graphics_[i] == own) clip = clips_[i], found = true;
  if (!found) return;
  if (clip.w > 0) {
    Vec2 c[4];
    rt->GetScreenCorners(c);
    Vec2 mn = c[0], mx = c[0];
    for (const Vec2& p : c) mn = glm::min(mn, p), mx = glm::max(mx, p);
    const UiClipRect box{int(mn.x), int(mn.y), std::max(1, int(mx.x - mn.x)), std::max(1, int(mx.y - mn.y))};
    if (!ui_clip::Intersect(clip, box)) return;
  }
  const FocusStyle& style = EventSystem::focusStyle();
  const UiRect r = rt->rect();
  const float t = style.thickness;
  const Vec2 mn = r.min - Vec2(style.outset), mx = r.max() + Vec2(style.outset);
  const uint32_t rgba = PackColor(style.color);
  mesh.Begin(*rt);
  mesh.SetClip(clip);
  const Vec2 uv(0.f);
  mesh.AddRect(mn, Vec2(mx.x, mn.y + t), uv, uv, rgba, nullptr);              // bottom
  mesh.AddRect(Vec2(mn.x, mx.y - t), mx, uv, uv, rgba, nullptr);              // top
  mesh.AddRect(Vec2(mn.x, mn.y + t), Vec2(mn.x + t, mx.y - t), uv, uv, rgba, nullptr);  // left
  mesh.AddRect(Vec2(mx.x - t, mn.y + t), Vec2(mx.x, mx.y - t), uv, uv, rgba, nullptr);  // right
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
