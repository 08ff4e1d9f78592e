#pragma once
// The game manager: the persistent flow controller on the service object. Runs the start of
// the application (consent on the first run, else the menu scene), loads scenes with the
// profile saved first, picks the free-roam and level scenes, spawns every screen from its
// resource template and hands it its data, keeps the confirmation dialog's answers, saves on
// focus loss and quit, carries the debug overlay and forwards analytics and ad requests.
#include <any>
#include <memory>
#include <string>
#include <vector>

#include "core/Toolbox.h"
#include "platform/object/Event.h"
#include "platform/routine/Routine.h"
#include "platform/scene/SceneManager.h"

namespace velmora {

class Text;
class Button;
class SceneObject;
class PassengerHandler;
class PassengerData;
class SideMissionStarter;
class SideMissionData;
class SideMissionHandling;

/// An ordered list of operations without arguments or result; duplicates run twice.
using SimpleDeli = Event<>;

class GameManager : public PersistentService {
 public:
  /// The load started by CR_LoadScene, until the frame after it reached 1.
  std::shared_ptr<AsyncOperation> async;
  /// Designer-set: the debug overlay accepts lines.
  bool showDebug = false;
  Ref<SceneObject> debugCanvas;
  std::vector<Ref<Text>> debugTxt;
  /// The next free-roam spawn uses the saved pose (set by the gameplay controller, cleared by
  /// the levels manager).
  bool startFromLastSavedPlayerPosition = false;
  /// What the confirmation dialog runs on yes.
  SimpleDeli sureMsgPositiveResponse;
  /// Developer start (--scene, --level): straight into that scene or level instead of the
  /// consent or the menu; -1 for the normal start.
  int startScene = -1;
  int startLevel = -1;

  void BindToRegistry() override { Toolbox::BindPersistent(this); }

  /// start: the start flow (consent on a first run, else the menu scene 2 s later).
  void Start() override;
  /// after every frame: forgets a finished load.
  void LateUpdate() override;
  void OnApplicationFocus(bool focused) override;
  void OnApplicationQuit() override;

  // --- scene flow and settings
  void LoadScene(int _index, bool _showLoading, float _delay);
  int GetGameScene();
  int GetLevelSceneIndex(int _lvl);
  void SetTimeScale(float _val);
  bool IsNetworkAvailable() const;
  void DebugLogs_Status(bool val);
  void Set_DebugLog(const std::string& str);
  void Log(const std::string& str);
  void LogAnalytics(const std::string& str);
  void OnQuitYes();

  // --- spawning: each returns the spawned screen, or nullptr (logged) when its template does
  // not exist. Data reaches the screen's behaviour as a named message it registers for.
  SceneObject* Instantiate_Consent();
  SceneObject* Instantiate_PauseMenu();
  SceneObject* Instantiate_LowCoins();
  SceneObject* Instantiate_SureMenu(const std::string& msg);
  SceneObject* Instantiate_OptionsMenu();
  SceneObject* Instantiate_Loading();
  void Instantiate_LevelComplete(float _delay);
  void Instantiate_LevelFail(float _delay);
  SceneObject* Instantiate_SettingsMenu();
  SceneObject* Instantiate_QuitMenu();
  SceneObject* Instantiate_Blackout();
  SceneObject* InstantiatePopup_Message(const std::string& str);
  SceneObject* InstantiatePopup_Message(const std::string& str, const std::any& _img);
  SceneObject* InstantiatePopup_LevelUp(int _level, int _reward);
  SceneObject* InstantiatePopup_Tutorial();
  SceneObject* InstantiatePopup_Tutorial(const std::string& str, int charac);
  /// Without its popup the coins still reach the profile: nothing earned is lost.
  SceneObject* InstantiatePopup_CashTransition(int _diff, bool _isAdd);
  /// Without its popup the experience still reaches the profile.
  SceneObject* InstantiatePopup_ExpTransition(int _diff);
  SceneObject* Instantiate_Leaderboard();
  SceneObject* Instantiate_MainMenu();
  SceneObject* Instantiate_Tutorial();
  SceneObject* Instantiate_SetNameMenu();
  SceneObject* Instantiate_Reward();
  SceneObject* Instantiate_CrossPromotionListner();
  SceneObject* Instantiate_ReviewMenu();
  SceneObject* Instantiate_DailyReward();
  SceneObject* Instantiate_Shop();
  /// The ride offer: the distance to the passenger's destination in km, the fare worked out by
  /// the gameplay controller and one of the passenger's lines ("UpdateMsg", a RideOffer), then
  /// the fare ("SetData", the shared PassengerData).
  SceneObject* Instantiate_RidePickup(PassengerHandler* _handler);
  /// The completion popup: the stars kept ("SetStars"), the pay ("UpdateMsg", a RideResult)
  /// and the fare ("SetData", the shared PassengerData).
  SceneObject* Instantiate_RideComplete(std::shared_ptr<PassengerData> _data);
  SceneObject* Instantiate_RideFail(std::shared_ptr<PassengerData> _data);
  SceneObject* Instantiate_SideMissionStartPopup(SideMissionStarter* _handler);
  SceneObject* Instantiate_SideMissionCompletePopup(SideMissionData* _data);
  SceneObject* Instantiate_SideMissionFailPopup(SideMissionHandling* _handler);

  // --- analytics
  void Analytics_Progression_Menu(const std::string& _menuAction);
  void Analytics_Progression_PowerUp(int _lvlNum);
  void Analytics_Progression_Start(int _lvlNum);
  void Analytics_Progression_Complete(int _lvlNum);
  void Analytics_Progression_Fail(int _lvlNum);
  void Analytics_Design(const std::string& _event);

  // --- ads, forwarded to the ads manager (AdsManager::RewardType values for Show_RAD)
  void Destroy_Banner();
  void LoadnShow_Banner();
  void Load_IAD();
  void Show_IAD();
  void Load_RAD();
  void Show_RAD(int _type, int _coinReward, int _expReward);
  void NoRewardedAdHandling(Button* _rewardBtn);
  void Load_OAD();
  void Show_OAD();

  // --- experience payments that must outlive the scene that promised them
  /// Records a payment due `wait` seconds of scaled time from now for `owner`; returns its ticket.
  uint64_t HoldPendingExp(int value, float wait, ObjectId owner);
  /// Removes the ticket; false when it was already taken (paid elsewhere).
  bool ReleasePendingExp(uint64_t ticket);
  struct PendingExp {
    uint64_t ticket = 0;
    int value = 0;
    double dueAt = 0.0;  // scaled time
    ObjectId owner;
  };
  /// Takes the payments whose owner is gone (its scene ended before paying).
  std::vector<PendingExp> TakeOrphanedExp();
  const std::vector<PendingExp>& pendingExp() const { return pendingExp_; }

 private:
  Routine CR_LoadScene(int _index, bool _showLoading, float _delay);
  Routine CR_InstantiateObj(std::string path, float _delay);
  SceneObject* Spawn(const std::string& path);
  void ForwardAd(const char* operation);
  void SavePoseAndProfile();

  int debugCursor = 0;
  std::vector<PendingExp> pendingExp_;
  uint64_t nextTicket_ = 1;
};

}  // namespace velmora
