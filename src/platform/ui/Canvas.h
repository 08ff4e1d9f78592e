#pragma once
// A screen-space overlay: lays out the RectTransforms below it and draws their graphics in the
// renderer's UI pass, in hierarchy order (later children on top). The reference resolution is
// 1920x1080 scaled by the screen height, so every screen shows 1080 units of height; the width
// follows the aspect ratio. Canvases draw in sortOrder; the highest takes the pointer first.
#include <vector>

#include "platform/object/Behaviour.h"
#include "platform/render/UiDrawList.h"
#include "platform/ui/RectTransform.h"

namespace velmora {

class Graphic;

class Canvas : public Behaviour {
 public:
  /// Draw order among canvases (higher on top). Change through SetSortOrder.
  int sortOrder() const { return sortOrder_; }
  void SetSortOrder(int order);
  Vec2 referenceResolution{1920.f, 1080.f};

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  /// The outermost canvas above (or this).
  Canvas* RootCanvas();
  /// Canvas units of the screen: (width / scale, 1080).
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
  int sortOrder_ = 0;
  int sourceId_ = 0;
  float scale_ = 1.f;
  Vec2 size_{1920.f, 1080.f};
  float screenH_ = 1080.f;
  std::vector<Graphic*> graphics_;
  std::vector<UiClipRect> clips_;
};

}  // namespace velmora
