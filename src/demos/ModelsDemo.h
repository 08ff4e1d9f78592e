#pragma once
// --demo models: every player taxi and character, pedestrian and traffic model on the demo
// street, one at a time under an orbiting camera or all at once. Left/Right (A/D) step through
// them, O shows the whole line-up, M walks, runs or stands the people, N toggles night (lamps
// and headlights), H the taxis' hazards.
#include <memory>
#include <string>
#include <vector>

#include "platform/object/Behaviour.h"
#include "platform/scene/SceneManager.h"

namespace velmora {
class Text;
}

namespace velmora::demos {

struct DemoPieces;

void BuildModelsDemo(SceneBuild& build);

class ModelsDemo : public Behaviour {
 public:
  struct Item {
    std::string name;
    Ref<SceneObject> object;
    float size = 1.f;  // how far the camera stands back
    Vec3 centre{0.f};  // what it looks at, from the model's origin
  };
  std::vector<Item> items;
  Ref<Text> label;

  int focus() const { return focus_; }
  bool overview() const { return overview_; }
  int moveState() const { return moveState_; }
  void Focus(int index);
  void ShowOverview();
  void SetNight(bool on);
  /// 0 idle, 1 walk, 2 run for every person.
  void SetMoveState(int state);

  void Start() override;
  void Update() override;

 private:
  friend void BuildModelsDemo(SceneBuild& build);
  void PlaceCamera(float dt);
  std::shared_ptr<DemoPieces> pieces_;
  int focus_ = 0;
  bool overview_ = false;
  bool night_ = false;
  int moveState_ = 1;
  float orbit_ = 0.f;
};

}  // namespace velmora::demos
