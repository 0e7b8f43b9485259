// eval/natives/compose.hpp: compose's walk of a block, shared by the native and the record-free
// road, which differ only in how a paren is evaluated.
#pragma once

#include "core/cell.hpp"
#include "core/flow.hpp"
#include "core/stack.hpp"
#include "values/series/block.hpp"

namespace vyn::natives {

// Adds a value to the output: appended at the tail, or inserted as one value at its position
// (which then moves past it); a block's values spliced in with `splice_block`. The value is pushed
// first: it may be held by nothing else while the output grows.
void put_value(Cell* out, const Cell& value, bool splice_block, bool at_tail);

// Whether values go at the output's tail: decided once, when the output is first taken.
inline bool appends(const Cell& out) { return series_head(out) >= block::length_total(out); }

// A new output block for the values made from source, pushed on the stack: room for the source's
// values from its position (one at least).
Cell* new_output(const Cell& source);

// A paren's value as compose puts it: none when unset, a block's values spliced unless `only`.
inline void add_composed(Cell* out, const Cell& value, bool only, bool at_tail) {
  if (value.is(Type::unset)) return;
  if (!only && value.is(Type::block)) {
    if (block::vs_length(value) == 0) return;
    put_value(out, value, true, at_tail);
  } else {
    put_value(out, value, false, at_tail);
  }
}

// Copies source into out, each paren replaced by its value (`paren(p, value)` evaluates a
// non-empty paren) and, with `deep`, each nested block composed into a new block of its own
// carrying the nested block's flags.
template <class Paren>
[[nodiscard]] Flow compose_into(Cell source, Cell* out, bool deep, bool only, bool at_tail, Paren& paren) {
  int32_t end = block::length_total(source);
  for (int32_t i = series_head(source) < 0 ? 0 : series_head(source); i < end; ++i) {
    Cell v = block::cells(source)[i];
    if (v.is(Type::paren)) {
      if (block::vs_length(v) == 0) continue;
      Cell value;
      Flow f = paren(v, value);
      if (f != Flow::normal) return f;
      add_composed(out, value, only, at_tail);
    } else if (deep && v.is(Type::block)) {
      Cell* inner = block::push_only(block::vs_length(v));
      Flow f = compose_into(v, inner, true, only, true, paren);
      if (f != Flow::normal) return f;
      Cell made = *inner;
      made.header = (made.header & 0xFF) | (v.header & ~0xFFu);
      Cell* kept = stack::push(made);
      if (at_tail) block::append_copy(*out, *kept);
      else *out = block::insert_cell(*out, *kept, true, false);
      stack::pop(2);
    } else {
      Cell* pushed = stack::push(v);
      if (at_tail) block::append_copy(*out, *pushed);
      else *out = block::insert_cell(*out, *pushed, true, false);
      stack::pop(1);
    }
  }
  return Flow::normal;
}

}  // namespace vyn::natives
