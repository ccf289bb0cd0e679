/*
 * Gives each engine object a slot and a generation in one shared table, so that a stored pair can
 * be checked before use. Construction claims a slot, destruction empties it and raises its
 * generation, and Resolve compares generations. Freed slots are reused, the last freed first.
 */
#include "platform/core/Object.h"

#include <vector>

namespace kezo::platform {
namespace {

// Generation 0 never names a live object, so a default Ref is null.
struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
};

struct HandleTable {
    std::vector<Slot> slots;
    std::vector<uint32_t> freeList;
};

HandleTable& Table() {
    static HandleTable table;
    return table;
}

}  // namespace

Object::Object() {
    Register();
}
// The copy is an object of its own, so it takes its own slot instead of the source's handle.
Object::Object(const Object&) {
    Register();
}

void Object::Register() {
    HandleTable& t = Table();
    if (!t.freeList.empty()) {
        index_ = t.freeList.back();
        t.freeList.pop_back();
    } else {
        index_ = static_cast<uint32_t>(t.slots.size());
        t.slots.push_back({});
    }
    t.slots[index_].object = this;
    generation_ = t.slots[index_].generation;
}

Object::~Object() {
    HandleTable& t = Table();
    Slot& slot = t.slots[index_];
    slot.object = nullptr;
    // An old handle (3, 1) stops matching once slot 3 reaches generation 2. A wrap skips 0, which
    // is kept for null.
    if (++slot.generation == 0) slot.generation = 1;
    t.freeList.push_back(index_);
}

Object* Object::Resolve(uint32_t index, uint32_t generation) {
    HandleTable& t = Table();
    if (index >= t.slots.size()) return nullptr;
    const Slot& slot = t.slots[index];
    return slot.generation == generation ? slot.object : nullptr;
}

}  // namespace kezo::platform
