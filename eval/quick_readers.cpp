// eval/quick_readers.cpp: which natives and actions have an answer worked in place
// (eval/quick_readers.hpp).
#include "eval/quick_readers.hpp"

#include "eval/front_ends.hpp"
#include "eval/native_table.hpp"
#include "values/callables/callable.hpp"
#include "values/callables/function.hpp"
#include "values/callables/routine.hpp"
#include "values/words/predicates.hpp"

namespace vyn::interp::pure {
namespace {

// Sorts a callable into the in-place answer it can have, and tells which argument types that
// answer may be tried on. Actions and natives are sorted by their table index, routines by what
// their C++ body tests for. The first quick_of call also fills the per-action type masks; until
// then they are zero, so answered_types admits no type for the series actions and their answers in
// the header decline every value.
Quick action_quick(Action slot) {
  switch (slot) {
    case Action::length_q: return Quick::length;
    case Action::pick: return Quick::pick;
    case Action::head_q: return Quick::head;
    case Action::tail_q: return Quick::tail;
    case Action::index_q: return Quick::index;
    case Action::to: return Quick::to;
    case Action::even_q: return Quick::even;
    case Action::odd_q: return Quick::odd;
    default: return Quick::none;
  }
}

Quick native_quick(natives::Native row) {
  switch (row) {
    case natives::Native::not_: return Quick::not_;
    case natives::Native::type_q: return Quick::type_of;
    default: return Quick::none;
  }
}

template <Action A>
void note_shared() {
  registry::ActionFn shared = registry::raw_entry(Type::series, A);
  uint64_t types = 0;
  for (int t = 0; t < type_capacity && t < 64; ++t) {
    if (static_cast<Type>(t) == Type::series) continue;  // no value's type
    registry::ActionFn own = registry::raw_entry(static_cast<Type>(t), A);
    // A type's bit is set only when its entry is the very function registered for Type::series.
    // The null test keeps two missing entries from counting as a match.
    if (own && own == shared) types |= uint64_t{1} << t;
  }
  quick::shared_entry_types<A> = types;
}

void note_shared_entries() {
  note_shared<Action::length_q>();
  note_shared<Action::pick>();
  note_shared<Action::head_q>();
  note_shared<Action::tail_q>();
  note_shared<Action::index_q>();
}

}  // namespace

Quick quick_of(const Cell& callable) {
  // The static's initializer runs the scan once, on the first call. Entries registered after that
  // would not be in the masks, so the datatypes must be registered first.
  static const bool noted = (note_shared_entries(), true);
  (void)noted;
  if (callable.is(Type::action)) return action_quick(static_cast<Action>(native::index(callable)));
  if (callable.is(Type::native)) return native_quick(static_cast<natives::Native>(native::index(callable)));
  if (callable.is(Type::routine) && tested_type(callable) != Type::nothing) return Quick::type_is;
  if (callable.is(Type::routine) && tested_typeset(callable) != 0) return Quick::in_typeset;
  return Quick::none;
}

Type tested_type(const Cell& routine) {
  routine::Body body = routine::body(function::entry_of(routine));
  return body ? predicates::tested_type(body) : Type::nothing;
}

uint32_t tested_typeset(const Cell& routine) {
  routine::Body body = routine::body(function::entry_of(routine));
  return body ? predicates::tested_typeset(body) : 0;
}

uint64_t answered_types(Quick q, int32_t i) {
  switch (q) {
    case Quick::length: return quick::shared_entry_types<Action::length_q>;
    // The series being picked from goes by the mask; the second argument, its index, must be an
    // integer.
    case Quick::pick: return i == 0 ? quick::shared_entry_types<Action::pick> : type_bit(Type::integer);
    case Quick::head: return quick::shared_entry_types<Action::head_q>;
    case Quick::tail: return quick::shared_entry_types<Action::tail_q>;
    case Quick::index: return quick::shared_entry_types<Action::index_q>;
    case Quick::even:
    case Quick::odd: return type_bit(Type::integer);
    case Quick::to:
      // Argument 0 gives the target, as a datatype or as a value whose own type is used. Passing
      // both masks does not promise an answer: with an integer target and a float value, quick::to
      // still declines.
      return i == 0 ? type_bit(Type::datatype) | type_bit(Type::integer) | type_bit(Type::float_)
                    : type_bit(Type::integer) | type_bit(Type::float_) | type_bit(Type::char_);
    default: return ~uint64_t{0};  // not and type? answer for any value
  }
}

}  // namespace vyn::interp::pure
