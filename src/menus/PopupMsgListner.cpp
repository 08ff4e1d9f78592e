#include "menus/PopupMsgListner.h"

#include "core/DB.h"
#include "core/Toolbox.h"
#include "flow/GameManager.h"
#include "flow/SoundManager.h"
#include "platform/app/Application.h"
#include "platform/app/Settings.h"
#include "platform/object/World.h"
#include "platform/ui/Text.h"

namespace velmora {
namespace {
void ButtonSound() {
  if (SoundManager* s = Toolbox::Soundmanager()) s->PlaySound(s->buttonPress);
}
}  // namespace

void PopupMsgListner::Awake() {
  RegisterMessage("UpdateMsg", [this](const std::any& a) {
    if (auto* s = std::any_cast<std::string>(&a)) UpdateMsg(*s);
  });
}

void PopupMsgListner::UpdateMsg(const std::string& str) {
  if (Text* t = msgTxt.Get()) t->text = str;
}

void PopupMsgListner::OnPress_Close() {
  ButtonSound();
  Destroy(sceneObject()->root());
}

void PopupMsgListner::OnPress_PrivacyPolicy() {
  ButtonSound();
  Application::OpenURL(Settings::GetString("privacyPolicyLink"));
}

void PopupMsgListner::OnPress_AgreeOfConsent() {
  ButtonSound();
  if (DB* db = Toolbox::DB()) db->prefs.SetFirstRun(false);
  if (GameManager* gm = Toolbox::GameManager()) gm->LoadScene(1, false, 1.f);
  OnPress_Close();
}

}  // namespace velmora
