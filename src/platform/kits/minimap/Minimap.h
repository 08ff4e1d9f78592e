#pragma once
// A corner map: the lines of the world (roads, water, parks) around its target, the markers
// of the scene, a route line and the target's own arrow, drawn on a UI canvas. The map turns
// with the target (its heading points up) or stays north-up (+Z up), as set.
//
// Map space is the minimap's rect space with the origin at its centre, in canvas units.
// World lines are given in the ground plane as (x, z).
#include <vector>

#include "platform/object/Event.h"
#include "platform/object/Math.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Widgets.h"

namespace velmora {

struct MinimapLine {
  std::vector<Vec2> points;  ///< world (x, z), a polyline
  float width = 10.f;        ///< world units
  Vec4 color{1.f};
};

/// A filled convex polygon (a block, a park, a piece of water).
struct MinimapArea {
  std::vector<Vec2> outline;  ///< world (x, z), convex
  Vec4 color{1.f};
};

class Minimap : public Graphic {
 public:
  enum class Shape { Round, Square };
  Shape shape = Shape::Round;
  /// true: the target's heading points up; false: north (+Z) up.
  bool rotateWithTarget = true;
  /// World units from the centre to the rim.
  float worldRadius = 150.f;
  Vec4 backgroundColor{0.16f, 0.19f, 0.17f, 1.f};  // opaque: the street behind must not show through
  Vec4 rimColor{0.95f, 0.95f, 0.92f, 1.f};
  Vec4 routeColor{0.25f, 0.62f, 1.f, 1.f};
  Vec4 targetColor{1.f, 1.f, 1.f, 1.f};
  float rimWidth = 6.f;      ///< canvas units
  float routeWidth = 7.f;    ///< world units
  float targetSize = 40.f;   ///< canvas units
  bool drawTargetArrow = true;
  /// A red pointer inside the rim towards north (+Z), for a map that turns.
  bool showNorth = true;
  Vec4 northColor{0.92f, 0.24f, 0.2f, 1.f};

  /// A click on the map, as the world point under it (y: the target's height).
  Event<Vec3> onMapClick;

  Minimap();

  void SetTarget(SceneObject* target) { target_ = Ref<SceneObject>(target); }
  SceneObject* target() const { return target_.Get(); }
  /// Centre of the map while it has no target.
  Vec3 fixedCenter{0.f};

  /// Drawn first, in order; then the lines, in order.
  void SetAreas(std::vector<MinimapArea> areas);
  const std::vector<MinimapArea>& areas() const { return areas_; }
  void SetLines(std::vector<MinimapLine> lines) { lines_ = std::move(lines); }
  const std::vector<MinimapLine>& lines() const { return lines_; }
  void SetRoute(std::vector<Vec3> points) { route_ = std::move(points); }
  void ClearRoute() { route_.clear(); }
  const std::vector<Vec3>& route() const { return route_; }

  /// The world point at the map's centre and the heading (degrees) that points up.
  Vec3 Center() const;
  float ViewHeading() const;
  /// Canvas units from the centre to the rim (half the smaller side of the rect).
  float MapRadius() const;
  float Scale() const { return MapRadius() / std::max(worldRadius, 1e-3f); }

  Vec2 WorldToMap(const Vec3& world) const;
  Vec3 MapToWorld(Vec2 map) const;
  /// Unit map-space direction of north (+Z).
  Vec2 NorthDirection() const;
  /// Whether a map-space point lies inside the map's shape (inside its rim).
  bool InsideMap(Vec2 map, float inset = 0.f) const;

  struct Placement {
    Vec2 position{0.f};  ///< map space
    bool visible = false;
    bool onRim = false;
  };
  /// Where an icon of the given size goes: at its world point when that fits inside the rim,
  /// else on the rim towards it (clamp) or nowhere.
  Placement Place(const Vec3& world, float iconSize, bool clamp) const;

  /// The world point under a screen pixel (top-left origin), when it falls on the map.
  bool ScreenToWorld(Vec2 pixel, Vec3& world) const;

  void Populate(UiMesh& mesh) override;
  bool HitTest(Vec2 local) const override;

 private:
  /// The world-to-map transform of this moment, worked out once per drawn frame.
  struct View {
    Vec2 center;
    float cos, sin, scale;
    Vec2 Map(float x, float z) const {
      const Vec2 d = Vec2(x - center.x, z - center.y) * scale;
      return Vec2(d.x * cos - d.y * sin, d.x * sin + d.y * cos);
    }
  };
  View CurrentView() const;
  Vec2 LocalCenter() const;
  void Clipped(UiMesh& mesh, const Vec2* poly, int count, uint32_t rgba) const;
  void Segment(UiMesh& mesh, Vec2 a, Vec2 b, float halfWidth, uint32_t rgba) const;
  void Disc(UiMesh& mesh, Vec2 c, float radius, int sides, uint32_t rgba, bool clip) const;
  void Icon(UiMesh& mesh, const SpriteRef& sprite, Vec2 at, float size, float angleDeg, uint32_t rgba) const;

  Ref<SceneObject> target_;
  std::vector<MinimapArea> areas_;
  std::vector<Vec4> areaBounds_;  // world min x, min z, max x, max z of each area
  std::vector<MinimapLine> lines_;
  std::vector<Vec3> route_;
  std::vector<Vec2> outline_;  // the map's shape in map space, counter-clockwise
};

/// Turns clicks on its minimap into onMapClick (on the same object as the Minimap).
class MinimapClick : public Selectable {
 public:
  void Awake() override;
  void OnPointerClick(const PointerEvent& e) override;
};

enum class MinimapCorner { TopLeft, TopRight, BottomLeft, BottomRight };

struct MinimapDef {
  MinimapCorner corner = MinimapCorner::TopRight;
  float size = 360.f;    ///< canvas units, both sides
  float margin = 24.f;   ///< from the screen edges
  Minimap::Shape shape = Minimap::Shape::Round;
  bool rotateWithTarget = true;
  float worldRadius = 150.f;
  bool clickable = true;
};

/// A minimap (and its click handler) as a child of a canvas object, in a screen corner.
Minimap* CreateMinimap(SceneObject* canvasObject, const MinimapDef& def = {});

}  // namespace velmora
