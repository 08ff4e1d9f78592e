#pragma once
// A scene object's icon on the minimap. Every enabled marker shows on the minimap of its
// scene; hiding the icon keeps the marker (a seated passenger, a checkpoint not yet current).
#include <vector>

#include "platform/object/Behaviour.h"
#include "platform/object/Math.h"
#include "platform/ui/Sprites.h"

namespace velmora {

class MapMarker : public Behaviour {
 public:
  SpriteRef icon;  ///< nullptr: a round dot
  Vec4 color{1.f, 0.8f, 0.2f, 1.f};
  float size = 34.f;  ///< canvas units
  /// Outside the map the icon waits on the rim, in the direction of its object; otherwise it
  /// is not drawn.
  bool clampToRim = true;
  /// The icon turns with its object's heading (cars); otherwise it stays upright.
  bool rotateWithObject = false;
  /// Drawn above markers of a lower order.
  int order = 0;

  bool iconVisible() const { return iconVisible_; }
  void SetIconVisible(bool on) { iconVisible_ = on; }

  /// enable: the marker shows on the minimap from the next drawn frame.
  void OnEnable() override;
  void OnDisable() override;

  /// Enabled markers in the order they were enabled (resolved now; do not keep the pointers).
  static std::vector<MapMarker*> Active();

 private:
  bool iconVisible_ = true;
};

}  // namespace velmora
