// eval/quick_readers.hpp: the answers of a few natives and actions worked in place, for the
// arguments on which the native's own entry only reads them and answers without raising, pushing
// or allocating: the record-free road asks these first and calls the entry only when they decline.
// Each answers through its entry or the helpers its entry uses, so the two cannot drift. In line:
// each node calling one takes a routine made for its answer (eval/pure_natives.cpp).
// A series action is answered here only for a type whose entry for the slot is the one every
// series type shares (values/series/series.cpp), which never raises for these slots.
#pragma once

#include <cstdint>

#include "core/cell.hpp"
#include "eval/interp_steps.hpp"
#include "values/numbers/logic.hpp"
#include "values/registry.hpp"
#include "values/series/series.hpp"

namespace vyn::interp::pure {

// Which answer a native or action has, by its catalog row.
enum class Quick : uint8_t { none, length, pick, head, tail, index, to, not_, type_of, even, odd, type_is, in_typeset };
Quick quick_of(const Cell& callable);
// The datatype a routine answered as Quick::type_is tests its argument for (none?, block?...).
Type tested_type(const Cell& routine);
// The symbol of the global word holding the typeset a routine answered as Quick::in_typeset tests
// its argument against (number?, series?...).
uint32_t tested_typeset(const Cell& routine);
// The types of argument i for which the answer may answer, by bit (it declines for every other):
// a node whose native takes all of them checks its arguments only once the answer declines.
uint64_t answered_types(Quick q, int32_t i);

namespace quick {

// The answer for the arguments a and b (b is a again for an action of one argument) in `out`, or
// false: the entry is called as usual. An answer reads its arguments before it writes `out`, and
// writes nothing when it declines: its one argument may be `out` itself.
using Answer = bool (*)(const Cell& a, const Cell& b, Cell& out);

// The types whose entry for the slot is the one every series type shares, by bit: noted once the
// datatypes are registered (at the first check of a native's node; no entry changes afterwards).
template <Action A>
inline uint64_t shared_entry_types = 0;

template <Action A>
inline bool shares_series_entry(const Cell& value) {
  return in(shared_entry_types<A>, value.type());
}

inline bool length(const Cell& a, const Cell&, Cell& out) {
  if (!shares_series_entry<Action::length_q>(a)) return false;
  Cell s = a;  // a head past the tail is clamped in the entry's copy of the argument alone
  out = make_integer(series::units_left(s, false));
  return true;
}

inline bool pick(const Cell& a, const Cell& b, Cell& out) {
  if (!b.is(Type::integer) || !shares_series_entry<Action::pick>(a)) return false;
  out = series::picked(a, b.int_value());
  return true;
}

template <Action A, Cell (*Answer)(const Cell&)>
inline bool position(const Cell& a, const Cell&, Cell& out) {
  if (!shares_series_entry<A>(a)) return false;
  out = Answer(a);
  return true;
}

// to integer! of an integer or a character, and to float! of those or a float, as the datatypes'
// entries make them (values/numbers/integer_convert.cpp, float_convert.cpp): the value itself
// when it has the type already, else the number made from its integer value.
inline bool to(const Cell& a, const Cell& v, Cell& out) {
  Type t = a.is(Type::datatype) ? datatype_of(a) : a.type();
  if (v.is(t) && (t == Type::integer || t == Type::float_)) {
    out = v;
    return true;
  }
  if (!v.is(Type::integer) && !v.is(Type::char_)) return false;
  if (t == Type::float_) {
    out = make_float(v.int_value());
    return true;
  }
  if (t != Type::integer) return false;
  out = make_integer(v.int_value());
  return true;
}

// even? and odd? of an integer, through integer!'s entry, which only reads it.
template <bool Even>
inline bool parity(const Cell& a, const Cell&, Cell& out) {
  if (!a.is(Type::integer)) return false;
  Cell value = a;
  bool even = registry::entry<Action::even_q>(Type::integer)(&value);
  out = make_logic(even == Even);
  return true;
}

inline bool not_(const Cell& a, const Cell&, Cell& out) {
  out = make_logic(logic::falsy(a));
  return true;
}

inline bool type_of(const Cell& a, const Cell&, Cell& out) {
  out = make_datatype(a.type());
  return true;
}

}  // namespace quick
}  // namespace vyn::interp::pure
