// eval/interp_steps.hpp: small steps the interpreter's routines share: the
// operator lookahead, the integer work of an infix step, and the argument that stands for itself.
#pragma once

#include <cstdint>

#include "core/cell.hpp"
#include "eval/fast_ops.hpp"
#include "eval/trace.hpp"
#include "platform/signals.hpp"
#include "values/objects/context.hpp"
#include "values/series/block.hpp"
#include "values/words/word.hpp"

namespace vyn::interp {

// Type sets tested with one mask rather than a switch: the evaluators' hot steps branch on bits,
// which the processor predicts far better than the indexed jump of a switch.
constexpr uint64_t type_bit(Type t) { return uint64_t{1} << static_cast<unsigned>(t); }
inline constexpr uint64_t callable_types =
    type_bit(Type::native) | type_bit(Type::action) | type_bit(Type::function) | type_bit(Type::routine);
// a word whose value is one of these does not stand for that value
inline constexpr uint64_t not_plain_types = callable_types | type_bit(Type::unset) | type_bit(Type::op);
// first values that take the general routine (single_rare)
inline constexpr uint64_t rare_types = type_bit(Type::set_path) | type_bit(Type::get_word) |
                                       type_bit(Type::lit_word) | type_bit(Type::path) |
                                       type_bit(Type::get_path) | type_bit(Type::lit_path) | callable_types |
                                       type_bit(Type::op) | type_bit(Type::issue);
// Every type id is below 64 (values/words/typeset.hpp): a cell's type is a bit of the set.
inline bool in(uint64_t set, Type t) { return (set >> (static_cast<unsigned>(t) & 63)) & 1; }

// Whether the next value is a word whose value is an operator: that word's cell (good until the
// next allocation), else nullptr; the operator goes to op. A word not yet looked up has its index
// found and stored back.
inline const Cell* infix_operator(const Cell& code, int32_t position, int32_t end, Cell* op) {
  if (position >= end) return nullptr;
  Cell* next = block::cells_for_cache(code) + position;
  if (!next->is(Type::word) || !word::context(*next)) return nullptr;
  Cell* values = context::values(word::context(*next));
  if (!values) return nullptr;
  int32_t index = word::index(*next);
  if (index < 0) {
    index = context::find_word(word::context(*next), word::symbol(*next), true);
    if (index < 0) return nullptr;
    word::set_index(*next, index);
  }
  if (!values[index].is(Type::op)) return nullptr;
  *op = values[index];
  return next;
}

// The right operand of an integer operation when it is an integer as it stands or a bound word
// whose value is one; nullptr sends the operation the long way (which also raises the errors).
inline const Cell* number_operand(const Cell* v) {
  if (v->is(Type::integer) || v->is(Type::float_)) return v;
  if (!v->is(Type::word) || !word::context(*v) || word::index(*v) < 0) return nullptr;
  const Cell* values = context::values(word::context(*v));
  if (!values) return nullptr;
  const Cell* value = values + word::index(*v);
  return value->is(Type::integer) || value->is(Type::float_) ? value : nullptr;
}

// The arithmetic step that may follow an integer step at once: the word at `at` (at position)
// bound, its index known, to an operator whose integer arithmetic is done here, and its right
// operand an integer or a word holding one, whose value goes to y. Fast::none otherwise: the
// lookahead's general steps take it from there, as they would have.
inline Fast next_arith_step(const Cell* at, int32_t position, int32_t end, int32_t* y) {
  if (position + 1 >= end || !at->is(Type::word)) return Fast::none;
  NodeId ctx = word::context(*at);
  int32_t index = word::index(*at);
  if (!ctx || index < 0) return Fast::none;
  const Cell* values = context::values(ctx);
  if (!values || !values[index].is(Type::op)) return Fast::none;
  Fast kind = fast_kind(values[index]);
  if (kind == Fast::none || kind >= Fast::equal) return Fast::none;
  const Cell* right = at[1].is(Type::integer) ? at + 1 : number_operand(at + 1);
  if (!right || !right->is(Type::integer)) return Fast::none;
  *y = right->int_value();
  return kind;
}

// The arithmetic steps that follow one at once (next_arith_step), from the word at `at` (at
// position) on, worked on acc; position goes past the last one taken.
[[gnu::always_inline]] inline int32_t arith_run(const Cell* at, int32_t& position, int32_t end, int32_t acc) {
  int32_t y;
  for (Fast next; (next = next_arith_step(at, position, end, &y)) != Fast::none;) {
    int32_t r;
    if (!integer_arith(next, acc, y, &r)) break;
    acc = r;
    position += 2;
    at += 2;
  }
  return acc;
}

// An infix operation on two numbers done in place of the left operand, the operator at position
// and its right operand after it; false when it must be called (any other operand, an integer
// overflow, a zero divisor, a float comparison, a tracer listening).
// The operator's word is the cell at (as infix_operator gives it). Integer arithmetic goes on
// with the steps that follow at once on integers (i * 7 + s % 1000003), the value kept in a
// register and stored once: each is the step the lookahead would take next, and nothing between
// them reads the left operand.
[[gnu::always_inline]] inline bool integer_step(const Cell& op, const Cell* at, int32_t& position, int32_t end, Cell* left) {
  bool integer = left->is(Type::integer);
  if ((!integer && !left->is(Type::float_)) || position + 1 >= end || trace::active) return false;
  Fast kind = fast_kind(op);
  if (kind == Fast::none) return false;
  const Cell* right = number_operand(at + 1);
  if (!right) return false;
  if (integer && right->is(Type::integer) && kind < Fast::equal) {
    int32_t acc;
    if (!integer_arith(kind, left->int_value(), right->int_value(), &acc)) return false;
    position += 2;
    if (position + 1 < end && at[2].is(Type::word)) acc = arith_run(at + 2, position, end, acc);
    *left = make_integer(acc);
    return true;
  }
  Cell result;
  if (integer && right->is(Type::integer)) {
    if (!integer_op(kind, left->int_value(), right->int_value(), &result)) return false;
  } else if (!float_op(kind, number_of(*left), number_of(*right), &result)) {
    return false;
  }
  *left = result;
  position += 2;
  return true;
}

// The value at position when it stands for itself and no operator can follow it (the next value
// is not a word), so that its evaluation is the value itself: block and scalar arguments skip the
// evaluator. Never while a tracer listens, which must see every step.
inline constexpr uint64_t inert_types = uint64_t{1} << static_cast<int>(Type::block) |
                                        uint64_t{1} << static_cast<int>(Type::integer) |
                                        uint64_t{1} << static_cast<int>(Type::string) |
                                        uint64_t{1} << static_cast<int>(Type::float_) |
                                        uint64_t{1} << static_cast<int>(Type::none_) |
                                        uint64_t{1} << static_cast<int>(Type::logic) |
                                        uint64_t{1} << static_cast<int>(Type::char_);
inline const Cell* inert_at(const Cell* v, int32_t position, int32_t end) {
  uint32_t t = static_cast<uint32_t>(v->type());
  if (t >= 64 || !((inert_types >> t) & 1)) return nullptr;
  if (position + 1 < end && v[1].is(Type::word)) return nullptr;
  return trace::active ? nullptr : v;
}
inline const Cell* inert_argument(const Cell& code, int32_t position, int32_t end) {
  return inert_at(block::cells(code) + position, position, end);
}

// A word's value cell (word::value_cell) with its common case always in line: bound, its index
// known, its context's values in a block or a running call's frame.
[[gnu::always_inline]] inline const Cell* word_value(const Cell& w) {
  NodeId ctx = word::context(w);
  int32_t index = word::index(w);
  if (ctx && index >= 0) [[likely]] {
    if (const Cell* values = context::values(ctx)) return values + index;
  }
  return word::value_cell(w);
}

// The value of the word at position when it stands for a value: a bound word whose value is
// neither a callable nor unset nor an operator, which is what the evaluator's first step pushes
// for it (the look-up is the one the evaluator makes, so an index found on the way is kept). Never
// while a tracer listens.
inline const Cell* plain_word_at(const Cell* v) {
  if (!v->is(Type::word) || !word::context(*v) || trace::active) return nullptr;
  const Cell* value = word_value(*v);
  return in(not_plain_types, value->type()) ? nullptr : value;
}

// A bound word's value when it is found without a call (its index known, its context's values in
// place), else nullptr: the shortcuts below take no road that could raise an error or allocate.
[[gnu::always_inline]] inline const Cell* resolved_value(const Cell& w) {
  NodeId ctx = word::context(w);
  int32_t index = word::index(w);
  if (!ctx || index < 0) return nullptr;
  const Cell* values = context::values(ctx);
  return values ? values + index : nullptr;
}

// The value of a cell that is an expression of its own with no child: a value that stands for
// itself, or a word whose value is plain; nullptr for anything else (or a word not resolved yet).
[[gnu::always_inline]] inline const Cell* direct_value(const Cell* at) {
  Type t = at->type();
  if (t == Type::word) {
    const Cell* v = resolved_value(*at);
    return v && !in(not_plain_types, v->type()) ? v : nullptr;
  }
  if (t == Type::paren || t == Type::set_word || in(rare_types, t)) return nullptr;
  return at;
}

// The integer steps after an expression's value so far (its cell just before position), taken as
// the lookahead takes them (integer_step) on value in place; position moves past them.
// False when an operator follows that is not such a step, which the lookahead then takes from
// there, as it would have after the same steps.
[[gnu::always_inline]] inline bool integer_steps(const Cell& code, int32_t& position, int32_t end, Cell& value) {
  Cell op;
  while (const Cell* o = infix_operator(code, position, end, &op))
    if (!integer_step(op, o, position, end, &value)) return false;
  return true;
}

// The value of a block whose one expression is a value with no child and the integer steps after
// it (`[n]`, `[i < 3]`), worked as the lookahead works them (integer_step): running the
// block would store just that value in the result slot of the frame it runs in, with nothing on
// the way that could raise an error, allocate or run code. Not while a termination request waits
// (the poll before the expression acts on it) or a tracer listens; false for every other block.
// `while` takes it for its condition, so that such a block is not opened.
[[gnu::always_inline]] inline bool lone_expression(const Cell& block, Cell* out) {
  if (!block.is(Type::block) || signals::pending() || trace::active) return false;
  int32_t p = series_head(block);
  if (p < 0) p = 0;
  int32_t end = block::length_total(block);
  if (p >= end) return false;
  const Cell* first = direct_value(block::cells(block) + p);
  if (!first) return false;
  Cell value = *first;
  ++p;
  if (!integer_steps(block, p, end, value) || p != end) return false;
  *out = value;
  return true;
}

}  // namespace vyn::interp
