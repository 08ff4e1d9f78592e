#pragma once
// What velmora checks and says before the game starts: a display to open the window on, the
// sound library, and the header line that opens every run's log.
#include <string>

#include "platform/runtime/Flags.h"

namespace velmora::app {

struct PlatformStart {
  bool ok = true;
  /// Why there is no display, for the message (when !ok).
  std::string problem;
  std::string videoDriver;  // "x11", "wayland", ... (empty headless)
  std::string audioDriver;  // "pulseaudio", "alsa", ... (empty headless or without sound)
};

/// Starts SDL's video and audio for a windowed run (nothing headless). Without a display (no
/// DISPLAY or WAYLAND_DISPLAY and no SDL_VIDEODRIVER asking for one) video is not started and
/// the result says why, instead of falling back to an invisible off-screen window.
PlatformStart StartPlatform(const RuntimeOptions& options);
/// Releases what StartPlatform started.
void StopPlatform(const PlatformStart& start);

/// The message printed when there is no display: what was missing and how to run headless.
std::string NoDisplayMessage(const std::string& problem);

/// "Velmora 0.1.0, 2026-12-24 18:04:59, video x11, audio pulseaudio".
std::string HeaderLine(const PlatformStart& start, bool headless);

}  // namespace velmora::app
