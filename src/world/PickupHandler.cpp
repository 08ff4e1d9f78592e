/*
 * Removes the pickup when a collider whose object is tagged "Player" enters its trigger.
 */
#include "world/PickupHandler.h"

#include "platform/object/SceneObject.h"
#include "platform/object/World.h"
#include "platform/physics/Collider.h"

namespace velmora {

void PickupHandler::OnTriggerEnter(Collider& other) {
  if (other.sceneObject()->tag == "Player") Destroy(sceneObject());
}

}  // namespace velmora
