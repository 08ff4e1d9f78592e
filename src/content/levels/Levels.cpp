#include "content/levels/Levels.h"

namespace velmora::content {
void RegisterLevels() {}
}  // namespace velmora::content
