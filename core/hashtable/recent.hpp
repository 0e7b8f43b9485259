// core/hashtable/recent.hpp: the last short text looked up in a map! table, and what the look-up
// answered, so that the same look-up right after (a put after a select of the same key) costs
// no hash and no probe.
//
// Why it is sound: a look-up's answer is a function of the table's buckets and entry cells, the
// comparison, and the key's type and text from its head; a short key's tag is exactly its type
// and text, so a key changed in place has another tag. The remembered answer stands while the
// table, the comparison and the tag are the same and `changes` has not moved. It moves with
// every bucket taken or freed (Slots::take, Slots::remove: a map! table writes its buckets
// through nothing else), every emptied or renewed keys array, every copied or cleared table,
// entries moved while a map! is made, a new comparison lookup, every collection (which may
// renumber or free nodes, so that another table takes the remembered one's node) and a replayed
// start-up heap. Removing a map! pair changes no bucket: the answer is still its cell, and the
// caller checks the pair is present. same? compares identity, which a tag does not hold, so
// those look-ups are never remembered.
#pragma once

#include <cstdint>

#include "core/hashtable/internal.hpp"

namespace vyn::hashtable {

struct Recent {
  Tag tag;              // the key's; none: nothing is remembered
  NodeId table = 0;
  int32_t op = 0;
  uint64_t changes = 0;  // the count when the look-up was made
  uint32_t hash = 0;
  int32_t at = -1;       // the cell index of the entry found, or -1 for none

  bool holds(NodeId t, int o, const Tag& key) const {
    return key == tag && t == table && o == op && changes == hashtable::changes;
  }
};
extern Recent recent;

// Whether collections end the remembered look-up; follow_collections() arranges it once, and
// answers false when it cannot (nothing is remembered then).
extern bool following;
bool follow_collections();

// Remembers a look-up: the key's tag and hash, and the cell index of the entry found, or -1.
inline void remember(NodeId table, int op, const Lookup& key, int32_t at) {
  if (following || follow_collections()) recent = {key.tag, table, op, changes, key.hash, at};
}

}  // namespace vyn::hashtable
