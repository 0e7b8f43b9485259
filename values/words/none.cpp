// values/words/none.cpp: none!, the empty value (series actions on none answer none), and unset!,
// the absence of a value.
#include "core/stack.hpp"
#include "core/compare_ops.hpp"
#include "values/numbers/logic.hpp"
#include "values/registry.hpp"
#include "values/text/string_storage.hpp"

namespace vyn::none {
namespace {

// Both arguments and the type are ignored, so this one function can serve the make and to slots
// alike.
Cell* make(Cell*, Cell*, Type) { return push(); }

int32_t form(Cell*, Cell* buffer, Cell*, int32_t limit) {
  string::append_latin1(*buffer, "none");
  return limit - 4;
}

int32_t mold(Cell*, Cell* buffer, const MoldOptions& o, Cell*, int32_t limit) {
  // The subtraction below measures the text chosen here, so 7 or 4 characters come off the limit.
  const char* text = o.all ? "#(none)" : "none";
  string::append_latin1(*buffer, text);
  return limit - static_cast<int32_t>(std::char_traits<char>::length(text));
}

int compare(Cell*, Cell* b, int op) {
  // All none values are alike, so once b is known to be none no payload needs comparing. Another
  // type gives -2 here, where datatype's compare answers 1.
  if (!b->is(Type::none_)) return -2;
  return is_equality_op(op) ? 0 : -2;
}

// These entries ignore their arguments and push a fresh none, so a chain of series calls that
// starts from none goes on yielding none.
Cell* clear(Cell*) { return push(); }
Cell* find(Cell*, Cell*, const FindOptions&) { return push(); }
Cell* remove(Cell*, Cell*, Cell*) { return push(); }
Cell* take(Cell*, Cell*, bool, bool) { return push(); }
// This slot returns a plain number, so it cannot push none as the entries above do; -1 lies
// outside the range of real lengths.
int32_t length(Cell*) { return -1; }

}  // namespace

// This overwrites the slot at stack::arguments(), where the call's result goes, while push below
// adds a new slot on top. The two are not interchangeable.
void set_result() { *stack::arguments() = make_none(); }
Cell* push() { return stack::push(make_none()); }

void install() {
  // make also fills the to slot, and find also fills select, so a change to either affects both
  // actions.
  registry::define(Type::none_, {
      registry::def<Action::make>(make),
      registry::def<Action::to>(make),
      registry::def<Action::form>(form),
      registry::def<Action::mold>(mold),
      registry::def<Action::compare>(compare),
      registry::def<Action::clear>(clear),
      registry::def<Action::find>(find),
      registry::def<Action::remove>(remove),
      registry::def<Action::select>(find),
      registry::def<Action::take>(take),
      registry::def<Action::length_q>(length),
  });
}

}  // namespace vyn::none

// unset!, the absence of a value.
namespace vyn::unset {
namespace {

Cell* make(Cell*, Cell*, Type) { return push(); }

// An unset value forms as no text at all, so the limit comes back untouched; mold does write a
// name.
int32_t form(Cell*, Cell*, Cell*, int32_t limit) { return limit; }

int32_t mold(Cell*, Cell* buffer, const MoldOptions& o, Cell*, int32_t limit) {
  // Either 8 or 5 characters are charged to the limit, measured from the chosen text.
  const char* text = o.all ? "#(unset)" : "unset";
  string::append_latin1(*buffer, text);
  return limit - static_cast<int32_t>(std::char_traits<char>::length(text));
}

int compare(Cell*, Cell* b, int op) {
  // Two unset values are equal under the equality codes. Any other type, or an ordering code,
  // gives -2.
  if (!b->is(Type::unset)) return -2;
  return is_equality_op(op) ? 0 : -2;
}

}  // namespace

void set_result() { *stack::arguments() = make_unset(); }
Cell* push() { return stack::push(make_unset()); }

void install() {
  // Unlike none, unset registers no series actions here.
  registry::define(Type::unset, {
      registry::def<Action::make>(make),
      registry::def<Action::to>(make),
      registry::def<Action::form>(form),
      registry::def<Action::mold>(mold),
      registry::def<Action::compare>(compare),
  });
}

}  // namespace vyn::unset
