/*
 * Persists across scene changes, so its routines can carry scene loads and delayed popups, and its
 * list of pending experience can wait while scenes come and go. LoadScene saves the profile first,
 * then hands over to the scene loader or to a routine of its own. Screens come from one spawn
 * helper that returns null for a missing template; their data follows at once as named messages,
 * so the names and payload types form a contract with the receivers. Focus loss and quitting both
 * end in saving the car's pose and the profile, while ads and analytics are passed on to their
 * services.
 */
#include "flow/GameManager.h"

#include <algorithm>

#include "core/Constants.h"
#include "core/DB.h"
#include "core/SceneTable.h"
#include "flow/AdsFacade.h"
#include "flow/LevelData.h"
#include "platform/app/Application.h"
#include "platform/kits/sceneloader/SceneLoader.h"
#include "platform/object/Log.h"
#include "platform/object/World.h"
#include "platform/scene/Resources.h"
#include "platform/sdk/analytics/Analytics.h"
#include "platform/time/Time.h"
#include "platform/ui/Text.h"
#include "platform/object/Random.h"
#include "progression/GameplayScript.h"
#include "rides/HUDListner.h"
#include "rides/PassengerHandler.h"
#include "rides/RideOffer.h"

namespace velmora {
namespace {

Prefs* Profile() {
  DB* db = Toolbox::DB();
  return db ? &db->prefs : nullptr;
}

void SaveProfile() {
  if (DB* db = Toolbox::DB()) db->Save_Binary_Prefs();
}

using Progression = ProgressionStatus;

void SendProgression(Progression status, const std::string& name) {
  Analytics::AddProgressionEvent(status, name);
}

void SendDesign(const std::string& name) { Analytics::AddDesignEvent(name); }

}  // namespace

// --- hooks

void GameManager::Start() {
  Prefs* p = Profile();
  if (!p) {
    ::velmora::Log::Error("GameManager: no profile storage; the game cannot start");
    return;
  }
  // startLevel wins over startScene. As the scene test sits in the else branch, a level that does
  // not exist leads to the normal start even when startScene is also set.
  if (startLevel >= 0) {
    if (Resources::Exists(LevelDataPath(Mode::LEVELS, startLevel))) {
      // The mode has to be stored before GetLevelSceneIndex runs, because that method builds its
      // path from the profile's last selected mode.
      p->SetLastSelectedMode(Mode::LEVELS);
      p->SetLastSelectedLevel(startLevel);
      LoadScene(GetLevelSceneIndex(startLevel), true, 0.f);
      return;
    }
    ::velmora::Log::Error("GameManager: there is no level ", startLevel, "; starting normally");
  } else if (startScene >= 0) {
    if (!SceneManager::NameOf(startScene).empty()) {
      LoadScene(startScene, true, 0.f);
      return;
    }
    ::velmora::Log::Error("GameManager: there is no scene ", startScene, "; starting normally");
  }
  if (p->FirstRun()) {
    // firstRun stays set until the player agrees: leaving the app on the consent screen must
    // not count as consent.
    Instantiate_Consent();
    return;
  }
  SceneManager* scenes = SceneManager::Current();
  Scene* active = scenes ? scenes->GetActiveScene() : nullptr;
  // The menu follows only from the bootstrap scene; when the application was started in another
  // scene, that scene stays.
  if (active && active->buildIndex() == scenes::kBootstrap.index)
    LoadScene(scenes::kMenu.index, false, 2.f);
}

void GameManager::LateUpdate() {
  // Drops only the public handle. CR_LoadScene keeps its own reference, so its wait is not cut
  // off.
  if (async && async->progress >= 1.f) async.reset();
}

void GameManager::SavePoseAndProfile() {
  if (GameplayScript* game = Toolbox::GameplayScript()) game->SaveCarPosition();
  SaveProfile();
}

void GameManager::OnApplicationFocus(bool focused) {
  if (focused) return;
  SavePoseAndProfile();
  ::velmora::Log::Info("Out of fucus");
}

void GameManager::OnApplicationQuit() {
  // Experience promised but not yet counted in is paid straight into the profile.
  if (Prefs* p = Profile())
    for (const PendingExp& e : pendingExp_) p->SetExperience(p->Experience() + e.value);
  // Cleared so that the same promises cannot be paid a second time. The payments above come before
  // the save so that they are part of it.
  pendingExp_.clear();
  SavePoseAndProfile();
}

// --- scene flow

void GameManager::LoadScene(int _index, bool _showLoading, float _delay) {
  SaveProfile();
  if (!_showLoading) {
    StartRoutine(CR_LoadScene(_index, false, _delay));
    return;
  }
  // The scene loader takes no delay, so _delay counts only when no loading screen is asked for;
  // the fallback below also starts at once.
  SceneLoader* loader = SceneLoader::Instance();
  if (!loader) {
    ::velmora::Log::Error("GameManager: no scene loader; scene ", _index, " loads without it");
    StartRoutine(CR_LoadScene(_index, true, 0.f));
    return;
  }
  loader->LoadSceneAt(_index);
}

Routine GameManager::CR_LoadScene(int _index, bool _showLoading, float _delay) {
  co_await Wait(_delay);
  Ref<SceneObject> loading;
  if (_showLoading) loading = Instantiate_Loading();
  SceneManager* scenes = SceneManager::Current();
  if (!scenes) co_return;
  async = scenes->LoadSceneAsync(_index);
  // LateUpdate resets async once progress reaches 1, which can happen before this routine sees
  // isDone. The local copy keeps the operation alive until the wait is over.
  const std::shared_ptr<AsyncOperation> op = async;
  while (!op->isDone) co_await NextFrame();
  if (SceneObject* l = loading.Get()) Destroy(l, 2.f);
}

int GameManager::GetGameScene() {
  Prefs* p = Profile();
  if (!p) return Constants::gameSceneIndex[0];
  const int count = int(Constants::gameSceneIndex.size());
  // The stored number is the next position in the list and may equal its length. With three
  // entries, calls use positions 0, 1 and 2 and end up storing 3; the next call finds 3 out of
  // range and starts again at 0. A negative number is reset too.
  if (p->LastPlayedScene() >= count || p->LastPlayedScene() < 0) p->SetLastPlayedScene(0);
  const int scene = Constants::gameSceneIndex[size_t(p->LastPlayedScene())];
  p->SetLastPlayedScene(p->LastPlayedScene() + 1);
  return scene;
}

int GameManager::GetLevelSceneIndex(int _lvl) {
  Prefs* p = Profile();
  const Mode mode = p ? p->LastSelectedMode() : Mode::CITY_ROAM;
  const std::string path = LevelDataPath(mode, _lvl);
  auto data = Resources::Load<LevelData>(path);
  if (!data) {
    // Resources logged why; the day city keeps the player in the game.
    ::velmora::Log::Error("GameManager: no level data at \"", path, "\"; using the day city");
    return int(CitySceneType::Day);
  }
  // The city type's number doubles as the scene index, so the enum's values must stay in step with
  // the scene numbering.
  return int(data->GetCityType());
}

void GameManager::SetTimeScale(float _val) { Time::SetTimeScale(_val); }

bool GameManager::IsNetworkAvailable() const {
  return Application::internetReachability() != Application::NetworkReachability::NotReachable;
}

void GameManager::DebugLogs_Status(bool val) {
  if (SceneObject* c = debugCanvas.Get()) c->SetActive(val);
}

// Lines are filled in rotation: all turn white, then the one written turns yellow to mark the
// newest. With three lines, the fourth message overwrites the first. The clamp guards against a
// list that was shortened since the last call.
void GameManager::Set_DebugLog(const std::string& str) {
  if (!showDebug || debugTxt.empty()) return;
  for (auto& line : debugTxt)
    if (Text* t = line.Get()) t->color = Vec4(1.f);
  debugCursor = std::clamp(debugCursor, 0, int(debugTxt.size()) - 1);
  if (Text* t = debugTxt[size_t(debugCursor)].Get()) {
    t->text = str;
    t->color = Vec4(1.f, 0.92f, 0.016f, 1.f);
  }
  debugCursor = (debugCursor + 1) % int(debugTxt.size());
}

// The argument is discarded. This member's name hides the logger inside the class, which is why
// other methods here write ::velmora::Log in full.
void GameManager::Log(const std::string& str) { (void)str; }
void GameManager::LogAnalytics(const std::string& str) { (void)str; }

void GameManager::OnQuitYes() {
  Application::Quit();
  // The handler takes itself off the list so that the next confirmation dialog does not quit the
  // application as well.
  sureMsgPositiveResponse.Remove(this, &GameManager::OnQuitYes);
}

// --- spawning

SceneObject* GameManager::Spawn(const std::string& path) {
  // Checked first so that a screen without a template ends in a warning and null, which callers
  // must test before sending messages.
  if (!Resources::HasTemplate(path)) {
    ::velmora::Log::Warning("GameManager: no screen template at \"", path, "\" yet; nothing spawned");
    return nullptr;
  }
  TemplateRef t = Resources::LoadTemplate(path);
  return t ? t->Instantiate() : nullptr;
}

// The path is taken by value because the routine outlives the caller's string: a reference could
// dangle after the first wait.
Routine GameManager::CR_InstantiateObj(std::string path, float _delay) {
  co_await Wait(_delay);
  Spawn(path);
}

SceneObject* GameManager::Instantiate_Consent() { return Spawn("Menus/Consent"); }
SceneObject* GameManager::Instantiate_PauseMenu() { return Spawn("Menus/Pause"); }
SceneObject* GameManager::Instantiate_LowCoins() { return Spawn("Menus/LowCoins"); }

SceneObject* GameManager::Instantiate_SureMenu(const std::string& msg) {
  SceneObject* o = Spawn("Menus/Sure");
  if (o) o->SendMessage("UpdateMsg", msg);
  return o;
}

SceneObject* GameManager::Instantiate_OptionsMenu() { return Spawn("Menus/Options"); }
SceneObject* GameManager::Instantiate_Loading() { return Spawn("Menus/Loading"); }

void GameManager::Instantiate_LevelComplete(float _delay) {
  StartRoutine(CR_InstantiateObj("Menus/LevelComplete", _delay));
}

void GameManager::Instantiate_LevelFail(float _delay) {
  StartRoutine(CR_InstantiateObj("Menus/LevelFail", _delay));
}

SceneObject* GameManager::Instantiate_SettingsMenu() { return Spawn("Menus/Settings"); }
SceneObject* GameManager::Instantiate_QuitMenu() { return Spawn("Menus/QuitMenu"); }
SceneObject* GameManager::Instantiate_Blackout() { return Spawn("Menus/Blackout"); }

SceneObject* GameManager::InstantiatePopup_Message(const std::string& str) {
  SceneObject* o = Spawn("Menus/Popup-Msg");
  if (o) o->SendMessage("UpdateMsg", str);
  return o;
}

SceneObject* GameManager::InstantiatePopup_Message(const std::string& str, const std::any& _img) {
  SceneObject* o = Spawn("Menus/Popup-Msg");
  if (o) o->SendMessage("UpdateMsgWithImage", std::make_pair(str, _img));
  return o;
}

SceneObject* GameManager::InstantiatePopup_LevelUp(int _level, int _reward) {
  SceneObject* o = Spawn("Menus/Popup-LevelUp");
  if (o) o->SendMessage("UpdateMsg", std::make_pair(_level, _reward));
  return o;
}

SceneObject* GameManager::InstantiatePopup_Tutorial() {
  // One tutorial popup at a time on this path: an open one gives way.
  for (SceneObject* old : CurrentWorld().FindObjectsWithTag("TutorialPopup")) Destroy(old);
  SceneObject* o = Spawn("Menus/Tutorial_Msg");
  if (o) o->tag = "TutorialPopup";
  return o;
}

// Unlike the overload without arguments, this one leaves open popups in place; the tag lets a
// later argument-free call remove it.
SceneObject* GameManager::InstantiatePopup_Tutorial(const std::string& str, int charac) {
  SceneObject* o = Spawn("Menus/Tutorial_Msg");
  if (o) {
    o->tag = "TutorialPopup";
    o->SendMessage("UpdateMsg", std::make_pair(str, charac));
  }
  return o;
}

// The popup receives the current balance, the amount and its direction, and the profile is not
// changed here. Without a popup the sum is applied at once: 100 cash with _diff 30 and _isAdd
// false becomes 70.
SceneObject* GameManager::InstantiatePopup_CashTransition(int _diff, bool _isAdd) {
  Prefs* p = Profile();
  SceneObject* o = Spawn("Menus/Popup-Cash");
  if (o) {
    o->SendMessage("SetValues", std::make_tuple(p ? p->Cash() : 0, _diff, _isAdd));
  } else if (p) {
    p->SetCash(p->Cash() + (_isAdd ? _diff : -_diff));  // saves at once
  }
  return o;
}

SceneObject* GameManager::InstantiatePopup_ExpTransition(int _diff) {
  Prefs* p = Profile();
  SceneObject* o = Spawn("Menus/Popup-Exp");
  if (o) {
    o->SendMessage("SetValues",
                   std::make_tuple(p ? p->Experience() : 0, p ? p->PlayerLevel() : 0, _diff));
  } else if (p) {
    p->SetExperience(p->Experience() + _diff);
  }
  return o;
}

SceneObject* GameManager::Instantiate_Leaderboard() { return Spawn("Menus/Leaderboard"); }
SceneObject* GameManager::Instantiate_MainMenu() { return Spawn("Menus/MainMenu"); }
SceneObject* GameManager::Instantiate_Tutorial() { return Spawn("Tutorial"); }

SceneObject* GameManager::Instantiate_SetNameMenu() {
  // The tag set below marks an open menu, so a second request returns null instead of stacking
  // another one.
  if (!CurrentWorld().FindObjectsWithTag("SetNameMenu").empty()) return nullptr;
  SceneObject* o = Spawn("Menus/SetName");
  if (o) o->tag = "SetNameMenu";
  return o;
}

SceneObject* GameManager::Instantiate_Reward() { return Spawn("RewardEffect"); }
SceneObject* GameManager::Instantiate_CrossPromotionListner() { return Spawn("Menus/CrossPromotion"); }

SceneObject* GameManager::Instantiate_ReviewMenu() {
  Prefs* p = Profile();
  if (p && p->AppRated()) return nullptr;
  return Spawn("Menus/Review");
}

SceneObject* GameManager::Instantiate_DailyReward() { return Spawn("Menus/DailyReward"); }
SceneObject* GameManager::Instantiate_Shop() { return Spawn("Menus/Shop"); }

// The ride and side-mission screens take their passenger or mission as they open; the
// screens register for it under "SetData".
SceneObject* GameManager::Instantiate_RidePickup(PassengerHandler* _handler) {
  SceneObject* o = Spawn("Menus/Ride-Pickup");
  // A screen without a passenger or fare is still returned, but it receives no messages.
  if (!o || !_handler || !_handler->myData) return o;
  PassengerData& data = *_handler->myData;
  RideOffer offer;
  // The raw distance is divided by 100, so 250 becomes 2.5.
  offer.distance = _handler->GetDestinationDistance(float(data.maxDestinationDistance)) / 100.f;
  // Must come before finalReward and finalExp are read below: data refers to the passenger's own
  // shared record, and the fare is worked out into it.
  if (GameplayScript* game = Toolbox::GameplayScript()) game->SetRideRewards(data, offer.distance);
  offer.name = _handler->myName;
  if (const auto& lines = _handler->RideDesc(); lines && !lines->description.empty())
    offer.description = lines->description[size_t(Random::Range(0, int(lines->description.size())))];
  else
    ::velmora::Log::Warning("GameManager: passenger '", _handler->myName, "' has no lines to say");
  offer.luggage = data.luggage;
  offer.reward = data.finalReward;
  offer.exp = data.finalExp;
  o->SendMessage("UpdateMsg", offer);
  o->SendMessage("SetData", _handler->myData);
  return o;
}

SceneObject* GameManager::Instantiate_RideComplete(std::shared_ptr<PassengerData> _data) {
  SceneObject* o = Spawn("Menus/Ride-Complete");
  if (!o) return o;
  HUDListner* hud = Toolbox::HUDListner();
  // The count sent is totalStars plus one, so 2 goes out as 3; without a HUD it is 0.
  o->SendMessage("SetStars", hud ? hud->totalStars + 1 : 0);
  if (_data) o->SendMessage("UpdateMsg", RideResult{_data->finalReward, _data->finalExp});
  o->SendMessage("SetData", _data);
  return o;
}

SceneObject* GameManager::Instantiate_RideFail(std::shared_ptr<PassengerData> _data) {
  SceneObject* o = Spawn("Menus/Ride-Fail");
  if (o) o->SendMessage("SetData", _data);
  return o;
}

SceneObject* GameManager::Instantiate_SideMissionStartPopup(SideMissionStarter* _handler) {
  SceneObject* o = Spawn("Menus/SideMission-Start");
  if (o) o->SendMessage("SetData", _handler);
  return o;
}

SceneObject* GameManager::Instantiate_SideMissionCompletePopup(SideMissionData* _data) {
  SceneObject* o = Spawn("Menus/SideMission-Complete");
  if (o) o->SendMessage("SetData", _data);
  return o;
}

SceneObject* GameManager::Instantiate_SideMissionFailPopup(SideMissionHandling* _handler) {
  SceneObject* o = Spawn("Menus/SideMission-Fail");
  if (o) o->SendMessage("SetData", _handler);
  return o;
}

// --- analytics

void GameManager::Analytics_Progression_Menu(const std::string& _menuAction) {
  SendProgression(Progression::Start, "Menu_" + _menuAction);
}
void GameManager::Analytics_Progression_PowerUp(int _lvlNum) {
  SendProgression(Progression::Start, "Level_" + std::to_string(_lvlNum));
}
void GameManager::Analytics_Progression_Start(int _lvlNum) {
  SendProgression(Progression::Start, "Ride_" + std::to_string(_lvlNum));
}
void GameManager::Analytics_Progression_Complete(int _lvlNum) {
  SendProgression(Progression::Complete, "Ride_" + std::to_string(_lvlNum));
}
void GameManager::Analytics_Progression_Fail(int _lvlNum) {
  SendProgression(Progression::Fail, "Ride_" + std::to_string(_lvlNum));
}

void GameManager::Analytics_Design(const std::string& _event) {
  // Design events are dropped while offline, not queued; the progression events above have no such
  // check. Spaces become underscores, so "open shop" is sent as "open_shop".
  if (!IsNetworkAvailable()) return;
  std::string name = _event;
  std::replace(name.begin(), name.end(), ' ', '_');
  SendDesign(name);
}

// --- ads, forwarded to the ads manager; without one (a bare test scene) each request is logged.

namespace {
enum AdKind { kBanner = 0, kInterstitial = 1, kRewarded = 2, kOpenAd = 3 };
}  // namespace

void GameManager::ForwardAd(const char* operation) {
  ::velmora::Log::Info("-- -- -- Ads= no ads manager; ", operation, " not forwarded");
}

// The return inside the if hands the call over and skips the log line, which is reached only
// without a facade. The ad methods below follow the same pattern.
void GameManager::Destroy_Banner() {
  if (AdsFacade* ads = AdsFacade::Current()) return ads->DestroyBannerAd();
  ForwardAd("DestroyBannerAd");
}
void GameManager::LoadnShow_Banner() {
  if (AdsFacade* ads = AdsFacade::Current()) return ads->ShowAdOfType(kBanner);
  ForwardAd("ShowAd(BANNER)");
}
void GameManager::Load_IAD() {
  if (AdsFacade* ads = AdsFacade::Current()) return ads->RequestAdOfType(kInterstitial);
  ForwardAd("RequestAd(INTERSTITIAL)");
}
void GameManager::Show_IAD() {
  if (AdsFacade* ads = AdsFacade::Current()) return ads->ShowAdOfType(kInterstitial);
  ForwardAd("ShowAd(INTERSTITIAL)");
}
void GameManager::Load_RAD() {
  if (AdsFacade* ads = AdsFacade::Current()) return ads->RequestAdOfType(kRewarded);
  ForwardAd("RequestAd(REWARDED)");
}
void GameManager::Show_RAD(int _type, int _coinReward, int _expReward) {
  if (AdsFacade* ads = AdsFacade::Current()) return ads->ShowRewardedAdWithSpecs(_type, _coinReward, _expReward);
  ForwardAd("ShowRewardedAdWithSpecs");
}
void GameManager::NoRewardedAdHandling(Button* _rewardBtn) {
  if (AdsFacade* ads = AdsFacade::Current()) return ads->NoRewardedAdHandling(_rewardBtn);
  ForwardAd("NoRewardedAdHandling");
}
void GameManager::Load_OAD() {
  if (AdsFacade* ads = AdsFacade::Current()) return ads->RequestAdOfType(kOpenAd);
  ForwardAd("RequestAd(OPENAD)");
}
void GameManager::Show_OAD() {
  if (AdsFacade* ads = AdsFacade::Current()) return ads->ShowAdOfType(kOpenAd);
  ForwardAd("ShowAd(OPENAD)");
}

// --- pending experience

uint64_t GameManager::HoldPendingExp(int value, float wait, ObjectId owner) {
  PendingExp e;
  // Tickets start at 1 and count up, so a ticket still identifies its own payment after others
  // have been removed.
  e.ticket = nextTicket_++;
  e.value = value;
  // A promise made at 12 s with a wait of 1.5 is due at 13.5. The entry is only a record: nothing
  // here pays it when that time comes.
  e.dueAt = double(Time::time()) + double(wait);
  e.owner = owner;
  pendingExp_.push_back(e);
  return e.ticket;
}

// The result tells the caller whether the payment is still theirs to make: false means the ticket
// is no longer held, so paying now could count it twice.
bool GameManager::ReleasePendingExp(uint64_t ticket) {
  auto it = std::find_if(pendingExp_.begin(), pendingExp_.end(),
                         [&](const PendingExp& e) { return e.ticket == ticket; });
  if (it == pendingExp_.end()) return false;
  pendingExp_.erase(it);
  return true;
}

// Orphans are copied out first and then erased with the same test, so each one leaves the list as
// it is handed over and becomes the caller's to pay. Payments whose owner still resolves stay, due
// or not.
std::vector<GameManager::PendingExp> GameManager::TakeOrphanedExp() {
  std::vector<PendingExp> orphans;
  auto alive = [](const PendingExp& e) { return ObjectTable::Resolve(e.owner) != nullptr; };
  for (const PendingExp& e : pendingExp_)
    if (!alive(e)) orphans.push_back(e);
  pendingExp_.erase(std::remove_if(pendingExp_.begin(), pendingExp_.end(),
                                   [&](const PendingExp& e) { return !alive(e); }),
                    pendingExp_.end());
  return orphans;
}

}  // namespace velmora
