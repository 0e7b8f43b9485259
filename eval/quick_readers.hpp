// eval/quick_readers.hpp: the answers of a few natives and actions worked in place, for the
// arguments on which the native's own entry only reads them and answers without raising, pushing
// or allocating: the record-free road asks these first and calls the entry only when they decline.
// Each answers through its entry or the helpers its entry uses, so the two cannot drift.
#pragma once

#include "core/cell.hpp"

namespace vyn::interp::pure {

// The answer for the arguments in `out`, or false: the entry is called as usual.
using Quick = bool (*)(const Cell* args, Cell& out);

// The quick answer of a native or action, by its catalog row; nullptr for most.
Quick quick_of(const Cell& callable);

}  // namespace vyn::interp::pure
