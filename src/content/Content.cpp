#include "content/Content.h"

#include "content/audio/GameClips.h"
#include "core/DB.h"
#include "core/Toolbox.h"
#include "flow/GameManager.h"
#include "flow/SoundManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/object/Log.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneManager.h"

namespace velmora::content {

/// The persistent service object: registry first, so the profile storage can reach it when it
/// loads on creation.
static void BuildServices(Scene& scene) {
  SceneObject* services = scene.CreateObject("Services");
  services->AddBehaviour<Toolbox>();
  services->AddBehaviour<GameManager>();
  auto* sound = services->AddBehaviour<SoundManager>();
  DB* db = services->AddBehaviour<DB>();
  services->AddBehaviour<GameClips>();
  // Effects overlap on one source; the music loops on its own child so the two volumes stay apart.
  sound->audioo = services->CreateChild("Effects")->AddBehaviour<AudioSource>();
  auto* music = services->CreateChild("Music")->AddBehaviour<AudioSource>();
  music->loop = true;
  sound->bgMusicSource = music;
  if (auto profile = Resources::Load<Prefs>("DefaultProfile")) {
    db->prefs = *profile;
  } else {
    Log::Error("Bootstrap: no authored default profile; a new player starts from a blank record");
  }
}

void RegisterAll() {
  // Build index 0: the bootstrap scene, opened once at start-up.
  SceneManager::Register(0, "Bootstrap", [](SceneBuild& build) { BuildServices(build.scene()); });
}

}  // namespace velmora::content
