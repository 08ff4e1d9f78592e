/*
 * Lets the player drive a car through the generated city, switch its look and follow a route to a
 * point clicked on the minimap. BuildCityDemo builds the city, then adds the car, camera, HUD, map
 * and beacon and hands them to a CityDemo behaviour. A map click goes to SetDestination, which
 * finds the route and shows it; Update then feeds the car's position to the tracker, redraws the
 * remaining line and ends the route on arrival. The scene references are checked before use, so a
 * missing label or map only drops its own output.
 */
#include "demos/CityDemo.h"

#include <cmath>
#include <string>

#include "content/city/CityBuilder.h"
#include "content/city/CityLayout.h"
#include "content/city/CityLook.h"
#include "content/city/CityMap.h"
#include "platform/kits/minimap/MapMarker.h"
#include "platform/kits/minimap/Minimap.h"
#include "platform/render/MeshRenderer.h"
#include "demos/DriveDemo.h"
#include "demos/RenderDemo.h"
#include "platform/audio/AudioSource.h"
#include "platform/input/Input.h"
#include "content/models/VehicleLights.h"
#include "content/players/VehicleSound.h"
#include "platform/kits/vehicle/CarController.h"
#include "platform/kits/vehicle/ChaseCamera.h"
#include "platform/object/Log.h"
#include "platform/object/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/ui/UiBuilder.h"

namespace velmora::demos {

using content::CityLook;

namespace {

// Display text only. The keys for looks, map, start, view and reset are read in CityDemo::Update,
// so a changed key has to be changed in both places.
const char* kHelp =
    "<color=#FFD24A>W/S</color> drive  <color=#FFD24A>A/D</color> steer  "
    "<color=#FFD24A>Space</color> handbrake  <color=#FFD24A>1-4</color> Day/Night/Autumn/Snow  "
    "<color=#FFD24A>M</color> map  <color=#FFD24A>click map</color> destination  "
    "<color=#FFD24A>N</color> next start  <color=#FFD24A>C</color> view  <color=#FFD24A>R</color> reset  <color=#FFD24A>Backspace</color> start";

}  // namespace

// Runs the current variant through SetVariant once more, so that the lamps, draw distance, grip
// and label set there match the city from the beginning.
void CityDemo::Start() {
  if (CityLook* look = CityLook::Active()) SetVariant(look->variant());
}

void CityDemo::SetVariant(CitySceneType type) {
  CityLook* look = CityLook::Active();
  if (!look) return;
  // This has to come first: the look() calls below must return the new variant's headlights, draw
  // distance and name.
  look->SetVariant(type);
  // The taxi's lamps follow the look by themselves; switch them now rather than within a second.
  if (CarController* c = car.Get())
    if (auto* lights = c->sceneObject()->GetBehaviour<content::VehicleLights>()) {
      lights->SetHeadlights(look->look().headlights);
      lights->followCity = true;
    }
  if (Camera* cam = Camera::main()) cam->farClipPlane = look->look().drawDistance;
  if (CarController* c = car.Get()) look->ApplyGrip(*c);
  if (Text* t = lookLabel.Get()) t->text = look->look().name;
  Log::Info("City demo: ", look->look().name);
}

// Returns false without touching the current route when there is no car or no road graph. When the
// search itself fails, the old route is replaced: the line is cleared, the beacon hidden and the
// label says so.
bool CityDemo::SetDestination(const Vec3& world) {
  CarController* c = car.Get();
  if (!c || !graph_) return false;
  route_ = graph_->FindRoute(c->sceneObject()->position(), world);
  hasDestination_ = route_.found;
  // Keeps the requested point, which may lie away from the route's last point; the arrival test in
  // Update measures against both.
  destination_ = world;
  tracker_.Follow(route_, world);
  if (Minimap* map = minimap.Get()) {
    if (route_.found)
      map->SetRoute(route_.points);
    else
      map->ClearRoute();
  }
  if (SceneObject* b = beacon.Get()) {
    b->SetActive(route_.found);
    // The beacon stands at the end of the route, not at the requested point.
    if (route_.found) b->SetPosition(route_.points.back());
  }
  if (Text* t = routeLabel.Get())
    t->text = route_.found ? "Route " + std::to_string(int(std::lround(route_.length))) + " m"
                           : "No route there";
  return route_.found;
}

// Moves the car to a start. The 0.3 lift sets it down from just above the given point, and
// DirectResetCar follows the move. Snap comes last because the chase camera needs the car's new
// position.
void CityDemo::Place(const Vec3& at, float heading) {
  CarController* c = car.Get();
  if (!c) return;
  c->sceneObject()->SetPositionAndRotation(at + Vec3(0.f, 0.3f, 0.f), math::Euler(0.f, heading, 0.f));
  c->DirectResetCar();
  if (Camera* cam = Camera::main())
    if (auto* chase = cam->sceneObject()->GetBehaviour<velmora::ChaseCamera>()) chase->Snap();
}

void CityDemo::Respawn() {
  // Index 0 matches spawn, which BuildCityDemo takes from the layout's first start, so the next N
  // press goes on to start 1.
  spawnIndex_ = 0;
  Place(spawn, spawnHeading);
}

void CityDemo::Update() {
  static constexpr Key kKeys[4] = {Key::Alpha1, Key::Alpha2, Key::Alpha3, Key::Alpha4};
  // Relies on the four city values being consecutive from Day on: key 3 has i = 2 and gives Day +
  // 2, Autumn. It stands before the car check, so looks can be switched without a car.
  for (int i = 0; i < 4; ++i)
    if (Input::GetKeyDown(kKeys[i])) SetVariant(CitySceneType(int(CitySceneType::Day) + i));
  CarController* c = car.Get();
  if (!c) return;
  if (Input::GetKeyDown(Key::R)) c->DirectResetCar();
  if (Input::GetKeyDown(Key::M))
    if (Minimap* map = minimap.Get()) map->sceneObject()->SetActive(!map->sceneObject()->activeSelf());
  if (Input::GetKeyDown(Key::C)) {
    overview_ = !overview_;
    if (Camera* cam = Camera::main()) {
      // The chase camera is switched off for the overview, as it would otherwise compete with the
      // positioning further down for the same camera.
      if (auto* chase = cam->sceneObject()->GetBehaviour<velmora::ChaseCamera>()) chase->SetEnabled(!overview_);
      // From up there the fogged land runs on past the streets' draw distance.
      if (CityLook* look = CityLook::Active()) cam->farClipPlane = overview_ ? 1500.f : look->look().drawDistance;
    }
  }
  if (Input::GetKeyDown(Key::Backspace)) Respawn();
  if (Input::GetKeyDown(Key::N)) {
    // The layout's free-roam starts in turn.
    auto layout = content::SharedCityLayout();
    if (layout && !layout->spawns.empty()) {
      // Wraps around: with three starts the presses from the beginning give 1, 2, 0.
      spawnIndex_ = (spawnIndex_ + 1) % int(layout->spawns.size());
      const auto& s = layout->spawns[size_t(spawnIndex_)];
      Place(s.position, s.heading);
      Log::Info("City demo: start ", s.id);
    }
  }
  if (c->sceneObject()->position().y < -20.f) {
    Log::Warning("City demo: the car fell off the map; back to the start");
    Respawn();
  }
  if (overview_) {
    // High behind the car, looking down the way it faces.
    if (Camera* cam = Camera::main()) {
      SceneObject* o = c->sceneObject();
      Vec3 fwd = o->forward();
      // Dropping the height and normalising keeps the camera offset the same on slopes. For a car
      // at the origin facing +z, the camera sits at (0, 80, -70) and looks at (0, 0, 40).
      fwd.y = 0.f;
      fwd = math::Normalized(fwd);
      cam->sceneObject()->SetPosition(o->position() - fwd * 70.f + Vec3(0.f, 80.f, 0.f));
      cam->sceneObject()->LookAt(o->position() + fwd * 40.f);
    }
  }
  // On the way the driven part of the line falls away; leaving the route finds a new one.
  if (hasDestination_ && graph_ && tracker_.active()) {
    // The tracker must see the new position before its points and remaining length are read.
    // route_ stays as SetDestination found it; only the tracker's line changes.
    tracker_.Update(*graph_, c->sceneObject()->position());
    if (Minimap* map = minimap.Get()) map->SetRoute(tracker_.points());
    if (Text* t = routeLabel.Get()) t->text = "Route " + std::to_string(int(std::lround(tracker_.remaining()))) + " m";
  }
  // Arrived: the route is done.
  if (hasDestination_ && glm::length(Vec2(c->sceneObject()->position().x - destination_.x,
                                          c->sceneObject()->position().z - destination_.z)) < 12.f &&
      route_.found && glm::length(route_.points.back() - c->sceneObject()->position()) < 12.f) {
    // Reached only when the car is under 12 from the requested point, height ignored, and under 12
    // from the route's end in all three axes. At 8 from the one and 15 from the other the route
    // goes on. Clearing the flag stops both the tracking and this test.
    hasDestination_ = false;
    if (Minimap* map = minimap.Get()) map->ClearRoute();
    if (SceneObject* b = beacon.Get()) b->SetActive(false);
    if (Text* t = routeLabel.Get()) t->text = "Arrived";
  }
  // The sign is dropped, so a speed of -12.6 reads 13 km/h.
  if (Text* t = speedLabel.Get()) t->text = std::to_string(std::lround(std::fabs(c->speed()))) + " km/h";
}

void BuildCityDemo(SceneBuild& build) {
  content::BuildCity(build, CitySceneType::Day);
  build.Step([](Scene& scene) {
    auto layout = content::SharedCityLayout();
    // Used when the layout is absent or has no starts; otherwise the first start replaces both
    // values.
    Vec3 spawn(0.f, 0.3f, 0.f);
    float heading = 0.f;
    if (layout && !layout->spawns.empty()) {
      spawn = layout->spawns[0].position;
      heading = layout->spawns[0].heading;
    }
    CarController* car = SpawnPlayerVehicle(0, spawn + Vec3(0.f, 0.3f, 0.f), heading);
    // Without a car nothing below is created: no camera, HUD or CityDemo behaviour.
    if (!car) return;

    SceneObject* camObj = scene.CreateObject("Main Camera");
    camObj->tag = "MainCamera";
    auto* cam = camObj->AddBehaviour<Camera>();
    cam->fieldOfView = 60.f;
    cam->nearClipPlane = 0.5f;
    // A starting value: CityDemo::Start replaces it with the draw distance of the active look, if
    // there is one.
    cam->farClipPlane = 440.f;
    auto* chase = camObj->AddBehaviour<velmora::ChaseCamera>();
    chase->SetTarget(car->sceneObject());

    SceneObject* root = scene.CreateObject("CityDemo");
    auto* demo = root->AddBehaviour<CityDemo>();
    demo->car = car;
    // Stored without the lift given to the car above, because Place adds its own 0.3 on each
    // respawn.
    demo->spawn = spawn;
    demo->spawnHeading = heading;
    // Without a layout graph_ stays null, and SetDestination then refuses each click.
    if (layout) demo->graph_ = std::make_shared<nav::RoadGraph>(city::BuildRoadGraph(*layout));
    if (auto* sound = car->sceneObject()->GetBehaviour<content::VehicleSound>()) demo->engine = sound->engine;

    Canvas* canvas = ui::CreateCanvas("HUD");
    SceneObject* hud = canvas->sceneObject();
    Image* panel = ui::CreateImage(hud, "SpeedPanel", {Vec2(1.f, 0.f), Vec2(-170.f, 80.f), Vec2(280.f, 110.f)},
                                   Sprites::Get("Panel"), Vec4(0.06f, 0.07f, 0.1f, 0.7f));
    panel->raycastTarget = false;
    demo->speedLabel = ui::CreateText(panel->sceneObject(), "Speed", {Vec2(0.5f), Vec2(0.f, 12.f), Vec2(260.f, 70.f)},
                                      "0 km/h", 56, Text::Anchor::MiddleCenter);
    demo->lookLabel = ui::CreateText(panel->sceneObject(), "Look", {Vec2(0.5f, 0.f), Vec2(0.f, 22.f), Vec2(260.f, 36.f)},
                                     "Day", 28, Text::Anchor::MiddleCenter, Vec4(1.f, 0.84f, 0.3f, 1.f));
    demo->routeLabel = ui::CreateText(hud, "Route", {Vec2(1.f, 0.f), Vec2(-170.f, 172.f), Vec2(300.f, 40.f)}, "",
                                      28, Text::Anchor::MiddleCenter);
    MinimapDef mapDef;
    mapDef.corner = MinimapCorner::BottomLeft;
    mapDef.size = 340.f;
    mapDef.worldRadius = 220.f;
    Minimap* map = CreateMinimap(hud, mapDef);
    if (layout) city::DrawCityOnMinimap(*map, *layout);
    map->SetTarget(car->sceneObject());
    // The returned bool is not needed here, since a failed search already shows in the route
    // label.
    map->onMapClick.Add(demo, [demo](Vec3 world) { demo->SetDestination(world); });
    demo->minimap = map;
    // The destination: a tall glowing post seen over the roofs, and its dot on the map.
    SceneObject* beacon = scene.CreateObject("Destination");
    auto glow = Material::Create("Beacon", Vec4(0.25f, 0.62f, 1.f, 0.45f), BlendMode::Additive);
    // Unlit and free of fog, the post keeps its colour at a distance and in the night look.
    glow->unlit = true;
    glow->fog = false;
    AddMesh(beacon, "Post", primitives::Cylinder(1.2f, 60.f, 12), glow, {0.f, 30.f, 0.f});
    auto* marker = beacon->AddBehaviour<MapMarker>();
    marker->color = {0.25f, 0.62f, 1.f, 1.f};
    marker->order = 2;
    // Hidden until SetDestination finds a route; Update hides it again on arrival.
    beacon->SetActive(false);
    demo->beacon = beacon;

    Image* strip = ui::CreateImage(hud, "HelpStrip", {Vec2(0.5f, 1.f), Vec2(0.f, -28.f), Vec2(1700.f, 48.f)},
                                   Sprites::Get("Panel"), Vec4(0.06f, 0.07f, 0.1f, 0.6f));
    // The strip is display only, so it is kept from taking pointer hits, like the speed panel.
    strip->raycastTarget = false;
    ui::CreateText(strip->sceneObject(), "Help", {Vec2(0.5f), Vec2(0.f), Vec2(1680.f, 44.f)}, kHelp, 24,
                   Text::Anchor::MiddleCenter);
  });
}

}  // namespace velmora::demos
