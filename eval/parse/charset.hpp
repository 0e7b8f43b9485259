// eval/parse/charset.hpp: a repeated charset over text, taken in one scan of the characters.
//
// Everything here reads buffers in place and never allocates: the bitset and the text are good
// until the caller's next step that may allocate or run code.
#pragma once

#include <cstdint>

#include "eval/parse/parser.hpp"
#include "values/series/bitsets/bitset.hpp"
#include "values/text/string_storage.hpp"
#include "values/words/word.hpp"

namespace vyn::parse {

// The bits of a bitset, read in place.
struct Bits {
  const uint8_t* bytes;
  uint32_t limit;  // numbers below it are in the array
  bool beyond;     // whether the numbers past the array are members
};

// Where the characters from `from` on stop being members, at stop at most. A member's bit, 0x80 >>
// (cp & 7) of its byte, is tested by shifting the byte left instead: one instruction fewer.
template <class Unit>
int32_t take_members(const uint8_t* data, int32_t from, int32_t stop, const Bits& set) {
  const Unit* at = reinterpret_cast<const Unit*>(data);
  for (; from < stop; ++from) {
    uint32_t cp = at[from];
    if (cp >= set.limit) {
      if (!set.beyond) break;
    } else if (!((set.bytes[cp >> 3] << (cp & 7)) & 0x80)) {
      break;
    }
  }
  return from;
}

// The same over one-byte units: a bitset that covers every byte value needs no bound check.
inline int32_t take_bytes(const uint8_t* at, int32_t from, int32_t stop, const Bits& set) {
  if (set.limit < 256) return take_members<uint8_t>(at, from, stop, set);
  while (from < stop && ((set.bytes[at[from] >> 3] << (at[from] & 7)) & 0x80)) ++from;
  return from;
}

// The bitset a rule element is, or holds as a plain word's value; null for anything else.
inline const Cell* bitset_rule(Parser& p, const Cell& element) {
  const Cell* v = &element;
  if (element.is(Type::word)) {
    if (keyword(p, element) != Key::none_word) return nullptr;
    v = word::value_cell(element);
  }
  return v->is(Type::bitset) ? v : nullptr;
}

// What a scan took: its count of characters and the text's unit.
struct Run {
  int32_t taken;
  uint32_t unit;
};

// A scan of the text input with a bitset, read in place: good until the next step that may
// allocate or run code.
struct Scan {
  Bits set{};
  const uint8_t* text = nullptr;
  uint32_t unit = 1;
  int32_t stop = 0;  // the text's tail, or the /part limit before it
};

// The scan of the text input with the bitset of the node bits, its end the /part limit when
// that comes first.
inline Scan scan_of(Parser& p, NodeId bits) {
  SeriesBuffer* b = buffer_of(bits);
  SeriesBuffer* text = buffer_of(series_node(*p.input));
  uint32_t unit = unicode::checked_unit(text);
  int32_t tail = static_cast<int32_t>(text->tail >> (unit >> 1));
  return {{b->data(), b->tail * 8, (b->flags & bitset::complemented) != 0}, text->data(), unit,
          p.bound < tail ? p.bound : tail};
}

// Takes the members of the bitset from the text input's index, max at most (-1: no bound).
inline Run take_run(Parser& p, const Scan& s, int32_t max) {
  int32_t from = p.index(), stop = s.stop;
  if (max >= 0 && int64_t{from} + max < stop) stop = from + max;
  int32_t to = s.unit == 1 ? take_bytes(s.text, from, stop, s.set)
             : s.unit == 2 ? take_members<uint16_t>(s.text, from, stop, s.set)
                           : take_members<uint32_t>(s.text, from, stop, s.set);
  if (to > from) p.set_index(to);
  return {to - from, s.unit};
}

// Whether n more cells fit: what grow(n) then grow(-n) would check.
inline void room(Parser& p, int n) {
  char here;
  if (p.cells + n > max_cells || reinterpret_cast<uintptr_t>(&here) < p.stack_limit) too_deep();
}

// A repeated bitset over text: the characters are taken in one loop, as many as the rule would
// take one at a time, and the outcome is the one the rule-by-rule loop gives. c and n are the rule
// block's cells and length, read in place; end is at the loop's rule and goes past it. held: the
// cells the loop's state (and any state around it not counted yet) would take.
inline bool charset_loop(Parser& p, const Cell* c, int32_t n, int32_t& end, int32_t min, int32_t max,
                         int held, R& outcome) {
  if (end >= n) return false;
  const Cell* bits = bitset_rule(p, c[end]);
  if (!bits) return false;
  room(p, held);
  outcome = take_run(p, scan_of(p, series_node(*bits)), max).taken >= min ? R::ok : R::fail;
  ++end;
  return true;
}

}  // namespace vyn::parse
