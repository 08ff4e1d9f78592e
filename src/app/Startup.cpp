/*
 * Brings up SDL video and audio before the runtime exists and writes the texts that report the
 * outcome. StartPlatform records in PlatformStart what came up, HeaderLine prints it, and
 * StopPlatform reads the same record to know what to release. A missing display stops the start;
 * missing sound does not.
 */
#include "app/Startup.h"

#include <SDL.h>

#include <cstdlib>
#include <ctime>

#include "platform/audio/AudioSystem.h"

#ifndef VELMORA_VERSION
#define VELMORA_VERSION "0.0.0"
#endif

namespace velmora::app {
namespace {
bool Set(const char* name) {
  // A variable that is set but empty counts as not set.
  const char* v = std::getenv(name);
  return v && *v;
}
}  // namespace

PlatformStart StartPlatform(const RuntimeOptions& options) {
  PlatformStart start;
  // ok stays true and both driver names stay empty, so StopPlatform later releases nothing.
  if (options.headless) return start;
#if defined(__linux__) && !defined(__ANDROID__)
  // Left to itself SDL falls back to its off-screen driver and the game runs unseen. Offer it
  // only the display servers that are there; SDL_VIDEODRIVER still picks any driver by hand.
  if (!Set("SDL_VIDEODRIVER")) {
    std::string drivers;
    if (Set("WAYLAND_DISPLAY")) drivers = "wayland";
    // With both variables set the list becomes "x11,wayland", and SDL tries the names in that
    // order.
    if (Set("DISPLAY")) drivers = drivers.empty() ? "x11" : "x11," + drivers;
    if (drivers.empty()) {
      start.ok = false;
      start.problem = "neither DISPLAY nor WAYLAND_DISPLAY is set";
      return start;
    }
    // Has to come before SDL_InitSubSystem, which picks the driver.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
#endif
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    start.ok = false;
    start.problem = SDL_GetError();
    return start;
  }
  // A std::string must not be built from a null pointer, hence the fallback to empty.
  start.videoDriver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  QuietAudioBackend();
  // A failure here leaves ok true and audioDriver empty, and the game runs without sound.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)
    start.audioDriver = SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "";
  return start;
}

void StopPlatform(const PlatformStart& start) {
  // The driver names double as the record of what was started. Audio goes first, the reverse of
  // the start order.
  if (!start.audioDriver.empty()) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (!start.videoDriver.empty()) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::string NoDisplayMessage(const std::string& problem) {
  return "velmora: no display found (" + problem +
         "), so there is nowhere to open the game's window.\n"
         "  To run without a window:       velmora --headless [--frames N]\n"
         "  To render without a display:   SDL_VIDEODRIVER=offscreen velmora --frames N "
         "--screenshot-after N:shot.png\n"
         "  To play, start it from a desktop session (or set DISPLAY to a running X server).\n";
}

std::string HeaderLine(const PlatformStart& start, bool headless) {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  // Fills the caller's own struct, where localtime would hand out a shared buffer.
  localtime_r(&t, &local);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &local);
  std::string line = std::string("Velmora ") + VELMORA_VERSION + ", " + date;
  if (headless) return line + ", headless (no video, null audio)";
  line += ", video " + (start.videoDriver.empty() ? std::string("none") : start.videoDriver);
  line += ", audio " + (start.audioDriver.empty() ? std::string("none") : start.audioDriver);
  return line;
}

}  // namespace velmora::app
