/*
 * Hands out object ids and retires them: a freed slot is reused under a new generation, so ids
 * held from before stop resolving.
 */
#include "Object.h"

namespace velmora {

ObjectId ObjectTable::Register(Object* o) {
  auto& s = Slots();
  auto& free = FreeList();
  uint32_t index;
  if (!free.empty()) {
    index = free.back();
    free.pop_back();
  } else {
    index = uint32_t(s.size());
    s.emplace_back();
  }
  s[index].object = o;
  return {index, s[index].generation};
}

void ObjectTable::Unregister(ObjectId id) {
  auto& s = Slots();
  // Slot 0 stands for no object. A stale or repeated id must not evict the slot's new occupant.
  if (id.index == 0 || id.index >= s.size() || s[id.index].generation != id.generation) return;
  s[id.index].object = nullptr;
  // Generation 0 is never handed out, so an all-zero Ref stays empty forever.
  if (++s[id.index].generation == 0) s[id.index].generation = 1;
  FreeList().push_back(id.index);
}

std::size_t ObjectTable::LiveCount() {
  std::size_t n = 0;
  for (auto& slot : Slots())
    if (slot.object) ++n;
  return n;
}

Object::Object() : id_(ObjectTable::Register(this)) {}
// The base destructor runs last, so the id still resolves during derived destructors.
Object::~Object() { ObjectTable::Unregister(id_); }

}  // namespace velmora
