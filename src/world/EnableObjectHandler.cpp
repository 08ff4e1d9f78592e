/*
 * Switches on one listed object by index; an index outside the list does nothing.
 */
#include "world/EnableObjectHandler.h"

#include "platform/object/SceneObject.h"

namespace velmora {

void EnableObjectHandler::EnableObject(int _val) {
  if (_val < 0 || size_t(_val) >= objects.size()) return;
  if (SceneObject* o = objects[size_t(_val)].Get()) o->SetActive(true);
}

}  // namespace velmora
