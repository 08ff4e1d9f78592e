/*
 * Turns the command line into RuntimeOptions, starting from their defaults and reading the
 * arguments from left to right. The first bad argument ends the parse with a message in error and
 * no options, so the caller gets no half-filled set. Flags with a value fetch it through a shared
 * helper that also moves the loop on. The help text is written by hand, so a change to the flags
 * needs one there too.
 */
#include "platform/runtime/Flags.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace velmora {
namespace {
// The whole string must be the number: "12" passes, while "12x", " 12", "+12" and an empty string
// fail. So does a value too large for T.
template <class T>
bool ParseNumber(const std::string& s, T& out) {
  const char* b = s.data();
  const char* e = b + s.size();
  auto r = std::from_chars(b, e, out);
  return r.ec == std::errc() && r.ptr == e;
}
// Finite values only: "nan" and "inf" parse as floats but are no frame time.
bool ParseFloat(const std::string& s, float& out) {
  // stof throws for text that is no number and for values out of range; the catch turns both into
  // a plain false.
  try {
    size_t used = 0;
    out = std::stof(s, &used);
    // stof stops at the first character it can't use, so the length check is what refuses "0.02s".
    return used == s.size() && std::isfinite(out);
  } catch (...) {
    return false;
  }
}
}  // namespace

std::string HelpText() {
  return "Usage: velmora [flags]\n"
         "  --headless              run without a window, renderer or sound device\n"
         "  --frames N              run N frames, then quit\n"
         "  --data-dir DIR          keep the profile, log and screenshots in DIR\n"
         "  --resources DIR         read resources from DIR\n"
         "  --seed N                seed the random source\n"
         "  --window WxH            window size (default 1280x720)\n"
         "  --fullscreen            start fullscreen (F11 toggles)\n"
         "  --screenshot-after N:PATH  write frame N to PATH as PNG (repeatable)\n"
         "  --demo NAME             a look test (listed below)\n"
         "  --dt S                  advance every frame by S seconds (repeatable runs)\n"
         "  --uncapped              no vsync and no frame limiter (benchmarks)\n"
         "  --fps                   show the frame-time overlay (F2 toggles it)\n"
         "  --scene N               start in scene N (build index) with the current profile\n"
         "  --level N               start level N of the level mode\n"
         "  --help                  this text\n"
         "Keys: F1 screenshot (Screenshots_N.png in the data folder), F2 frame-time overlay,\n"
         "  F3/F4 time scale 1/4, F6/F7 (a city) the taxi beside the nearest passenger / at the\n"
         "  ride's destination, F8/F9 (a city) before the busiest crossing / behind a walker,\n"
         "  F11 fullscreen.\n"
         "Exit status: 0 done, 2 a bad flag or demo name, 3 no display or no window (try --headless).\n";
}

std::optional<RuntimeOptions> ParseFlags(int argc, const char* const* argv, std::string& error) {
  // A flag given twice overwrites its earlier value, except for screenshots, which add up.
  RuntimeOptions o;
  // Starts at 1 because argv[0] is by convention the program's name.
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the next argument and steps i past it, so the loop doesn't read it as a flag. It is
    // taken as it stands, even with a leading dash: in "--frames -1" the -1 gets here and is
    // refused by that flag's own check.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--fullscreen") {
      o.fullscreen = true;
    } else if (a == "--uncapped") {
      o.uncapped = true;
    } else if (a == "--fps") {
      o.showFrameStats = true;
    } else if (a == "--help" || a == "-h") {
      // Parsing goes on after this, so a bad flag later on the line still gives an error.
      o.help = true;
    } else if (a == "--frames") {
      if (!value(v)) return std::nullopt;
      if (!ParseNumber(v, o.frames) || o.frames < 0) {
        error = "--frames takes a whole number >= 0, not '" + v + "'";
        return std::nullopt;
      }
    } else if (a == "--data-dir") {
      if (!value(o.dataDir)) return std::nullopt;
    } else if (a == "--resources") {
      if (!value(o.resourceDir)) return std::nullopt;
    } else if (a == "--seed") {
      if (!value(v)) return std::nullopt;
      if (!ParseNumber(v, o.seed)) {
        error = "--seed takes a whole number, not '" + v + "'";
        return std::nullopt;
      }
      // Lets a seed that equals the default be told apart from no seed given.
      o.seedSet = true;
    } else if (a == "--window") {
      if (!value(v)) return std::nullopt;
      const auto x = v.find('x');
      // The missing 'x' is tested first, so the substr calls get a valid position. "800x600"
      // splits into 800 and 600; "800x" fails on its empty height, and "800x600x2" because "600x2"
      // is no whole number.
      if (x == std::string::npos || !ParseNumber(v.substr(0, x), o.width) ||
          !ParseNumber(v.substr(x + 1), o.height) || o.width < 64 || o.height < 64 ||
          o.width > 16384 || o.height > 16384) {
        error = "--window takes WIDTHxHEIGHT, not '" + v + "'";
        return std::nullopt;
      }
    } else if (a == "--screenshot-after") {
      if (!value(v)) return std::nullopt;
      // Splits at the first colon, so the path may hold more of them: "3:C:/a.png" gives frame 3
      // and "C:/a.png".
      const auto c = v.find(':');
      int64_t n = 0;
      // The last test refuses an empty path, as in "3:".
      if (c == std::string::npos || !ParseNumber(v.substr(0, c), n) || n < 0 || c + 1 >= v.size()) {
        error = "--screenshot-after takes N:PATH, not '" + v + "'";
        return std::nullopt;
      }
      o.screenshots.emplace_back(n, v.substr(c + 1));
    } else if (a == "--demo") {
      if (!value(o.demo)) return std::nullopt;
    } else if (a == "--dt") {
      if (!value(v)) return std::nullopt;
      // Zero is refused but 0.1 is allowed, as the text "0.1" parses to the same float as 0.1f.
      if (!ParseFloat(v, o.fixedFrameTime) || o.fixedFrameTime <= 0.f || o.fixedFrameTime > 0.1f) {
        error = "--dt takes seconds in (0, 0.1], not '" + v + "'";
        return std::nullopt;
      }
    } else if (a == "--scene" || a == "--level") {
      if (!value(v)) return std::nullopt;
      // Both flags parse into a local, so they share one check and the option is set only once the
      // value has passed.
      int n = -1;
      if (!ParseNumber(v, n) || n < 0 || n > 9999) {
        error = a + " takes a whole number >= 0, not '" + v + "'";
        return std::nullopt;
      }
      (a == "--scene" ? o.startScene : o.startLevel) = n;
    } else {
      error = "unknown flag '" + a + "'";
      return std::nullopt;
    }
  }
  return o;
}

}  // namespace velmora
