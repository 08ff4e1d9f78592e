/*
 * Writes one fixed line to the error log at start.
 */
#include "cameras/CameraEventHandler.h"

#include "platform/object/Log.h"

namespace velmora {

void CameraEventHandler::Start() { Log::Error("Reference is not a bad thing here!"); }

}  // namespace velmora
