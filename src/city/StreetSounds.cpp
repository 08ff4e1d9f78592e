#include "city/StreetSounds.h"

#include <cmath>

#include "city/Pedestrian.h"
#include "city/PedestrianSpawnerNew.h"
#include "city/PedestrianSystemManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/object/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/time/Time.h"

namespace velmora {

int StreetSounds::footstepsPlaying_ = 0;

float StreetSounds::Attenuation(float distance, float range) {
  if (!(range > 0.f) || distance >= range) return 0.f;
  const float k = 1.f - math::Clamp01(distance / range);
  return k * k;
}

float StreetSounds::Pan(const Vec3& listener, const Vec3& forward, const Vec3& source,
                        float width) {
  const Vec3 to{source.x - listener.x, 0.f, source.z - listener.z};
  const float d = math::Magnitude(to);
  const float f = std::hypot(forward.x, forward.z);
  if (d < 1.f || f < 1e-4f) return 0.f;
  // The listener's right on the ground: forward turned a quarter clockwise seen from above.
  const Vec3 right{forward.z / f, 0.f, -forward.x / f};
  return math::Clamp(glm::dot(to / d, right), -1.f, 1.f) * width;
}

void StreetSounds::Start() {
  agent_ = GetBehaviour<Pedestrian>();
}

void StreetSounds::OnEnable() {
  // Placed anew: the first look comes at once.
  PauseHooks(kUpdate, false);
  firstCheck_ = true;
}

void StreetSounds::OnDisable() {
  SetAudible(false, 0.f);
  nextHorn_ = 0.f;
}

void StreetSounds::SetAudible(bool on, float volume) {
  AudioSource* src = loopSource.Get();
  if (kind == Kind::Footsteps) {
    if (on && !counted_ && footstepsPlaying_ >= maxFootsteps) on = false;
    if (on != counted_) footstepsPlaying_ += on ? 1 : -1;
    counted_ = on;
  }
  if (!src) return;
  src->volume = volume;
  if (on && !src->isPlaying()) src->Play();
  // Asking whether it plays services the whole mixer (every source in the city); stopping a
  // silent source costs nothing, and most of the street is out of earshot.
  if (!on) src->Stop();
}

void StreetSounds::Update() {
  // Four times a second is often enough for a loudness, a side and a horn; in the frames
  // between the hook rests (not called at all: thousands of agents each frame otherwise). The
  // first look comes at once, the one after it a part of the wait early, so a street placed
  // in one frame is not heard to in the same frames after.
  RestHooks(kUpdate, firstCheck_ ? kCheckEvery * Pedestrian::SpreadPhase() : kCheckEvery);
  firstCheck_ = false;
  Pedestrian* a = agent_.Get();
  if (!a) return;
  if (kind == Kind::Engine && hornClip) {
    if (a->blockedTime() >= hornDelay && Time::time() >= nextHorn_) {
      if (AudioSource* src = loopSource.Get()) src->PlayOneShot(hornClip, maxVolume);
      ++horns_;
      nextHorn_ = Time::time() + hornRepeat;
    }
  }
  PedestrianSystemManager* m = a->manager.Get();
  PedestrianSpawnerNew* s = m ? m->spawner.Get() : nullptr;
  if (!s) return;
  const float k = Attenuation(
      math::Distance(sceneObject()->position(), s->sceneObject()->position()), audibleRange);
  const bool moving = a->movementType != Pedestrian::MovementType::IDLE;
  // An idling engine still hums, quieter; people standing make no steps.
  const bool on = k > 0.f && (kind == Kind::Engine || moving);
  if (AudioSource* src = loopSource.Get()) {
    // Heard from the camera the player looks through.
    const Camera* cam = Camera::main();
    if (!cam && !Camera::enabledCameras().empty()) cam = Camera::enabledCameras().front();
    const SceneObject* ear = cam ? cam->sceneObject() : s->sceneObject();
    src->panStereo = Pan(ear->position(), math::Forward(ear->rotation()), sceneObject()->position(),
                         panWidth);
  }
  SetAudible(on, maxVolume * k * (kind == Kind::Engine && !moving ? 0.5f : 1.f));
}

}  // namespace velmora
