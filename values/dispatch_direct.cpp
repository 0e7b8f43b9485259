// values/dispatch_direct.cpp: an action's entry by the value's type, form, mold and copy dispatched
// through it, and the raw comparison through the action table.
#include "values/dispatch_direct.hpp"

#include "core/error.hpp"
#include "values/frames.hpp"
#include "values/ports/port_native.hpp"
#include "values/words/word.hpp"

namespace vyn::actions {

namespace {
// The word naming the argument the action dispatches on.
Cell subject_word(Action slot) {
  std::string_view subject = registry::action_subject(slot);
  return word::load(subject.empty() ? "value" : subject);
}
}  // namespace

// A port whose actor is a handle! takes the slots append to write from its actor's table; the
// other types come here only for a slot they lack.
registry::ActionFn get_action_rare(Type type, const Cell* value, Action slot) {
  if (type == Type::port && value && port_native::applies(*value, slot))
    return port_native::entry(*value, slot);
  registry::ActionFn fn = registry::raw_entry(type, slot);
  if (!fn) fire(Err::script_expect_arg, {stack::get_call(), make_datatype(type), subject_word(slot)});
  return fn;
}

int32_t form_direct(Cell* value, Cell* buffer, Cell* part, int32_t limit) {
  return get<Action::form>(value)(value, buffer, part, limit);
}

int32_t mold_direct(Cell* value, Cell* buffer, const MoldOptions& o, Cell* part, int32_t limit) {
  return get<Action::mold>(value)(value, buffer, o, part, limit);
}

Cell* copy_direct(Cell* value, Cell* result, Cell* part, bool deep, Cell* types) {
  return get<Action::copy>(value)(value, result, part, deep, types);
}

}  // namespace vyn::actions

namespace vyn {
int compare_value(const Cell* a, const Cell* b, int op) {
  auto fn = registry::entry<Action::compare>(a->type());
  return fn ? fn(const_cast<Cell*>(a), const_cast<Cell*>(b), op) : -2;
}
}  // namespace vyn
