#pragma once
// The scene-loader kit. One SceneLoader lives on a persistent object; callers ask it to load a
// scene by the name of an entry of its scene list (kept in build-index order). It shows its own
// loading screen over everything, fills the bar from the load's progress (the scene is built
// over several frames within the scene manager's budget, so the screen keeps drawing), shows one
// tip, and fades the screen out once the new scene is active.
#include <memory>
#include <string>
#include <vector>

#include "platform/object/Behaviour.h"
#include "platform/scene/SceneManager.h"

namespace velmora {

class Canvas;
class Image;
class Text;

class SceneLoader : public Behaviour {
 public:
  /// Scene names in build order: entry i is the scene of build index i.
  std::vector<std::string> scenes;
  /// One of these is shown under the bar while a scene loads.
  std::vector<std::string> tips;
  /// The screen stays at least this long (real seconds), so a quick load does not flash.
  float minShowSeconds = 0.5f;
  /// Real seconds of the fade-out once the scene is active.
  float fadeSeconds = 0.25f;
  /// Sort order of the loading screen's canvas: above every screen of the game.
  int sortOrder = 1000;

  /// The loader of the run (the last one created), or nullptr.
  static SceneLoader* Instance();

  /// creation: becomes the run's loader.
  void Awake() override;
  /// every frame: bar, glint and fade, in real time (a paused game still loads).
  void Update() override;
  void OnDestroy() override;

  /// Loads the scene of that name behind the loading screen. A name not in the scene list, or
  /// a request while another load runs, is logged and ignored.
  bool LoadScene(const std::string& name);
  /// The scene named at position `position` of the scene list.
  bool LoadSceneAt(int position);

  bool isLoading() const { return op_ && !op_->isDone; }
  /// Progress of the running load (0 to 1), or 1 when idle.
  float progress() const;
  /// What the bar shows now (eases towards progress()).
  float shownProgress() const { return shown_; }
  /// The loading screen while it is up.
  SceneObject* screen() const { return screen_.Get(); }
  /// The tip on the screen now (empty when none).
  const std::string& currentTip() const { return tip_; }

 private:
  void BuildScreen();
  void SetScreenAlpha(float a);
  std::shared_ptr<AsyncOperation> op_;
  Ref<SceneObject> screen_;
  Ref<Image> fill_, glint_, backdrop_, track_;
  Ref<Text> tipLabel_, percentLabel_, titleLabel_;
  std::string tip_;
  float shown_ = 0.f;
  float shownFor_ = 0.f;
  float fading_ = -1.f;  // real seconds into the fade, or < 0
  size_t tipIndex_ = 0;
};

}  // namespace velmora
