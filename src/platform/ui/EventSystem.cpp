#include "platform/ui/EventSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "platform/input/Input.h"
#include "platform/object/Object.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Widgets.h"

namespace velmora {
namespace {

struct Held {
  ObjectId target;  // null: the press was swallowed or hit nothing
  ObjectId scroll;  // the scroll view the press landed in, if any
  bool scrolling = false;  // the scroll view has taken this pointer over
  Vec2 pressPosition{0.f};
  Vec2 last{0.f};
};

struct State {
  std::map<int, Held> pointers;
  ObjectId hovered;
  ObjectId selected;
  // The selection came from keys or a pad: show where it is.
  bool focusVisible = false;
  // The last selected member of each group, by the group's object.
  std::map<uint64_t, ObjectId> lastInGroup;
  FocusStyle focusStyle;
};
State& S() {
  static State s;
  return s;
}

Selectable* Resolve(ObjectId id) {
  if (!id) return nullptr;
  return dynamic_cast<Selectable*>(ObjectTable::Resolve(id));
}

ScrollRect* ResolveScroll(ObjectId id) {
  if (!id) return nullptr;
  auto* s = dynamic_cast<ScrollRect*>(ObjectTable::Resolve(id));
  return s && s->isActiveAndEnabled() ? s : nullptr;
}

Selectable* HandlerOf(Graphic* g) { return g ? g->sceneObject()->GetBehaviourInParent<Selectable>() : nullptr; }

// The scroll view a pointer over g would drag: the nearest above it, when the pointer is
// inside its viewport.
ScrollRect* ScrollAt(Graphic* g, Vec2 pixel) {
  if (!g) return nullptr;
  auto* s = g->sceneObject()->GetBehaviourInParent<ScrollRect>();
  if (!s || !s->isActiveAndEnabled() || !s->viewRect() || !s->viewRect()->ContainsScreenPoint(pixel)) return nullptr;
  return s;
}

void Press(int id, Vec2 pos) {
  auto& held = S().pointers[id];
  held = Held{};
  held.pressPosition = held.last = pos;
  Graphic* g = Canvas::Raycast(pos);
  Selectable* s = HandlerOf(g);
  if (s && !s->IsInteractable()) s = nullptr;  // blocks, does nothing
  // A widget that drags by itself (a slider) keeps the pointer; anything else in a scroll view
  // hands it over once it moves.
  if (!s || !s->handlesDrag())
    if (ScrollRect* scroll = ScrollAt(g, pos)) held.scroll = scroll->Id();
  if (s) {
    held.target = s->Id();
    if (Resolve(S().selected) != s) EventSystem::SetSelected(s->focusable ? s : nullptr);
    s->OnPointerDown({id, pos, pos, Vec2(0.f)});
  } else {
    EventSystem::SetSelected(nullptr);
  }
}

void Drag(int id, Vec2 pos) {
  auto it = S().pointers.find(id);
  if (it == S().pointers.end()) return;
  Held& held = it->second;
  const Vec2 delta = pos - held.last;
  if (delta == Vec2(0.f)) return;
  held.last = pos;
  const PointerEvent e{id, pos, held.pressPosition, delta};
  if (ScrollRect* scroll = ResolveScroll(held.scroll); scroll && !held.scrolling) {
    if (glm::length(pos - held.pressPosition) > scroll->dragThresholdPixels() && scroll->OnBeginDrag(e)) {
      held.scrolling = true;
      // The press becomes a scroll: the widget under it lets go without a click.
      if (Selectable* s = Resolve(held.target)) {
        held.target = ObjectId{};
        s->OnPointerUp(e);
      }
    }
  }
  if (held.scrolling) {
    if (ScrollRect* scroll = ResolveScroll(held.scroll)) scroll->OnDrag(e);
    return;
  }
  if (Selectable* s = Resolve(held.target)) s->OnDrag(e);
}

void ReleasePointer(int id, Vec2 pos, bool canceled) {
  auto it = S().pointers.find(id);
  if (it == S().pointers.end()) return;
  const Held held = it->second;
  S().pointers.erase(it);
  if (held.scrolling)
    if (ScrollRect* scroll = ResolveScroll(held.scroll)) scroll->OnEndDrag({id, pos, held.pressPosition, pos - held.last});
  Selectable* s = Resolve(held.target);
  if (!s) return;
  const PointerEvent e{id, pos, held.pressPosition, pos - held.last};
  s->OnPointerUp(e);
  if (!canceled && s->IsInteractable() && HandlerOf(Canvas::Raycast(pos)) == s) s->OnPointerClick(e);
}

std::vector<Selectable*> Navigable() {
  std::vector<Selectable*> out;
  for (Canvas* c : Canvas::ActiveCanvases()) {
    for (auto* s : c->sceneObject()->GetBehavioursInChildren<Selectable>())
      if (s->IsInteractable() && s->focusable) out.push_back(s);
  }
  return out;
}

// The object whose selectables form s's group: the nearest SelectionGroup or scroll view
// above it; a selectable outside any group is a group of its own.
const Object* GroupOf(Selectable* s) {
  for (SceneObject* o = s->sceneObject(); o; o = o->parent()) {
    if (auto* g = o->GetBehaviour<SelectionGroup>(); g && g->enabled()) return o;
    if (o != s->sceneObject())
      if (auto* sr = o->GetBehaviour<ScrollRect>(); sr && sr->enabled()) return o;
  }
  return s;
}

Vec2 CenterOf(Selectable* s) {
  auto* rt = s->GetBehaviour<RectTransform>();
  return rt ? rt->ScreenCenter() : Vec2(0.f);
}

void Select(Selectable* s) {
  if (!s) return;
  EventSystem::SetSelected(s);
  S().focusVisible = true;
  S().lastInGroup[GroupOf(s)->Id().Key()] = s->Id();
  // A selection that moved out of a scroll view's sight brings itself into view.
  if (auto* scroll = s->sceneObject()->GetBehaviourInParent<ScrollRect>(); scroll && scroll->isActiveAndEnabled())
    if (auto* rt = s->GetBehaviour<RectTransform>()) scroll->ScrollIntoView(*rt);
  s->OnNavigatedTo();
}

// Tab: the next (or previous) group, at the member selected there last (else its first).
void NavigateGroup(int step) {
  const auto list = Navigable();
  if (list.empty()) return;
  std::vector<const Object*> groups;
  for (Selectable* s : list)
    if (std::find(groups.begin(), groups.end(), GroupOf(s)) == groups.end()) groups.push_back(GroupOf(s));
  Selectable* cur = Resolve(S().selected);
  const auto at = cur ? std::find(groups.begin(), groups.end(), GroupOf(cur)) : groups.end();
  size_t g = 0;
  if (at != groups.end()) g = (size_t(at - groups.begin()) + groups.size() + size_t(step)) % groups.size();
  else if (step < 0) g = groups.size() - 1;
  const Object* group = groups[g];
  Selectable* pick = nullptr;
  if (auto it = S().lastInGroup.find(group->Id().Key()); it != S().lastInGroup.end())
    if (Selectable* last = Resolve(it->second); last && std::find(list.begin(), list.end(), last) != list.end() &&
                                                GroupOf(last) == group)
      pick = last;
  if (!pick)
    for (Selectable* s : list)
      if (GroupOf(s) == group) {
        pick = s;
        break;
      }
  Select(pick);
}

// Arrows and the d-pad: the nearest selectable in that direction on screen, in the current
// group first, then in any group (so a pad alone reaches everything).
void NavigateSpatial(Vec2 dir) {
  const auto list = Navigable();
  if (list.empty()) return;
  Selectable* cur = Resolve(S().selected);
  if (!cur || std::find(list.begin(), list.end(), cur) == list.end()) {
    Select(list.front());
    return;
  }
  const Vec2 from = CenterOf(cur);
  const Object* group = GroupOf(cur);
  auto best = [&](bool sameGroup) -> Selectable* {
    Selectable* pick = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (Selectable* s : list) {
      if (s == cur || (GroupOf(s) == group) != sameGroup) continue;
      const Vec2 d = CenterOf(s) - from;
      const float along = d.x * dir.x + d.y * dir.y;
      if (along <= 1.f) continue;
      const float across = std::fabs(d.x * dir.y - d.y * dir.x);
      // Straight ahead beats nearer but off to the side.
      const float score = along + 2.f * across;
      if (score < bestScore) bestScore = score, pick = s;
    }
    return pick;
  };
  Selectable* next = best(true);
  if (!next) next = best(false);
  if (next) Select(next);
}

void Keyboard() {
  Selectable* sel = Resolve(S().selected);
  if (sel && !sel->IsInteractable()) {
    EventSystem::SetSelected(nullptr);
    sel = nullptr;
  }
  const bool captured = sel && sel->capturesKeyboard();
  const bool pad = Input::gamepadCount() > 0;
  auto padDown = [&](GamepadButton b) { return pad && Input::GetGamepadButtonDown(0, b); };
  // Tab always moves on, out of a field being edited too (which ends the edit).
  const bool shift = Input::GetKey(Key::LeftShift) || Input::GetKey(Key::RightShift);
  if (Input::GetKeyDown(Key::Tab)) NavigateGroup(shift ? -1 : 1);
  if (padDown(GamepadButton::RightShoulder)) NavigateGroup(1);
  if (padDown(GamepadButton::LeftShoulder)) NavigateGroup(-1);
  sel = Resolve(S().selected);
  if (!(sel && sel->capturesKeyboard()) && !captured) {
    if (sel && (Input::GetKeyDown(Key::Return) || Input::GetKeyDown(Key::KeypadEnter) ||
                Input::GetKeyDown(Key::Space) || padDown(GamepadButton::A)))
      sel->OnSubmit();
    // Screen directions, y down.
    Vec2 dir(0.f);
    if (Input::GetKeyDown(Key::LeftArrow) || padDown(GamepadButton::DPadLeft)) dir.x -= 1.f;
    if (Input::GetKeyDown(Key::RightArrow) || padDown(GamepadButton::DPadRight)) dir.x += 1.f;
    if (Input::GetKeyDown(Key::UpArrow) || padDown(GamepadButton::DPadUp)) dir.y -= 1.f;
    if (Input::GetKeyDown(Key::DownArrow) || padDown(GamepadButton::DPadDown)) dir.y += 1.f;
    sel = Resolve(S().selected);
    if (dir != Vec2(0.f)) {
      // The selected widget may use the direction itself (a slider steps left and right).
      if (!(sel && sel->OnMove(Vec2(dir.x, -dir.y)))) NavigateSpatial(dir);
    }
  }
  if ((sel = Resolve(S().selected))) sel->OnUpdateSelected();
}

}  // namespace

void EventSystem::Process() {
  if (Canvas::ActiveCanvases().empty()) {
    S().pointers.clear();
    return;
  }
  // The mouse.
  if (Input::mousePresent()) {
    const Vec2 m = Input::mousePosition();
    Graphic* g = Canvas::Raycast(m);
    Selectable* over = HandlerOf(g);
    Selectable* was = Resolve(S().hovered);
    if (over != was) {
      if (was) was->OnPointerExit();
      if (over) over->OnPointerEnter();
      S().hovered = over ? over->Id() : ObjectId{};
    }
    if (const float wheel = Input::GetAxis("Mouse ScrollWheel"); wheel != 0.f)
      if (ScrollRect* scroll = ScrollAt(g, m)) scroll->OnScroll(wheel);
    if (Input::GetMouseButtonDown(MouseButton::Left)) Press(-1, m);
    if (Input::GetMouseButton(MouseButton::Left)) Drag(-1, m);
    if (Input::GetMouseButtonUp(MouseButton::Left)) ReleasePointer(-1, m, false);
  }
  // Fingers, each on its own.
  for (int i = 0; i < Input::touchCount(); ++i) {
    const Touch t = Input::GetTouch(i);
    switch (t.phase) {
      case TouchPhase::Began: Press(t.fingerId, t.position); break;
      case TouchPhase::Moved: Drag(t.fingerId, t.position); break;
      case TouchPhase::Stationary: break;
      case TouchPhase::Ended:
      case TouchPhase::Canceled:
        // A tap that began and ended within one frame still presses first.
        if (!S().pointers.count(t.fingerId)) Press(t.fingerId, t.position - t.deltaPosition);
        Drag(t.fingerId, t.position);
        ReleasePointer(t.fingerId, t.position, t.phase == TouchPhase::Canceled);
        break;
    }
  }
  Keyboard();
}

Selectable* EventSystem::selected() { return Resolve(S().selected); }

bool EventSystem::focusVisible() { return S().focusVisible && Resolve(S().selected) != nullptr; }
const FocusStyle& EventSystem::focusStyle() { return S().focusStyle; }
void EventSystem::SetFocusStyle(const FocusStyle& style) { S().focusStyle = style; }

void EventSystem::SetSelected(Selectable* s) {
  Selectable* old = Resolve(S().selected);
  S().focusVisible = false;  // navigation turns it back on
  if (old == s) return;
  S().selected = s ? s->Id() : ObjectId{};
  if (old) old->OnDeselect();
  if (s) s->OnSelect();
}

void EventSystem::Release(Selectable* s) {
  if (!s) return;
  for (auto it = S().pointers.begin(); it != S().pointers.end();) {
    if (it->second.target == s->Id()) {
      const PointerEvent e{it->first, it->second.last, it->second.pressPosition, Vec2(0.f)};
      it = S().pointers.erase(it);
      s->OnPointerUp(e);
    } else {
      ++it;
    }
  }
  if (S().hovered == s->Id()) S().hovered = ObjectId{};
  if (S().selected == s->Id()) {
    S().selected = ObjectId{};
    s->OnDeselect();
  }
}

bool EventSystem::IsPointerOverUi(int pointerId) {
  Vec2 p = Input::mousePosition();
  if (pointerId >= 0) {
    bool found = false;
    for (int i = 0; i < Input::touchCount(); ++i)
      if (Input::GetTouch(i).fingerId == pointerId) p = Input::GetTouch(i).position, found = true;
    if (!found) return false;
  }
  return Canvas::Raycast(p) != nullptr;
}

}  // namespace velmora
