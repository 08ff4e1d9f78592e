#pragma once
// The service registry: the one place every behaviour reaches the shared services through.
// Entries are process-wide and non-owning; an entry whose behaviour was destroyed reads absent.
// The services' own headers live above core, so entries are stored by handle and the setters
// are templates instantiated where the service type is complete.
#include <type_traits>

#include "platform/object/Behaviour.h"

namespace velmora {

class GameManager;
class SoundManager;
class DB;
class MenuHandler;
class GameplayScript;
class HUDListner;
class CameraManager;

/// A registry entry: the service and its handle, which tells whether it still lives.
struct ToolboxEntry {
  void* service = nullptr;
  ObjectId id;
};

class Toolbox : public Behaviour {
 public:
  // Persistent entries, filled on creation of the registry.
  static ::velmora::GameManager* GameManager() { return Get<::velmora::GameManager>(gameManager_); }
  static ::velmora::SoundManager* Soundmanager() {
    return Get<::velmora::SoundManager>(soundManager_);
  }
  static ::velmora::DB* DB() { return Get<::velmora::DB>(db_); }
  // Per-scene entries, written by their services.
  static ::velmora::MenuHandler* MenuHandler() { return Get<::velmora::MenuHandler>(menuHandler_); }
  static ::velmora::GameplayScript* GameplayScript() {
    return Get<::velmora::GameplayScript>(gameplayScript_);
  }
  static ::velmora::HUDListner* HUDListner() { return Get<::velmora::HUDListner>(hudListner_); }
  static ::velmora::CameraManager* CameraManager() {
    return Get<::velmora::CameraManager>(cameraManager_);
  }

  template <class T>
  static void Set_MenuHandler(T* _menuHandler) {
    static_assert(std::is_same_v<T, ::velmora::MenuHandler>);
    Store(menuHandler_, _menuHandler);
  }
  template <class T>
  static void Set_GameplayScript(T* _game) {
    static_assert(std::is_same_v<T, ::velmora::GameplayScript>);
    Store(gameplayScript_, _game);
  }
  template <class T>
  static void Set_CameraManager(T* _cam) {
    static_assert(std::is_same_v<T, ::velmora::CameraManager>);
    Store(cameraManager_, _cam);
  }
  template <class T>
  static void Set_HudListner(T* _hud) {
    static_assert(std::is_same_v<T, ::velmora::HUDListner>);
    Store(hudListner_, _hud);
  }

  /// Called by the persistent services from PersistentService::BindToRegistry.
  template <class T>
  static void BindPersistent(T* service) {
    if constexpr (std::is_same_v<T, ::velmora::GameManager>)
      Store(gameManager_, service);
    else if constexpr (std::is_same_v<T, ::velmora::SoundManager>)
      Store(soundManager_, service);
    else
      static_assert(std::is_same_v<T, ::velmora::DB>, "not a persistent service");
  }

  /// creation: takes the persistent services of its own object and keeps the object alive
  /// across scene loads. Every behaviour of the object exists (they may not be awake yet).
  void Awake() override;

 private:
  using Entry = ToolboxEntry;
  template <class T>
  static T* Get(const Entry& e) {
    // A live object with the same handle is the same object: generations never repeat.
    return ObjectTable::Resolve(e.id) ? static_cast<T*>(e.service) : nullptr;
  }
  template <class T>
  static void Store(Entry& e, T* service) {
    e.service = service;
    e.id = service ? static_cast<const Object*>(service)->Id() : ObjectId{};
  }

  static inline Entry gameManager_, soundManager_, db_;
  static inline Entry menuHandler_, gameplayScript_, hudListner_, cameraManager_;
};

/// A persistent service defined above core (game manager, sound manager); the registry asks it
/// to bind itself on creation, since core cannot name its type.
class PersistentService : public Behaviour {
 public:
  virtual void BindToRegistry() = 0;
};

}  // namespace velmora
