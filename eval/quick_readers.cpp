// eval/quick_readers.cpp: in-place answers of natives and actions for the arguments on which they
// only read (eval/quick_readers.hpp).
// A series action is answered here only for a type whose entry for the slot is the one every
// series type shares (values/series/series.cpp), which never raises for these slots.
#include "eval/quick_readers.hpp"

#include "eval/front_ends.hpp"
#include "eval/native_table.hpp"
#include "values/callables/callable.hpp"
#include "values/numbers/logic.hpp"
#include "values/registry.hpp"
#include "values/series/series.hpp"

namespace vyn::interp::pure {
namespace {

template <Action A>
bool shares_series_entry(const Cell& value) {
  return registry::raw_entry(value.type(), A) == registry::raw_entry(Type::series, A) &&
         registry::raw_entry(value.type(), A) != nullptr;
}

bool length(const Cell* args, Cell& out) {
  if (!shares_series_entry<Action::length_q>(args[0])) return false;
  Cell s = args[0];  // a head past the tail is clamped in the entry's copy of the argument alone
  out = make_integer(series::units_left(s, false));
  return true;
}

bool pick(const Cell* args, Cell& out) {
  if (!args[1].is(Type::integer) || !shares_series_entry<Action::pick>(args[0])) return false;
  out = series::picked(args[0], args[1].int_value());
  return true;
}

template <Action A, Cell (*Answer)(const Cell&)>
bool position(const Cell* args, Cell& out) {
  if (!shares_series_entry<A>(args[0])) return false;
  out = Answer(args[0]);
  return true;
}

// to integer! of an integer or a character, and to float! of those or a float: the datatype's own
// entry, which raises on none of them, run on copies of the arguments.
bool to(const Cell* args, Cell& out) {
  Type t = args[0].is(Type::datatype) ? datatype_of(args[0]) : args[0].type();
  Type from = args[1].type();
  bool whole = from == Type::integer || from == Type::char_;
  if (!(t == Type::integer && whole) && !(t == Type::float_ && (whole || from == Type::float_))) return false;
  Cell proto = args[0], spec = args[1];
  out = *registry::entry<Action::to>(t)(&proto, &spec, t);
  return true;
}

bool not_(const Cell* args, Cell& out) {
  out = make_logic(logic::falsy(args[0]));
  return true;
}

bool type_of(const Cell* args, Cell& out) {
  out = make_datatype(args[0].type());
  return true;
}

Quick action_quick(Action slot) {
  switch (slot) {
    case Action::length_q: return length;
    case Action::pick: return pick;
    case Action::head_q: return position<Action::head_q, series::head_answer>;
    case Action::tail_q: return position<Action::tail_q, series::tail_answer>;
    case Action::index_q: return position<Action::index_q, series::index_answer>;
    case Action::to: return to;
    default: return nullptr;
  }
}

Quick native_quick(natives::Native row) {
  switch (row) {
    case natives::Native::not_: return not_;
    case natives::Native::type_q: return type_of;
    default: return nullptr;
  }
}

}  // namespace

Quick quick_of(const Cell& callable) {
  if (callable.is(Type::action)) return action_quick(static_cast<Action>(native::index(callable)));
  if (callable.is(Type::native)) return native_quick(static_cast<natives::Native>(native::index(callable)));
  return nullptr;
}

}  // namespace vyn::interp::pure
