// eval/fast_ops.hpp: the integer and float work of the common operators, done without a call.
#pragma once

#include <array>
#include <cstdint>

#include "core/cell.hpp"
#include "core/compare_ops.hpp"
#include "values/action_sigs.hpp"
#include "values/callables/callable.hpp"
#include "values/callables/function.hpp"

namespace vyn::interp {

// Operators whose integer work is done here, without a call: the actions add, subtract, multiply
// and remainder, modulo (the function with modulo's C++ body, which `//` is made from), and the
// comparison natives. Any other operand falls back to the call.
enum class Fast { none, add, subtract, multiply, remainder, modulo, divide, equal, not_equal, strict_equal, lesser,
                  greater, lesser_or_equal, greater_or_equal };

// The entry of modulo's C++ body (function::register_body), set when the library's bodies are
// registered; 0 before.
inline int32_t modulo_entry = 0;

// The fast kind of each action, by its index: one load rather than a chain of compares.
inline constexpr auto action_fast = [] {
  std::array<Fast, 256> a{};
  a[static_cast<size_t>(Action::add)] = Fast::add;
  a[static_cast<size_t>(Action::subtract)] = Fast::subtract;
  a[static_cast<size_t>(Action::multiply)] = Fast::multiply;
  a[static_cast<size_t>(Action::remainder)] = Fast::remainder;
  return a;
}();

// The fast kind of a native or action of the given type (an operator's, or one called by name).
inline Fast fast_kind_of(Type t, const Cell& callable) {
  auto index = static_cast<uint32_t>(native::index(callable));
  if (t == Type::action) return index < action_fast.size() ? action_fast[index] : Fast::none;
  if (t == Type::native && index - 25 <= 6)  // equal? .. greater-or-equal?
    return static_cast<Fast>(static_cast<int>(Fast::equal) + static_cast<int>(index) - 25);
  if (t == Type::function && modulo_entry) {  // an op!'s companion is its function's
    const Cell& entry = function::companion(callable)[function::Companion::entry];
    if (entry.is(Type::integer) && entry.int_value() == modulo_entry) return Fast::modulo;
  }
  return Fast::none;
}
inline Fast fast_kind(const Cell& op) { return fast_kind_of(op::underlying(op), op); }
// Division's operator evaluates its right operand in its own frame, which the interpreter keeps:
// only the record-free road, which makes both operands first and counts that frame, works it in
// place (Fast::divide).
inline bool is_divide(const Cell& callee) {
  return callee.is(Type::action) && native::index(callee) == static_cast<int>(Action::divide);
}
inline Fast callable_fast_kind(const Cell& c) {
  return c.is(Type::native) || c.is(Type::action) ? fast_kind_of(c.type(), c) : Fast::none;
}

// The comparison code (core/compare_ops.hpp) of a comparison's fast kind.
inline int compare_code(Fast kind) {
  switch (kind) {
    case Fast::not_equal: return cmp::not_equal;
    case Fast::strict_equal: return cmp::strict_equal;
    case Fast::lesser: return cmp::lesser;
    case Fast::lesser_or_equal: return cmp::lesser_or_equal;
    case Fast::greater: return cmp::greater;
    case Fast::greater_or_equal: return cmp::greater_or_equal;
    default: return cmp::equal;
  }
}

// The integer result of an arithmetic fast operator, or false when the call must do it (overflow,
// a zero or overflowing divisor) or the operator is a comparison.
inline bool integer_arith(Fast kind, int32_t x, int32_t y, int32_t* out) {
  switch (kind) {
    case Fast::add: return !__builtin_add_overflow(x, y, out);
    case Fast::subtract: return !__builtin_sub_overflow(x, y, out);
    case Fast::multiply: return !__builtin_mul_overflow(x, y, out);
    case Fast::remainder:
      if (y == 0 || (x == INT32_MIN && y == -1)) return false;
      *out = x % y;
      return true;
    // modulo's steps all stay exact on integers: r: mod x |y| is the remainder taken non-negative,
    // and r + y = y or x - r = x only when it is 0. What raises there (absolute of the smallest
    // integer, % by 0) takes the call, which runs the language body.
    case Fast::modulo: {
      if (y == 0 || y == INT32_MIN || x == INT32_MIN) return false;
      int32_t size = y < 0 ? -y : y;
      int32_t r = x % size;
      *out = r < 0 ? r + size : r;
      return true;
    }
    // an integer quotient only when exact: integer_op gives the float of any other
    case Fast::divide:
      if (y == 0 || (x == INT32_MIN && y == -1) || x % y != 0) return false;
      *out = x / y;
      return true;
    default: return false;
  }
}

// The integer result of a fast operator, or false when the call must do it (overflow, a zero or
// overflowing divisor).
inline bool integer_op(Fast kind, int32_t x, int32_t y, Cell* out) {
  switch (kind) {
    case Fast::equal: case Fast::strict_equal: *out = make_logic(x == y); return true;
    case Fast::not_equal: *out = make_logic(x != y); return true;
    case Fast::lesser: *out = make_logic(x < y); return true;
    case Fast::greater: *out = make_logic(x > y); return true;
    case Fast::lesser_or_equal: *out = make_logic(x <= y); return true;
    case Fast::greater_or_equal: *out = make_logic(x >= y); return true;
    default: break;
  }
  int32_t r;
  if (!integer_arith(kind, x, y, &r)) {
    // division of integers that leaves a remainder gives the float of the quotient
    if (kind != Fast::divide || y == 0 || (x == INT32_MIN && y == -1)) return false;
    *out = make_float(static_cast<double>(x) / static_cast<double>(y));
    return true;
  }
  *out = make_integer(r);
  return true;
}

inline double number_of(const Cell& c) {
  return c.is(Type::integer) ? static_cast<double>(c.int_value()) : c.float_value();
}

// Addition, subtraction, multiplication and division with a float operand (the other an integer
// or a float) give the float the actions give; false for every other operator.
inline bool float_op(Fast kind, double x, double y, Cell* out) {
  switch (kind) {
    case Fast::add: *out = make_float(x + y); return true;
    case Fast::subtract: *out = make_float(x - y); return true;
    case Fast::multiply: *out = make_float(x * y); return true;
    case Fast::divide: *out = make_float(x / y); return true;  // by zero: an infinity, as divide gives
    default: return false;
  }
}

// The orderings of two numbers as doubles, as the comparison natives answer them (the float
// entry compares the two as doubles, and answers false both ways when either is not a number, as
// these do); false for every other operator (the equalities allow for rounding). Only the
// record-free road works them so: the interpreter's operator calls the native.
inline bool float_order(Fast kind, double x, double y, Cell* out) {
  switch (kind) {
    case Fast::lesser: *out = make_logic(x < y); return true;
    case Fast::greater: *out = make_logic(x > y); return true;
    case Fast::lesser_or_equal: *out = make_logic(x <= y); return true;
    case Fast::greater_or_equal: *out = make_logic(x >= y); return true;
    default: return false;
  }
}

}  // namespace vyn::interp
