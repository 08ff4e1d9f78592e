/*
 * Shows the vehicles and people of the game as a still line-up with a camera that circles one of
 * them at a time. BuildModelsDemo spawns each model, parks it, measures what it draws and stores
 * it in items with a size and a centre. The ModelsDemo behaviour works from that list: the keys
 * change focus_, overview_, night_ or moveState_, and PlaceCamera turns the first two into a
 * camera pose every frame. A model whose template can't be loaded gets no entry, so the rest still
 * works.
 */
#include "demos/ModelsDemo.h"

#include <cmath>

#include "content/agents/Agents.h"
#include "content/models/HumanModel.h"
#include "content/models/VehicleLights.h"
#include "content/players/CharacterAnimation.h"
#include "content/players/Players.h"
#include "core/GameTypes.h"
#include "demos/RenderDemo.h"
#include "flow/LevelData.h"
#include "platform/animation/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/input/Input.h"
#include "platform/kits/character/ThirdPersonCharacter.h"
#include "platform/kits/vehicle/CarController.h"
#include "platform/object/Log.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Resources.h"
#include "platform/time/Time.h"
#include "platform/ui/UiBuilder.h"

namespace velmora::demos {
namespace {

const char* kHelp =
    "<color=#FFD24A>Left/Right</color> next model   <color=#FFD24A>O</color> line-up   "
    "<color=#FFD24A>M</color> stand / walk / run   <color=#FFD24A>N</color> night   "
    "<color=#FFD24A>H</color> hazards";

// Indexed by the MoveState number that SetMoveState sends to the animators, so the order matters.
const char* kMoveNames[3] = {"standing", "walking", "running"};

SceneObject* Spawn(const std::string& path, const Vec3& at, float heading) {
  TemplateRef t = Resources::LoadTemplate(path);
  return t ? t->Instantiate(at, math::Euler(0.f, heading, 0.f)) : nullptr;
}

// A showroom piece stands still: no keyboard driving or walking, no engine running.
void Park(SceneObject* o) {
  // Only the driving is switched off. The CarController stays enabled, as the H key still calls it
  // for the hazards.
  if (auto* car = o->GetBehaviour<CarController>()) car->canControl = false;
  if (auto* walker = o->GetBehaviour<ThirdPersonCharacter>()) walker->SetEnabled(false);
  if (auto* a = o->GetBehaviour<content::CharacterAnimation>()) a->SetEnabled(false);
  for (AudioSource* s : o->GetBehavioursInChildren<AudioSource>(true)) s->SetEnabled(false);
}

// The box round everything the model draws, in world space.
Bounds DrawnBounds(const SceneObject& o) {
  // Starts inside out, so the first box added sets both corners. If nothing is drawn it stays that
  // way, which the test below detects; a 1 m box at the object then gives the camera a usable
  // size.
  Bounds all{Vec3(1e9f), Vec3(-1e9f)};
  for (MeshRenderer* r : o.GetBehavioursInChildren<MeshRenderer>())
    if (r->mesh) {
      // A mesh's bounds are in its own space, so they are moved to world space before parts with
      // different transforms are joined.
      const Bounds b = r->mesh->bounds().Transformed(r->sceneObject()->localToWorldMatrix());
      all.Encapsulate(b.min);
      all.Encapsulate(b.max);
    }
  if (all.max.x < all.min.x) return Bounds::FromCenterSize(o.position(), Vec3(1.f));
  return all;
}

}  // namespace

void ModelsDemo::Start() {
  SetMoveState(moveState_);
  Focus(0);
}

void ModelsDemo::Focus(int index) {
  if (items.empty()) return;
  const int n = int(items.size());
  // In C++ the remainder of a negative number is negative, hence the second step. With 10 items,
  // -1 gives -1, then 9, the last one; 10 gives 0.
  focus_ = ((index % n) + n) % n;
  overview_ = false;
  orbit_ = 0.f;
  if (Text* t = label.Get())
    t->text = items[size_t(focus_)].name + "   <color=#9AA4B8>" + std::to_string(focus_ + 1) + " / " +
              std::to_string(n) + "</color>";
  // A step of zero seconds moves the camera to the new model at once without turning the orbit.
  PlaceCamera(0.f);
}

// Leaves focus_ alone, so an arrow key goes on from the model shown before the line-up.
void ModelsDemo::ShowOverview() {
  overview_ = true;
  if (Text* t = label.Get()) t->text = "The line-up";
  PlaceCamera(0.f);
}

void ModelsDemo::SetNight(bool on) {
  night_ = on;
  if (pieces_) ApplyLook(*pieces_, on ? DemoLook::Night : DemoLook::Day);
  for (Item& item : items)
    if (SceneObject* o = item.object.Get())
      if (auto* lights = o->GetBehaviour<content::VehicleLights>()) lights->SetHeadlights(on);
}

// Expects 0 to 2. The HumanRig test keeps the number from the animators of anything that is not a
// person.
void ModelsDemo::SetMoveState(int state) {
  moveState_ = state;
  for (Item& item : items)
    if (SceneObject* o = item.object.Get())
      if (o->GetBehaviour<content::HumanRig>())
        if (auto* anim = o->GetBehaviour<Animator>()) anim->SetInteger("MoveState", state);
}

void ModelsDemo::PlaceCamera(float dt) {
  Camera* cam = Camera::main();
  if (!cam || items.empty()) return;
  SceneObject* c = cam->sceneObject();
  if (overview_) {
    c->SetPosition({0.5f, 14.f, -16.f});
    c->LookAt({1.f, 0.f, 20.f});
    return;
  }
  const Item& item = items[size_t(focus_)];
  SceneObject* o = item.object.Get();
  if (!o) return;
  // A full turn takes 20 seconds. The angle is not advanced in the line-up view, and Focus sets it
  // back to 0.
  orbit_ += dt * 18.f;  // degrees per second round the model
  const float yaw = glm::radians(60.f + orbit_);
  // The distance grows with the model, plus a metre so that small ones aren't too close. A size of
  // 2.5 gives 6.5 m, with the camera about 1.2 m above the centre.
  const float dist = 1.f + item.size * 2.2f;
  // The stored centre is relative to the object, so the view stays on a model that has moved since
  // it was measured.
  const Vec3 centre = o->position() + item.centre;
  c->SetPosition(centre + Vec3(std::sin(yaw) * dist, item.size * 0.35f + 0.3f, std::cos(yaw) * dist));
  c->LookAt(centre);
}

void ModelsDemo::Update() {
  if (Input::GetKeyDown(Key::RightArrow) || Input::GetKeyDown(Key::D)) Focus(focus_ + 1);
  if (Input::GetKeyDown(Key::LeftArrow) || Input::GetKeyDown(Key::A)) Focus(focus_ - 1);
  if (Input::GetKeyDown(Key::O)) ShowOverview();
  if (Input::GetKeyDown(Key::M)) {
    SetMoveState((moveState_ + 1) % 3);
    Log::Info("Models demo: people ", kMoveNames[moveState_]);
  }
  if (Input::GetKeyDown(Key::N)) SetNight(!night_);
  if (Input::GetKeyDown(Key::H))
    for (Item& item : items)
      if (SceneObject* o = item.object.Get())
        if (auto* car = o->GetBehaviour<CarController>()) car->ToggleHazardIndicators();
  // Last, so the camera follows a key pressed in this same frame.
  PlaceCamera(Time::deltaTime());
}

void BuildModelsDemo(SceneBuild& build) {
  // Both registrations come before the first Spawn, which looks the templates up by path.
  content::RegisterPlayers();
  content::RegisterAgents();
  Scene& scene = build.scene();
  auto pieces = std::make_shared<DemoPieces>();
  MakeStreetParts(scene, *pieces);
  BuildStreet(scene, *pieces);
  SceneObject* ground = scene.CreateObject("GroundCollider");
  ground->SetPosition({0.f, -1.f, 100.f});
  ground->AddBehaviour<BoxCollider>()->SetSize({200.f, 2.f, 260.f});

  SceneObject* root = scene.CreateObject("ModelsDemo");
  auto* demo = root->AddBehaviour<ModelsDemo>();
  demo->pieces_ = pieces;
  auto add = [&](std::string name, SceneObject* o) {
    if (!o) return;
    Park(o);
    const Bounds b = DrawnBounds(*o);
    // The size is half the box's diagonal: a 2 x 1.5 x 4 m model gives about 2.36. The centre is
    // stored as an offset from the object's position, as PlaceCamera adds the position back.
    demo->items.push_back({std::move(name), o, glm::length(b.size()) * 0.5f, b.center() - o->position()});
  };
  // Taxis down the right lane, traffic down the left, people on the right-hand pavement.
  for (int i = 0; i < content::kPlayerVehicleCount; ++i)
    add(std::string("Player vehicle ") + std::to_string(i) + ": " + content::PlayerVehicleName(i),
        Spawn(PlayerTemplatePath(PlayerType::Vehicle, i), {2.8f, 0.05f, 8.f * float(i)}, 0.f));
  // Characters stand every 2.5 m from z = 0 and pedestrians every 2 m from z = 12. Five characters
  // end at z = 10; a sixth, at 12.5, would stand among the pedestrians.
  for (int i = 0; i < content::kPlayerCharacterCount; ++i)
    add(std::string("Character ") + std::to_string(i) + ": " + content::PlayerCharacterName(i),
        Spawn(PlayerTemplatePath(PlayerType::Character, i), {7.2f, 0.2f, 2.5f * float(i)}, 90.f));
  for (int i = 0; i < content::kPedestrianLookCount; ++i)
    add(std::string("Pedestrian ") + std::to_string(i) + ": " + content::PedestrianLookName(i),
        Spawn(content::PedestrianTemplatePath(i), {7.2f, 0.2f, 12.f + 2.f * float(i)}, 90.f));
  // Where the next traffic model may begin. Lengths differ, so each is spawned first, measured,
  // and then moved so that its near end lies here, with 1.5 m left after it. A 4 m car is centred
  // at 2 and moves this to 5.5; a 10 m model after it is centred at 10.5. One that fails to spawn
  // takes no room.
  float z = 0.f;
  for (int i = 0; i < content::kTrafficModelCount; ++i) {
    SceneObject* v = Spawn(content::TrafficTemplatePath(i), {-2.8f, 0.f, 0.f}, 180.f);
    if (!v) continue;
    const float half = DrawnBounds(*v).extents().z;
    v->SetPosition({-2.8f, 0.f, z + half});
    z += 2.f * half + 1.5f;
    add(std::string("Traffic ") + std::to_string(i) + ": " + content::TrafficModelName(i), v);
  }

  // PlaceCamera works through Camera::main() and does nothing without one, and this scene has no
  // camera rig to supply it.
  SceneObject* camObj = scene.CreateObject("Main Camera");
  camObj->tag = "MainCamera";
  auto* cam = camObj->AddBehaviour<Camera>();
  cam->fieldOfView = 50.f;
  cam->nearClipPlane = 0.2f;
  cam->farClipPlane = 400.f;

  Canvas* canvas = ui::CreateCanvas("HUD");
  SceneObject* hud = canvas->sceneObject();
  Image* strip = ui::CreateImage(hud, "HelpStrip", {}, Sprites::Get("Panel"), Vec4(0.06f, 0.07f, 0.1f, 0.6f));
  strip->rectTransform()->StretchAcross(1.f, -32.f, 56.f, 20.f, 20.f);
  strip->raycastTarget = false;
  Text* keys = ui::CreateText(strip->sceneObject(), "Help", {}, kHelp, 28, Text::Anchor::MiddleCenter);
  keys->rectTransform()->Stretch(10.f, 3.f, 10.f, 3.f);
  Image* panel = ui::CreateImage(hud, "NamePanel", {}, Sprites::Get("Panel"), Vec4(0.06f, 0.07f, 0.1f, 0.7f));
  panel->rectTransform()->StretchAcross(0.f, 60.f, 70.f, 300.f, 300.f);
  panel->raycastTarget = false;
  // Empty for now; Focus writes the first model's name when Start runs.
  demo->label = ui::CreateText(panel->sceneObject(), "Name", {}, "", 40, Text::Anchor::MiddleCenter);
  demo->label.Get()->rectTransform()->Stretch(10.f, 3.f, 10.f, 3.f);
  ApplyLook(*pieces, DemoLook::Day);
}

}  // namespace velmora::demos
