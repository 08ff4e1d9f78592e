/*
 * Shows a message sent to the popup as "UpdateMsg" and answers its buttons, each of which plays
 * the button sound before acting.
 */
#include "menus/PopupMsgListner.h"

#include "core/DB.h"
#include "core/SceneTable.h"
#include "core/Toolbox.h"
#include "flow/GameManager.h"
#include "flow/SoundManager.h"
#include "menus/MenuSounds.h"
#include "platform/app/Application.h"
#include "platform/app/Settings.h"
#include "platform/object/World.h"
#include "platform/ui/Text.h"

namespace velmora {
void PopupMsgListner::Awake() {
  RegisterMessage("UpdateMsg", [this](const std::any& a) {
    // The pointer form of any_cast yields null for any other type, so a payload such as a const
    // char* leaves the text unchanged.
    if (auto* s = std::any_cast<std::string>(&a)) UpdateMsg(*s);
  });
}

void PopupMsgListner::UpdateMsg(const std::string& str) {
  if (Text* t = msgTxt.Get()) t->text = str;
}

void PopupMsgListner::OnPress_Close() {
  PlayButtonSound();
  Destroy(sceneObject()->root());
}

void PopupMsgListner::OnPress_PrivacyPolicy() {
  PlayButtonSound();
  Application::OpenURL(Settings::GetString("privacyPolicyLink"));
}

void PopupMsgListner::OnPress_AgreeOfConsent() {
  PlayButtonSound();
  if (DB* db = Toolbox::DB()) db->prefs.SetFirstRun(false);
  if (GameManager* gm = Toolbox::GameManager()) gm->LoadScene(scenes::kMenu.index, false, 1.f);
  // Comes last because it destroys the root object this behaviour hangs from.
  OnPress_Close();
}

}  // namespace velmora
