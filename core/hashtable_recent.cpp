// core/hashtable_recent.cpp: the remembered map! look-up and the count of changes that end it.
#include "core/hashtable_recent.hpp"

#include "core/gc.hpp"

namespace vyn::hashtable {

uint64_t changes = 0;  // 64 bits: it never comes round to a remembered count again
Recent recent;

bool following = false;

namespace {

// A collection may renumber or free the remembered table's node: the look-up goes with it.
void forget_on_collection(void*) { note_change(); }

}  // namespace

void forget_lookups() { note_change(); }

bool follow_collections() {
  if (!following) following = gc::add_mark_callback(forget_on_collection);
  return following;
}

}  // namespace vyn::hashtable
