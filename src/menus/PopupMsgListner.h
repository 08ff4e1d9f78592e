#pragma once
// The message popup, also the first-run consent screen: a message, a close button, and on the
// consent screen the privacy-policy and agree buttons.
#include <string>

#include "platform/object/Behaviour.h"

namespace velmora {

class Text;

class PopupMsgListner : public Behaviour {
 public:
  Ref<Text> msgTxt;

  /// creation: takes its message from the game manager as "UpdateMsg".
  void Awake() override;

  void UpdateMsg(const std::string& str);
  void OnPress_Close();
  void OnPress_PrivacyPolicy();
  /// The player agrees: firstRun cleared, the menu scene 1 s later, the popup closes.
  void OnPress_AgreeOfConsent();
};

}  // namespace velmora
