/*
 * Keeps the screen's whole root alive across scene loads and copies the game manager's progress
 * into the bar while a load exists.
 */
#include "menus/Loading.h"

#include "core/Toolbox.h"
#include "flow/GameManager.h"
#include "platform/object/World.h"
#include "platform/ui/Image.h"

namespace velmora {

void Loading::Start() { DontDestroyOnLoad(sceneObject()->root()); }

void Loading::Update() {
  Image* bar = loadingBar.Get();
  GameManager* gm = Toolbox::GameManager();
  if (bar && gm && gm->async) bar->SetFillAmount(gm->async->progress);
}

}  // namespace velmora
