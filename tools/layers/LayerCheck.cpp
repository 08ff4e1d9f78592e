/*
 * Walks a source tree, reads its files line by line for include directives and collects those that
 * go against the layer order. CheckLayers gets a file's layer from LayerOf, which looks up the
 * first folder of the path in a fixed table, then resolves each include to a path under the root
 * and rates that target the same way. The two numbers are compared, and the small helpers settle
 * wrapped libraries and internal headers. A violation is recorded and the walk goes on, so one run
 * reports them all.
 */
#include "LayerCheck.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>

namespace velmora::tools {
namespace fs = std::filesystem;
namespace {

// The order of the numbers is the rule itself: a file may include targets with an equal or lower
// number, so a new layer must be numbered by its place.
enum Layer { kPlatform = 1, kGame = 2, kContent = 3, kDemos = 4, kApp = 5 };

const std::map<std::string, int>& TopFolders() {
  static const std::map<std::string, int> folders = {
      {"app", kApp},          {"demos", kDemos},       {"content", kContent},
      {"core", kGame},        {"flow", kGame},         {"progression", kGame},
      {"rides", kGame},       {"city", kGame},         {"cameras", kGame},
      {"behaviours", kGame},  {"services", kGame},     {"world", kGame},
      {"missions", kGame},    {"menus", kGame},        {"platform", kPlatform},
  };
  return folders;
}

const char* LayerName(int layer) {
  switch (layer) {
    case kPlatform: return "platform";
    case kGame: return "game area";
    case kContent: return "content";
    case kDemos: return "demos";
    case kApp: return "app";
  }
  return "unknown";
}

// Libraries the platform wraps: above it only the app may include them.
bool WrappedLibrary(const std::string& header) {
  // Matched from the start of the header and by case, so "SDL" covers both SDL.h and SDL2/SDL.h.
  static const char* prefixes[] = {"SDL", "GLES", "GL/", "EGL", "KHR/", "bt", "Bullet",
                                   "LinearMath/", "curl/", "stb_", "AL/"};
  return std::any_of(std::begin(prefixes), std::end(prefixes), [&](const char* p) {
    return header.compare(0, std::char_traits<char>::length(p), p) == 0;
  });
}

// Without a slash, find gives npos and the whole name comes back, which the table does not know.
std::string TopFolder(const std::string& rel) { return rel.substr(0, rel.find('/')); }

bool IsInternal(const std::string& rel) {
  const std::string name = fs::path(rel).filename().string();
  const std::string mark = "Internal.h";
  // The strict comparison asks for something before the ending: MeshInternal.h matches, a bare
  // Internal.h does not.
  return name.size() > mark.size() &&
         name.compare(name.size() - mark.size(), mark.size(), mark) == 0;
}

bool IsSource(const fs::path& p) {
  static const char* exts[] = {".h", ".hpp", ".inl", ".cpp", ".cc"};
  const std::string ext = p.extension().string();
  return std::any_of(std::begin(exts), std::end(exts), [&](const char* e) { return ext == e; });
}

}  // namespace

int LayerOf(const std::string& rel) {
  auto it = TopFolders().find(TopFolder(rel));
  return it == TopFolders().end() ? -1 : it->second;
}

std::vector<LayerViolation> CheckLayers(const fs::path& root) {
  std::vector<LayerViolation> out;
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file() && IsSource(entry.path())) files.push_back(entry.path());
  // Directory iteration has no fixed order; sorting keeps the report the same from run to run.
  std::sort(files.begin(), files.end());

  // Group 1 is the opening mark, group 2 the path. The # must come first after blanks, so a line
  // commented out with // does not match.
  static const std::regex includeLine(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  for (const fs::path& file : files) {
    const std::string rel = fs::relative(file, root).generic_string();
    const int layer = LayerOf(rel);
    if (rel.find('/') == std::string::npos) continue;  // src/ itself holds no code
    if (layer < 0) {
      out.push_back({rel, 0, "", "folder '" + TopFolder(rel) +
                                     "' has no layer; add it to the table in tools/layers"});
      continue;
    }
    std::ifstream in(file);
    std::string text;
    for (int lineNo = 1; std::getline(in, text); ++lineNo) {
      std::smatch m;
      if (!std::regex_search(text, m, includeLine)) continue;
      const bool quoted = m[1] == "\"";
      const std::string header = m[2];
      // A quoted include is found beside the file first, then from the source root.
      std::string target;
      // The path is made canonical so that ../ steps vanish: "../platform/A.h" in city/ becomes
      // "platform/A.h" and is rated as platform, not as "..".
      if (quoted && fs::exists(file.parent_path() / header))
        target = fs::relative(fs::weakly_canonical(file.parent_path() / header), root)
                     .generic_string();
      else if (fs::exists(root / header))
        target = fs::path(header).lexically_normal().generic_string();

      // Nothing in the tree matched. A quoted include is then an error, while an angle one passes
      // unless it names a wrapped library from a layer between platform and app.
      if (target.empty()) {
        if (quoted)
          out.push_back({rel, lineNo, header, "no such header under src/"});
        else if (WrappedLibrary(header) && layer > kPlatform && layer < kApp)
          out.push_back({rel, lineNo, header,
                         std::string(LayerName(layer)) +
                             " code reaches a library the platform wraps; use the platform's "
                             "own headers"});
        continue;
      }
      const int targetLayer = LayerOf(target);
      if (targetLayer < 0) {
        out.push_back({rel, lineNo, header, "includes a folder that has no layer"});
      } else if (targetLayer > layer) {
        out.push_back({rel, lineNo, header,
                       std::string(LayerName(layer)) + " code includes from the " +
                           LayerName(targetLayer) + " layer above it"});
      } else if (IsInternal(target) && layer > kPlatform) {
        // Reached only when the target is not above the file. The app gets no exemption here,
        // unlike for wrapped libraries.
        out.push_back({rel, lineNo, header,
                       std::string(LayerName(layer)) +
                           " code includes a platform library's internal header"});
      }
    }
  }
  return out;
}

}  // namespace velmora::tools
