/*
 * Turns world targets into screen markers and steers a 3D arrow that also draws a road route on
 * the minimap. The marker's late update hands the target's viewport point and camera-space point
 * to the placement function, which works in pixels, and converts the result to canvas units.
 * Giving the arrow a target attaches a marker to it unless it already has one. The arrow remembers
 * only the marker it added, so dropping it leaves a target's own marker alone.
 */
#include "cameras/TargetIndicator.h"

#include <algorithm>
#include <any>
#include <cmath>

#include "cameras/CameraManager.h"
#include "core/Toolbox.h"
#include "platform/kits/minimap/Minimap.h"
#include "platform/object/SceneObject.h"
#include "platform/object/World.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiBuilder.h"

namespace velmora {
namespace {
constexpr const char* kIndicatorCanvas = "TargetIndicators";
}

IndicatorPlacement PlaceIndicator(const Vec3& viewport, const Vec3& local, float width, float height,
                                  float edgeBuffer) {
  IndicatorPlacement out;
  const bool behind = local.z <= 0.f;
  out.outOfScreen = behind || viewport.x < 0.f || viewport.x > 1.f || viewport.y < 0.f || viewport.y > 1.f;
  // Capping the margin at half the size keeps low <= high, which std::clamp requires: width 100
  // with a buffer of 60 gives 50 for both.
  const float lo = std::min(edgeBuffer, width * 0.5f), hiX = width - lo;
  const float loY = std::min(edgeBuffer, height * 0.5f), hiY = height - loY;
  const Vec2 centre(width * 0.5f, height * 0.5f);
  if (!behind) {
    // The margin applies in view too: at viewport x 0.01 on a 1000-pixel screen with a buffer of
    // 60, the marker sits at 60, not 10.
    out.position = Vec2(std::clamp(viewport.x * width, lo, hiX), std::clamp(viewport.y * height, loY, hiY));
  } else {
    // Behind the lens the projection is mirrored: go from the centre the way the target lies
    // (straight behind reads as below) out to the margin.
    Vec2 d(local.x, local.y);
    if (glm::length(d) < 1e-5f) d = Vec2(0.f, -1.f);
    // Each value is the scale at which d reaches that margin, and the smaller is met first. On
    // 1000 x 600 with a buffer of 60, d = (2, 1) gives 220 and 240, so the marker lands at (940,
    // 520). The huge value rules out an axis with almost no movement.
    const float sx = std::fabs(d.x) > 1e-6f ? (hiX - centre.x) / std::fabs(d.x) : 1e30f;
    const float sy = std::fabs(d.y) > 1e-6f ? (hiY - centre.y) / std::fabs(d.y) : 1e30f;
    out.position = centre + d * std::min(sx, sy);
  }
  out.angle = std::atan2(local.y, local.x) * 57.29578f;
  // With no sideways offset atan2 could point the arrow anywhere, so it is set downward to match
  // the bottom-edge position.
  if (behind && std::fabs(local.x) < 1e-5f && std::fabs(local.y) < 1e-5f) out.angle = -90.f;
  return out;
}

void TargetIndicator::Start() {
  if (!mainCamera) mainCamera = Camera::main();
  if (!mainCanvas) {
    // A canvas of their own under every other, so markers pass beneath the map, the HUD and
    // the popups.
    SceneObject* shared = CurrentWorld().Find(kIndicatorCanvas);
    mainCanvas = shared ? shared->GetBehaviour<Canvas>() : ui::CreateCanvas(kIndicatorCanvas, -10);
  }
  Canvas* canvas = mainCanvas.Get();
  if (!canvas) return;
  // The icon lives under the canvas, not under the target, so OnDestroy has to remove it.
  SceneObject* o = canvas->sceneObject()->CreateChild(sceneObject()->name + ": OTI icon");
  auto* rt = o->AddBehaviour<RectTransform>();
  rt->SetAnchor(Vec2(0.f), Vec2(0.f), Vec2(iconSize));
  rt->scale = m_targetIconScale;
  auto* img = o->AddBehaviour<Image>();
  img->sprite = m_targetIconOnScreen;
  img->color = iconColor;
  img->raycastTarget = false;
  m_icon = rt;
  m_iconImage = img;
  o->SetActive(false);
}

bool TargetIndicator::iconShown() const {
  RectTransform* rt = m_icon.Get();
  return rt && rt->sceneObject()->activeSelf();
}

void TargetIndicator::LateUpdate() {
  RectTransform* rt = m_icon.Get();
  Image* img = m_iconImage.Get();
  if (!rt || !img) return;
  // Hidden first, so a return for lack of a camera or canvas leaves no stale marker showing.
  rt->sceneObject()->SetActive(false);
  // The camera may change between walking and driving.
  Camera* cam = mainCamera.Get();
  // The fallback stays local: mainCamera is kept and used again once it is enabled.
  if (!cam || !cam->isActiveAndEnabled()) cam = Camera::main();
  Canvas* canvas = mainCanvas.Get();
  if (!cam || !canvas) return;
  const Vec3 world = sceneObject()->position();
  const Vec3 viewport = cam->WorldToViewportPoint(world);
  const Vec3 local = cam->sceneObject()->InverseTransformPoint(world);
  const float w = float(cam->pixelWidth()), h = float(cam->pixelHeight());
  const IndicatorPlacement p = PlaceIndicator(viewport, local, w, h, m_edgeBuffer);
  m_outOfScreen = p.outOfScreen;
  // Pixels become canvas units: at scale 2, pixel 940 becomes 470. The floor prevents division by
  // zero.
  const float scale = std::max(canvas->scaleFactor(), 1e-4f);
  rt->anchoredPosition = p.position / scale;
  if (!m_outOfScreen) {
    rt->rotation = 0.f;
    img->sprite = m_targetIconOnScreen;
    rt->sceneObject()->SetActive(showOnScreen);
  } else {
    img->sprite = m_targetIconOffScreen;
    if (PointTarget) rt->rotation = p.angle;
    rt->sceneObject()->SetActive(true);
  }
}

void TargetIndicator::OnDestroy() {
  if (RectTransform* rt = m_icon.Get()) Destroy(rt->sceneObject());
}

// --- the 3D arrow

SceneObject* ArrowPointerHandler::Follower() const {
  CameraManager* cameras = Toolbox::CameraManager();
  return cameras ? cameras->player.Get() : nullptr;
}

ArrowPointerHandler::ArrowPointerHandler() {
  RegisterMessage("SetTarget", [this](const std::any& a) {
    // The pointer form of any_cast yields null for a payload of another type, which then clears
    // the target instead of throwing.
    const auto* r = std::any_cast<Ref<SceneObject>>(&a);
    SetTarget(r ? r->Get() : nullptr);
  });
}

void ArrowPointerHandler::DropMarker() {
  // Removes just the behaviour, not the target object it sits on.
  if (TargetIndicator* m = marker_.Get()) Destroy(m);
  marker_ = nullptr;
}

void ArrowPointerHandler::SetTarget(SceneObject* _target) {
  target = _target;
  sceneObject()->SetActive(true);
  ClearRoute();
  DropMarker();
  if (_target && !_target->GetBehaviour<TargetIndicator>()) {
    auto* m = _target->AddBehaviour<TargetIndicator>();
    m->m_targetIconOnScreen = markerOnScreen;
    m->m_targetIconOffScreen = markerOffScreen;
    marker_ = m;
  }
  SceneObject* from = Follower();
  // The map gets a route only when SetGoal succeeds; otherwise it stays cleared from above.
  if (_target && from && roadGraph && tracker_.SetGoal(*roadGraph, from->position(), _target->position()))
    if (Minimap* map = minimap.Get()) map->SetRoute(tracker_.points());
}

void ArrowPointerHandler::ClearRoute() {
  tracker_.Clear();
  if (Minimap* map = minimap.Get()) map->ClearRoute();
}

void ArrowPointerHandler::LateUpdate() {
  SceneObject* goal = target.Get();
  if (!goal) {
    ClearRoute();
    DropMarker();
    sceneObject()->SetActive(false);
    return;
  }
  SceneObject* from = Follower();
  // Without a followed object the arrow holds its place and keeps its target.
  if (!from) return;
  const Vec3 at = from->position() + Vec3(0.f, height, 0.f);
  sceneObject()->SetPosition(at);
  Vec3 aim = goal->position();
  aim.y = at.y;  // level, so it reads as a compass over the roof
  if (glm::length(aim - at) > 1e-3f) sceneObject()->LookAt(aim);
  // The route shrinks as it is driven; leaving it finds a new one from here.
  if (roadGraph && tracker_.active()) {
    tracker_.Update(*roadGraph, from->position());
    if (Minimap* map = minimap.Get()) map->SetRoute(tracker_.points());
  }
}

}  // namespace velmora
