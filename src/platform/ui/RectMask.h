#pragma once
// Clips everything its descendants draw to its rectangle on screen (the axis-aligned box
// around it when rotated); masks inside masks intersect. Pointer hits outside the rectangle
// do not reach the clipped children either. The mask's own graphics are not clipped.
#include <optional>

#include "platform/object/Behaviour.h"
#include "platform/render/UiDrawList.h"

namespace velmora {

class RectMask : public Behaviour {
 public:
  /// The clip rectangle in screen pixels (top-left origin) from the last layout; w or h may
  /// be 0 when the rectangle has no area.
  UiClipRect ScreenRect() const;
};

namespace ui_clip {
/// The area both clips share; nullopt when they do not overlap (nothing is visible).
/// A clip with w == 0 on input means "no clip" (an empty mask is the caller's to hide).
std::optional<UiClipRect> Intersect(const UiClipRect& a, const UiClipRect& b);
bool Contains(const UiClipRect& c, float x, float y);
}  // namespace ui_clip

}  // namespace velmora
