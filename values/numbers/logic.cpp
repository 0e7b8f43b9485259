// values/numbers/logic.cpp: logic!, true and false, and the truth tests conditionals use.
#include "values/numbers/logic.hpp"

#include <cmath>

#include "core/error.hpp"
#include "core/stack.hpp"
#include "core/compare_ops.hpp"
#include "values/frames.hpp"
#include "values/numbers/random.hpp"
#include "values/objects/error_args.hpp"
#include "values/registry.hpp"
#include "values/text/string_storage.hpp"

namespace vyn::logic {
namespace {

// Converts values to logic!, prints, compares and combines them, and answers the truth tests on
// stack results. make decides integer!, float! and percent! by comparing with zero and passes the
// rest to to, where only none! and a false logic! come out false; so make of 0 is false and to of
// 0 is true. Conversions push a new cell, while complement and the bitwise entries overwrite their
// first operand.
Cell* to(Cell*, Cell* spec, Type) {
  if (spec->is(Type::logic)) return stack::push(*spec);
  return push(!spec->is(Type::none_));
}

Cell* make(Cell* proto, Cell* spec, Type t) {
  switch (spec->type()) {
    case Type::integer: return push(spec->int_value() != 0);
    case Type::float_:
    // Both 0.0 and -0.0 give false; a NaN equals nothing, so it gives true.
    case Type::percent: return push(!(spec->float_value() == 0.0));
    default: return to(proto, spec, t);
  }
}

int32_t form(Cell* value, Cell* buffer, Cell*, int32_t limit) {
  const char* text = logic_of(*value) ? "true" : "false";
  string::append_latin1(*buffer, text);
  return limit - static_cast<int32_t>(std::char_traits<char>::length(text));
}

int32_t mold(Cell* value, Cell* buffer, const MoldOptions& o, Cell*, int32_t limit) {
  // Only with all set is the #(true) form written, which cannot be mistaken for the plain word
  // true.
  if (!o.all) return form(value, buffer, nullptr, limit);
  const char* text = logic_of(*value) ? "#(true)" : "#(false)";
  string::append_latin1(*buffer, text);
  return limit - static_cast<int32_t>(std::char_traits<char>::length(text));
}

int compare(Cell* a, Cell* b, int op) {
  // Logic values have no order, so anything but an equality test between two of them yields -2.
  if (!b->is(Type::logic) || !is_equality_op(op)) return -2;
  // The payloads are unsigned; casting before the subtraction lets false against true give -1.
  return static_cast<int>(logic_of(*a)) - static_cast<int>(logic_of(*b));
}

Cell* complement(Cell* value) {
  set_logic(*value, logic_of(*value) ? 0 : 1);
  return value;
}

// and~, or~ and xor~ on two logic! arguments: the payloads combined bitwise. Another second
// argument is refused naming the call as it was written (the operator `and`, or `and~`) and value2.
template <uint32_t (*combine)(uint32_t, uint32_t)>
void bitwise(Cell* args) {
  if (!args[1].is(Type::logic))
    fire(Err::script_expect_arg, {stack::get_call(), make_datatype(args[1].type()), word_arg("value2")});
  set_logic(args[0], combine(logic_of(args[0]), logic_of(args[1])));
}
// Named functions, so that each can be a template argument of bitwise. The underscore is needed
// because and, or and xor are C++ operator tokens.
uint32_t and_(uint32_t a, uint32_t b) { return a & b; }
uint32_t or_(uint32_t a, uint32_t b) { return a | b; }
uint32_t xor_(uint32_t a, uint32_t b) { return a ^ b; }

}  // namespace

bool true_value(const Cell& v, bool check, const Cell& word) {
  if (check && v.is(Type::unset)) fire(Err::script_no_value, {word});
  return truthy(v);
}

void no_return() { fire(Err::script_no_return); }
// Unlike result_true, an unset! result raises nothing here and counts as not false.
bool result_false() { return falsy(*stack::arguments()); }
bool last_false() { return falsy(*stack::last_value()); }

// Overwrites the result slot of the current call, whereas push adds a cell.
void box(bool flag) { *stack::arguments() = make_logic(flag); }
Cell* push(bool flag) { return stack::push(make_logic(flag)); }

void install() {
  registry::define(Type::logic, {
      registry::def<Action::make>(make),
      registry::def<Action::random>(random::of_logic),
      registry::def<Action::to>(to),
      registry::def<Action::form>(form),
      registry::def<Action::mold>(mold),
      registry::def<Action::compare>(compare),
      registry::def<Action::complement>(complement),
      registry::def<Action::and_t>(bitwise<and_>),
      registry::def<Action::or_t>(bitwise<or_>),
      registry::def<Action::xor_t>(bitwise<xor_>),
  });
}

}  // namespace vyn::logic
