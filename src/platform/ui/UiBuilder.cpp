/*
 * Assembles widgets from scene objects and behaviours in code. CreateRect makes and anchors a
 * child object, CreateImage and CreateText add a graphic to one, and the button, slider, input
 * field and scroll view are put together from these and then handed references to their parts.
 * Inner parts made with an empty Place get its default 100 by 100 box only until the Stretch that
 * follows. The pointer a widget function returns is a behaviour on that widget's root object, so
 * its sceneObject() is the place to add more.
 */
#include "platform/ui/UiBuilder.h"

#include "platform/object/World.h"

namespace velmora::ui {

Canvas* CreateCanvas(std::string name, int sortOrder) {
  SceneObject* o = World::Current()->CreateObject(std::move(name));
  o->AddBehaviour<RectTransform>();
  auto* c = o->AddBehaviour<Canvas>();
  c->SetSortOrder(sortOrder);
  return c;
}

RectTransform* CreateRect(SceneObject* parent, std::string name, const Place& p) {
  SceneObject* o = parent->CreateChild(std::move(name));
  auto* rt = o->AddBehaviour<RectTransform>();
  rt->SetAnchor(p.anchor, p.position, p.size, p.pivot);
  return rt;
}

Image* CreateImage(SceneObject* parent, std::string name, const Place& place, SpriteRef sprite, Vec4 color) {
  auto* rt = CreateRect(parent, std::move(name), place);
  auto* img = rt->sceneObject()->AddBehaviour<Image>();
  img->sprite = std::move(sprite);
  img->color = color;
  // Reads img->sprite because the parameter has been moved from. A missing sprite, or one with no
  // border, keeps the default image type.
  if (img->sprite && img->sprite->border != Vec4(0.f)) img->type = Image::Type::Sliced;
  return img;
}

Text* CreateText(SceneObject* parent, std::string name, const Place& place, std::string text, int fontSize,
                 Text::Anchor alignment, Vec4 color) {
  auto* rt = CreateRect(parent, std::move(name), place);
  auto* t = rt->sceneObject()->AddBehaviour<Text>();
  t->text = std::move(text);
  t->fontSize = fontSize;
  t->alignment = alignment;
  t->color = color;
  return t;
}

Button* CreateButton(SceneObject* parent, std::string name, const Place& place, std::string label, Vec4 color) {
  Image* bg = CreateImage(parent, std::move(name), place, Sprites::Get("Panel"), color);
  auto* b = bg->sceneObject()->AddBehaviour<Button>();
  b->targetGraphic = bg;
  // The font takes 45% of the button's height, capped at 44 and cut to a whole number: a height of
  // 50 gives 22, a height of 120 gives 44 instead of 54.
  Text* t = CreateText(bg->sceneObject(), "Label", {}, std::move(label), int(std::min(place.size.y * 0.45f, 44.f)));
  t->rectTransform()->Stretch(8.f, 4.f, 8.f, 4.f);
  t->bold = true;
  t->wrap = false;  // one line that shrinks to fit reads better on a button than two
  return b;
}

Slider* CreateSlider(SceneObject* parent, std::string name, const Place& place, float value) {
  RectTransform* root = CreateRect(parent, std::move(name), place);
  SceneObject* o = root->sceneObject();
  const float h = place.size.y;
  Image* track = CreateImage(o, "Background", {}, Sprites::Get("PanelSmall"), Vec4(0.25f, 0.27f, 0.32f, 1.f));
  // Insets of 35% of the height leave a bar 30% high: a 40 unit slider gets a 12 unit track.
  track->rectTransform()->Stretch(0.f, h * 0.35f, 0.f, h * 0.35f);
  RectTransform* area = CreateRect(o, "Fill Area", {});
  // Same insets as the track, so the fill lies exactly over it.
  area->Stretch(0.f, h * 0.35f, 0.f, h * 0.35f);
  Image* fill = CreateImage(area->sceneObject(), "Fill", {}, Sprites::Get("PanelSmall"), Vec4(0.3f, 0.8f, 0.45f, 1.f));
  fill->rectTransform()->Stretch();
  fill->raycastTarget = false;
  RectTransform* slide = CreateRect(o, "Handle Slide Area", {});
  slide->Stretch();
  // Anchored at the left middle of a full-width area, so moving its anchor x from 0 to 1 carries
  // the handle's centre from edge to edge. It is a square of the slider's height.
  Image* handle = CreateImage(slide->sceneObject(), "Handle", {Vec2(0.f, 0.5f), Vec2(0.f), Vec2(h)}, Sprites::Get("Knob"));
  auto* s = o->AddBehaviour<Slider>();
  s->targetGraphic = handle;
  s->fillRect = fill->rectTransform();
  s->handleRect = handle->rectTransform();
  // Comes after the rects are assigned, since this call positions both. The range is still the
  // default 0..1 here, so a caller who widens it has to set the value again.
  s->SetValueWithoutNotify(value);
  // The whole slider takes the pointer: an invisible hit area behind its track and handle.
  auto* hit = o->AddBehaviour<Image>();
  hit->color = Vec4(0.f);
  return s;
}

InputField* CreateInputField(SceneObject* parent, std::string name, const Place& place, std::string placeholder) {
  Image* bg = CreateImage(parent, std::move(name), place, Sprites::Get("PanelSmall"), Vec4(0.95f, 0.95f, 0.97f, 1.f));
  // One size for placeholder and typed text, half the height and at most 40, so the line does not
  // change size when typing starts.
  const int size = int(std::min(place.size.y * 0.5f, 40.f));
  Text* ph = CreateText(bg->sceneObject(), "Placeholder", {}, std::move(placeholder), size, Text::Anchor::MiddleLeft,
                        Vec4(0.55f, 0.55f, 0.6f, 1.f));
  ph->rectTransform()->Stretch(16.f, 4.f, 16.f, 4.f);
  Text* t = CreateText(bg->sceneObject(), "Text", {}, "", size, Text::Anchor::MiddleLeft, Vec4(0.1f, 0.1f, 0.12f, 1.f));
  t->rectTransform()->Stretch(16.f, 4.f, 16.f, 4.f);
  t->wrap = false;
  t->shrinkToFit = false;  // typed text runs on at one size
  auto* f = bg->sceneObject()->AddBehaviour<InputField>();
  f->targetGraphic = bg;
  f->textComponent = t;
  f->placeholder = ph;
  return f;
}

ScrollRect* CreateScrollView(SceneObject* parent, std::string name, const Place& place, Vec2 contentSize, Vec4 color) {
  Image* bg = CreateImage(parent, std::move(name), place, Sprites::Get("PanelSmall"), color);
  SceneObject* o = bg->sceneObject();
  // Inset a little, so the panel's rounded corners stay clear of the clipped content.
  RectTransform* view = CreateRect(o, "Viewport", {});
  view->Stretch(6.f, 6.f, 6.f, 6.f);
  view->sceneObject()->AddBehaviour<RectMask>();
  // Anchor and pivot are both the top left corner (y up), so position zero puts the content's top
  // on the viewport's top and longer content runs out below.
  RectTransform* content = CreateRect(view->sceneObject(), "Content", {Vec2(0.f, 1.f), Vec2(0.f), contentSize, Vec2(0.f, 1.f)});
  auto* scroll = o->AddBehaviour<ScrollRect>();
  scroll->viewport = view;
  scroll->content = content;
  return scroll;
}

}  // namespace velmora::ui
