#include "content/audio/GameClips.h"

#include <future>
#include <map>
#include <mutex>
#include <string>

#include "content/audio/Synth.h"
#include "flow/SoundManager.h"
#include "platform/audio/AudioClip.h"

namespace velmora::content {

namespace {

/// The process's clips: started once, shared by every run (tests boot many).
struct ClipJobs {
  std::shared_future<std::map<std::string, AudioClipPtr>> effects;
  std::shared_future<AudioClipPtr> menu;
  std::vector<std::shared_future<AudioClipPtr>> game;
  // A worker still running when the process's statics go would use what is being torn
  // down: finish them all first, whatever order the statics end in.
  ~ClipJobs() { WaitAll(); }
  void WaitAll() const {
    if (effects.valid()) effects.wait();
    if (menu.valid()) menu.wait();
    for (const auto& f : game)
      if (f.valid()) f.wait();
  }
};

AudioClipPtr ToClip(std::string name, synth::Pcm pcm) {
  return AudioClip::FromSamples(std::move(name), std::move(pcm.samples), 1, pcm.sampleRate);
}

ClipJobs& Jobs() {
  static ClipJobs jobs;
  static std::once_flag started;
  std::call_once(started, [] {
    // Everything the workers share is built here, before they start.
    std::vector<std::string> names = synth::EffectNames();
    jobs.effects = std::async(std::launch::async, [names = std::move(names)] {
                     std::map<std::string, AudioClipPtr> clips;
                     for (const std::string& n : names)
                       clips[n] = ToClip(n, synth::Effect(n));
                     return clips;
                   }).share();
    jobs.menu =
        std::async(std::launch::async, [] { return ToClip("menuBG", synth::MenuTrack()); }).share();
    for (int i = 0; i < synth::kGameTrackCount; ++i)
      jobs.game.push_back(std::async(std::launch::async, [i] {
                            return ToClip("gameBG_" + std::to_string(i), synth::GameTrack(i));
                          }).share());
  });
  return jobs;
}

template <class F>
bool Ready(const std::shared_future<F>& f, bool wait) {
  if (wait) f.wait();
  return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

}  // namespace

void GameClips::Awake() {
  Jobs();
  HandOver(false);
}

void GameClips::Update() {
  if (!complete_) HandOver(false);
}

void GameClips::WaitForAll() {
  HandOver(true);
}

void GameClips::HandOver(bool wait) {
  SoundManager* sound = GetBehaviour<SoundManager>();
  if (!sound) {
    complete_ = true;
    return;
  }
  ClipJobs& jobs = Jobs();
  bool all = true;
  if (Ready(jobs.effects, wait)) {
    const auto& clips = jobs.effects.get();
    for (auto& [name, slot] : sound->EffectClips())
      if (!*slot)
        if (auto it = clips.find(name); it != clips.end()) *slot = it->second;
  } else {
    all = false;
  }
  if (Ready(jobs.menu, wait)) {
    if (!sound->menuBG) sound->menuBG = jobs.menu.get();
  } else {
    all = false;
  }
  // The in-game list is handed over whole, so the rotation never sees a partial list.
  bool tracks = true;
  for (auto& f : jobs.game) tracks = tracks && Ready(f, wait);
  if (tracks && sound->gameBG.empty()) {
    for (auto& f : jobs.game) sound->gameBG.push_back(f.get());
  }
  complete_ = all && tracks;
}

}  // namespace velmora::content
