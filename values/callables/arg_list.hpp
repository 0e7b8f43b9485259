// values/callables/arg_list.hpp: the argument list of a callable, built from its spec on the first call and
// cached in the value (natives, actions, operators: cell 1 of their extra series; functions and
// routines: cell 1 of their companion series).
//
// One entry per word of the callable's context, in slot order: a typeset! per argument (its kind in
// header bits 20-21), a refinement! per refinement (for natives and actions, w3 = its ordinal),
// then an integer!: the local count of a function with /local, or the refinement count of a native
// or action that has refinements.
#pragma once

#include <cstdint>

#include "core/cell.hpp"
#include "core/series.hpp"
#include "values/callables/callable.hpp"

namespace vyn::args {

enum Kind : uint32_t { evaluated = 0, literal = 1, quoted = 2, not_argument = 3 };
inline constexpr int kind_shift = 20;
inline constexpr uint32_t kind_mask = 3u << kind_shift;
inline Kind kind_of(const Cell& entry) { return static_cast<Kind>((entry.header & kind_mask) >> kind_shift); }
inline void set_kind(Cell& entry, Kind k) {
  entry.header = (entry.header & ~kind_mask) | (static_cast<uint32_t>(k) << kind_shift);
}

// A callable's cached list cell carries in its extra word (unused by a block cell, and not read by
// the collector) what a plain call needs of it: known, the number of leading typesets (its
// arguments before any refinement), whether all of them are evaluated, and for a function or
// routine, which has it only when it has no refinement and every argument is evaluated, its local
// count.
inline constexpr uint32_t summary_known = 0x80000000u;
inline constexpr uint32_t summary_evaluated = 0x40000000u;
inline constexpr uint32_t summary_count = 0xFFu;
inline constexpr int summary_locals_shift = 8;
inline constexpr int32_t summary_locals_most = 0x3FFFFF;

// Builds and caches the list of the callable; answers it. May allocate. The spec's words must
// still name the context's slots one by one, in order, or script/bad-func-def is raised with the
// spec: a script may have changed the spec block since the context was made from it.
Cell build_list(const Cell& callable);
// Whether a spec item names a slot of the callable's context (an argument or a refinement).
bool takes_slot(const Cell& item);
// The list of the callable (native!, action!, op!, function!, routine!), built when absent.
// May allocate.
inline Cell list(const Cell& callable) {
  const Cell& cached = callable::extra_cells(callable)[callable::arg_list_cell];
  return cached.is(Type::block) ? cached : build_list(callable);
}
// The spec block of a callable.
Cell spec_of(const Cell& callable);
// The node of the series that holds the cached list (the extra or the companion series).
NodeId cache_node(const Cell& callable);
inline bool is_function_like(Type t) { return t == Type::function || t == Type::routine; }

}  // namespace vyn::args
