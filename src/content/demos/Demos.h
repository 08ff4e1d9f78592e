#pragma once
// Look tests started with --demo NAME: each registers a scene builder under its name.
#include <string>

namespace velmora::content {
/// Registers every demo scene; returns the build index of the named demo, or -1.
int RegisterDemos(const std::string& name);
}  // namespace velmora::content
