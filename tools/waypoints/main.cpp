// velmora_waypoints: the waypoint authoring operations on a loop of the city layout.
//   velmora_waypoints <Layout.json> <lane|sidewalk> <loop id> <add|remove-last|reverse|rebuild>
//                     [--at x,y,z] [--count n] [--offset x,y,z]
// The layout is read, the loop edited through the pedestrian system's own operations, and the
// layout written back in place (to a temporary file first, so a failed write loses nothing).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "WaypointTool.h"
#include "platform/runtime/Runtime.h"

namespace {

bool ParseVec3(const std::string& s, velmora::Vec3& v) {
  return std::sscanf(s.c_str(), "%f,%f,%f", &v.x, &v.y, &v.z) == 3;
}

int Usage() {
  std::cerr << "usage: velmora_waypoints <Layout.json> <lane|sidewalk> <loop id> "
               "<add|remove-last|reverse|rebuild> [--at x,y,z] [--count n] [--offset x,y,z]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace velmora;
  if (argc < 5) return Usage();
  const std::string path = argv[1], kind = argv[2];
  if (kind != "lane" && kind != "sidewalk") return Usage();
  int id = 0;
  try {
    id = std::stoi(argv[3]);
  } catch (...) {
    return Usage();
  }
  tools::WaypointEdit edit;
  if (!tools::ParseWaypointOp(argv[4], edit.op)) return Usage();
  for (int i = 5; i + 1 < argc + 1; i += 2) {
    if (i + 1 >= argc) return Usage();
    const std::string flag = argv[i], value = argv[i + 1];
    if (flag == "--at" && ParseVec3(value, edit.at)) edit.hasAt = true;
    else if (flag == "--offset" && ParseVec3(value, edit.offset)) {
    } else if (flag == "--count" && std::sscanf(value.c_str(), "%d", &edit.reverseCount) == 1) {
    } else return Usage();
  }

  nlohmann::json layout;
  {
    std::ifstream in(path);
    if (!in) {
      std::cerr << "velmora_waypoints: cannot read " << path << "\n";
      return 1;
    }
    layout = nlohmann::json::parse(in, nullptr, false);
    if (layout.is_discarded()) {
      std::cerr << "velmora_waypoints: " << path << " is not JSON\n";
      return 1;
    }
  }
  RuntimeOptions options;
  options.headless = true;
  Runtime runtime(options);
  std::string error;
  if (!tools::EditLayoutLoop(runtime.world(), layout, kind == "lane", id, edit, error)) {
    std::cerr << "velmora_waypoints: " << error << "\n";
    return 1;
  }
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::trunc);
    out << layout.dump();
    if (!out.good()) {
      std::cerr << "velmora_waypoints: cannot write " << temp << "\n";
      return 1;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::cerr << "velmora_waypoints: cannot replace " << path << ": " << ec.message() << "\n";
    return 1;
  }
  return 0;
}
