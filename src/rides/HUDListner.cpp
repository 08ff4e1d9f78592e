#include "rides/HUDListner.h"

#include "core/Toolbox.h"
#include "platform/object/SceneObject.h"
#include "platform/ui/Text.h"

namespace velmora {

void HUDListner::OnEnable() { Toolbox::Set_HudListner(this); }

void HUDListner::EnableHUD() {
  if (SceneObject* p = controlsPanel.Get()) p->SetActive(true);
}

void HUDListner::DisableHUD() {
  if (SceneObject* p = controlsPanel.Get()) p->SetActive(false);
}

bool HUDListner::controlsShown() const {
  SceneObject* p = controlsPanel.Get();
  return p && p->activeInHierarchy();
}

void HUDListner::SetObjective(const std::string& _txt) {
  if (Text* t = objectiveTxt.Get()) t->text = _txt;
  if (SceneObject* p = objectivePanel.Get()) p->SetActive(!_txt.empty());
}

void HUDListner::SetControlType(PlayerType _type) {
  controlType_ = _type;
  if (Text* t = controlsTxt.Get()) t->text = _type == PlayerType::Character ? characterControls : vehicleControls;
}

}  // namespace velmora
