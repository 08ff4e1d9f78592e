#pragma once
// Building blocks for code-built screens: each makes a child object with a RectTransform and
// the widget's pieces, anchored at `anchor` of the parent (0..1, y up) with the given position
// and size in canvas units.
#include <string>

#include "platform/object/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"

namespace velmora::ui {

struct Place {
  Vec2 anchor{0.5f};
  Vec2 position{0.f};
  Vec2 size{100.f};
  Vec2 pivot{0.5f};
};

/// A root object with a Canvas and a RectTransform covering the screen.
Canvas* CreateCanvas(std::string name, int sortOrder = 0);
RectTransform* CreateRect(SceneObject* parent, std::string name, const Place& place);
Image* CreateImage(SceneObject* parent, std::string name, const Place& place, SpriteRef sprite = nullptr,
                   Vec4 color = Vec4(1.f));
Text* CreateText(SceneObject* parent, std::string name, const Place& place, std::string text, int fontSize = 36,
                 Text::Anchor alignment = Text::Anchor::MiddleCenter, Vec4 color = Vec4(1.f));
/// A rounded panel with a centred one-line label (child "Label") that shrinks to fit.
Button* CreateButton(SceneObject* parent, std::string name, const Place& place, std::string label,
                     Vec4 color = Vec4(0.2f, 0.45f, 0.9f, 1.f));
/// Background, fill ("Fill Area/Fill") and handle ("Handle Slide Area/Handle").
Slider* CreateSlider(SceneObject* parent, std::string name, const Place& place, float value = 0.f);
/// A panel with a text ("Text") and a grey placeholder ("Placeholder").
InputField* CreateInputField(SceneObject* parent, std::string name, const Place& place, std::string placeholder);

/// A panel (which also takes drags in the gaps) holding a masked "Viewport" and in it a
/// "Content" of contentSize anchored at its top left, ready for children; scrolled to the top.
ScrollRect* CreateScrollView(SceneObject* parent, std::string name, const Place& place, Vec2 contentSize,
                             Vec4 color = Vec4(0.14f, 0.16f, 0.21f, 1.f));

}  // namespace velmora::ui
