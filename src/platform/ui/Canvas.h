#pragma once
// A screen-space overlay: lays out the RectTransforms below it and draws their graphics in the
// renderer's UI pass, in hierarchy order (later children on top). The reference resolution is
// 1920x1080 matched on the short side: a landscape screen shows 1080 units of height (a
// portrait one 1080 of width) and the long side follows the aspect ratio, down to 4:3
// (1440x1080 units); a squarer screen shrinks the UI so a layout that fits 4:3 still fits.
// Lay screens out with anchors so 4:3 to 21:9 all work, and put what must stay visible under
// a SafeArea. Canvases draw in sortOrder; the highest takes the pointer first.
#include <vector>

#include "platform/object/Behaviour.h"
#include "platform/render/UiDrawList.h"
#include "platform/ui/RectTransform.h"

namespace velmora {

class Graphic;
class UiMesh;

/// On a direct child of a canvas: its rect covers the screen's safe area (Screen::safeArea),
/// whatever its anchors say. Backgrounds stay outside it; buttons and HUD go inside.
class SafeArea : public Behaviour {};

class Canvas : public Behaviour {
 public:
  /// Draw order among canvases (higher on top). Change through SetSortOrder.
  int sortOrder() const { return sortOrder_; }
  void SetSortOrder(int order);
  Vec2 referenceResolution{1920.f, 1080.f};
  /// Long side over short side that layouts are made to fit (4:3).
  float minimumAspect = 4.f / 3.f;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  /// The outermost canvas above (or this).
  Canvas* RootCanvas();
  /// Canvas units of the screen: 1080 on the short side (more on a screen squarer than 4:3).
  Vec2 size() const { return size_; }
  /// Screen pixels per canvas unit.
  float scaleFactor() const { return scale_; }

  /// Lays out every element for the current screen size.
  void Layout();
  void Layout(int screenWidth, int screenHeight);
  /// Lays out and appends this canvas's triangles.
  void Build(UiDrawList& out, int screenWidth, int screenHeight);

  /// The graphics in draw order (bottom first), as of the last layout. Graphics a mask hides
  /// completely are left out.
  const std::vector<Graphic*>& graphics() const { return graphics_; }
  /// The screen clip of each of graphics() (w == 0: unclipped).
  const std::vector<UiClipRect>& clips() const { return clips_; }

  /// Enabled root canvases, highest sort order first (pointer order).
  static std::vector<Canvas*> ActiveCanvases();
  /// The topmost raycast-target graphic under a screen pixel (laid out first), or nullptr.
  static Graphic* Raycast(Vec2 pixel);

 private:
  /// Puts this canvas into the UI pass at its sort order.
  void AddSource();
  void LayoutChildren(SceneObject& obj, const UiRect& parentRect, const glm::mat3& m, const UiClipRect& clip);
  /// The ring around the element selected with keys or a pad, when this canvas draws it.
  void DrawFocusRing(UiMesh& mesh);
  int sortOrder_ = 0;
  int sourceId_ = 0;
  float scale_ = 1.f;
  Vec2 size_{1920.f, 1080.f};
  float screenH_ = 1080.f;
  std::vector<Graphic*> graphics_;
  std::vector<UiClipRect> clips_;
};

}  // namespace velmora
