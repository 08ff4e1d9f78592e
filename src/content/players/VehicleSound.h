#pragma once
// A vehicle's engine hum, pitched by the car controller's revs, and its crash thumps: two audio
// sources under the vehicle, so a silent preview can switch them off.
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/object/Behaviour.h"

namespace velmora::content {

/// How an engine sounds: its firing frequency at idle and the weight of its upper partials.
struct EngineVoice {
  const char* name;
  float fundamentalHz;
  float brightness;  // 0 a soft hum .. 1 a rasp
  float throb;       // depth of the firing pulse
};

/// One second of the engine, loopable without a click (cached per voice name).
AudioClipPtr EngineClip(const EngineVoice& voice);
/// A thump with a clang that dies away (one for every vehicle).
AudioClipPtr CrashClip();

class VehicleSound : public Behaviour {
 public:
  Ref<AudioSource> engine, crash;
  AudioClipPtr crashClip;
  float idleVolume = 0.22f, loadVolume = 0.3f;
  int crashes() const { return crashes_; }

  void Start() override;

 private:
  void OnEngine(float pitch, float load);
  void OnCrash(float strength);
  int crashes_ = 0;
};

}  // namespace velmora::content
