#include "content/audio/GameClips.h"

#include "content/audio/BakedClips.h"
#include "content/audio/Synth.h"
#include "flow/SoundManager.h"
#include "platform/object/Log.h"

namespace velmora::content {

const std::vector<AudioClipPtr>& GameClips::All() {
  // Made once per process (tests boot many runtimes); the clips point into the program's image,
  // so this costs a few small allocations and no sample copies.
  static const std::vector<AudioClipPtr> clips = [] {
    std::vector<AudioClipPtr> out;
    for (std::size_t i = 0; i < baked::kClipCount; ++i) {
      const baked::Clip& c = baked::kClips[i];
      if (c.offset > baked::kSampleCount || c.samples > baked::kSampleCount - c.offset) {
        Log::Error("GameClips: clip '", c.name, "' lies outside the built-in samples");
        continue;
      }
      if (AudioClipPtr clip =
              AudioClip::FromStaticPcm16(c.name, baked::kSamples + c.offset, c.samples, 1, c.sampleRate))
        out.push_back(std::move(clip));
    }
    return out;
  }();
  return clips;
}

AudioClipPtr GameClips::Find(const std::string& name) {
  for (const AudioClipPtr& c : All())
    if (c->name() == name) return c;
  return nullptr;
}

void GameClips::Awake() { HandOver(); }

void GameClips::WaitForAll() {
  if (!complete_) HandOver();
}

void GameClips::HandOver() {
  complete_ = true;
  SoundManager* sound = GetBehaviour<SoundManager>();
  if (!sound) return;
  for (auto& [name, slot] : sound->EffectClips())
    if (!*slot) *slot = Find(name);
  if (!sound->menuBG) sound->menuBG = Find("menuBG");
  // The in-game list is handed over whole, so the rotation never sees a partial list.
  if (sound->gameBG.empty()) {
    std::vector<AudioClipPtr> tracks;
    for (int i = 0; i < synth::kGameTrackCount; ++i)
      if (AudioClipPtr t = Find("gameBG_" + std::to_string(i))) tracks.push_back(std::move(t));
    sound->gameBG = std::move(tracks);
  }
}

}  // namespace velmora::content
