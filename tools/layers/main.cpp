// velmora_layer_check SRC_DIR: lists every include that breaks the layer rule (LayerCheck.h)
// and fails when there is one.
#include <cstdio>

#include "LayerCheck.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: velmora_layer_check SRC_DIR\n");
    return 2;
  }
  const auto violations = velmora::tools::CheckLayers(argv[1]);
  for (const auto& v : violations)
    std::printf("src/%s:%d: #include %s: %s\n", v.file.c_str(), v.line, v.include.c_str(),
                v.reason.c_str());
  if (!violations.empty()) {
    std::printf("%zu include(s) break the layer rule (see tools/layers/LayerCheck.h)\n",
                violations.size());
    return 1;
  }
  std::printf("layers: every include of %s keeps to the layers below it\n", argv[1]);
  return 0;
}
