// values/numbers/integer.cpp: integer!, the 32-bit signed integer: helpers, arithmetic and its
// entries.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "core/error.hpp"
#include "core/stack.hpp"
#include "values/arith_rows.hpp"
#include "values/series/block.hpp"
#include "core/compare_ops.hpp"
#include "values/numbers/dates/date.hpp"
#include "values/objects/error_args.hpp"
#include "values/numbers/money/money.hpp"
#include "values/numbers/number.hpp"
#include "values/numbers/points/point.hpp"
#include "values/series/vectors/vector.hpp"
#include "values/numbers/random.hpp"
#include "values/registry.hpp"
#include "values/text/string_storage.hpp"
#include "values/numbers/tuple.hpp"

namespace vyn {

// Holds the 32-bit arithmetic behind integer! and registers it with the type's other entries.
// do_math_stack looks at the right operand's type: an integer! or char! goes to do_math, other
// accepted types are handed to the float, money, tuple, point, vector or date code. The left
// operand sits in args[0], and do_math writes the result over it. Where do_math has a target cell,
// add, subtract and multiply turn into a float! on overflow, while absolute and negate raise an
// error instead.
void number_needs(const char*) { fire(Err::internal_not_done); }

namespace integer {

int32_t get_result() { return stack::arguments()->int_value(); }
// A result of another type reads as 0, so the caller cannot tell it from a real 0; get_result
// reads the slot without looking at its type.
int32_t get_result_any() {
  const Cell& c = *stack::arguments();
  return c.is(Type::integer) ? c.int_value() : 0;
}
Cell* box(int32_t value) { return make_at(stack::arguments(), value); }
Cell* push(int32_t value) { return stack::push(make_integer(value)); }
Cell* make_at(Cell* cell, int32_t value) { return &(*cell = make_integer(value)); }
Cell* make_in(Cell block, int32_t value) { return &(*block::alloc_tail(block) = make_integer(value)); }

// The smallest value has no positive counterpart in 32 bits, so it is refused before the negation,
// which would overflow.
int32_t abs_checked(int32_t v) {
  if (v == INT32_MIN) fire(Err::math_overflow);
  return v < 0 ? -v : v;
}

// Fills the buffer from its end towards its start, since the low digits come first; start then
// marks the first character. For -1234 the loop writes 34, the tail below writes 12, and the sign
// goes in last.
Decimal form_decimal(int32_t v) {
  Decimal d;
  int i = sizeof d.text;
  // the magnitude as unsigned, so -2147483648 needs no case of its own
  uint32_t m = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  // two digits a step: half the divisions
  static constexpr char pairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  while (m >= 100) {
    uint32_t r = (m % 100) * 2;
    m /= 100;
    d.text[--i] = pairs[r + 1];
    d.text[--i] = pairs[r];
  }
  // Here m is 0 to 99. A single digit gets no leading zero, and 0 itself still yields one
  // character.
  if (m >= 10) {
    d.text[--i] = pairs[m * 2 + 1];
    d.text[--i] = pairs[m * 2];
  } else {
    d.text[--i] = static_cast<char>('0' + m);
  }
  if (v < 0) d.text[--i] = '-';
  d.start = static_cast<uint8_t>(i);
  return d;
}

int32_t from_double_checked(double x) {
  // The check has to precede the cast, as converting a double outside the int32_t range is
  // undefined. The cast drops the fraction: 2.9 gives 2 and -2.9 gives -2.
  if (float_range_check(x)) fire(Err::script_type_limit, {make_datatype(Type::integer)});
  return static_cast<int32_t>(x);
}

namespace {

// An operation code outside the table is a fault of the runtime itself.
[[noreturn]] void bad_op(Arith op) {
  // Pending output is flushed first so that the message follows it; the process then ends with
  // status 101 and no script error is raised.
  std::fflush(stdout);
  std::printf("\n*** Runtime Error 101: invalid arithmetic code %d\n", static_cast<int>(op));
  std::fflush(stdout);
  std::exit(101);
}

// add, subtract and multiply in 32 bits; false on overflow, when the target (if any) becomes the
// float! of the operation done in doubles.
bool add_sub_mul(int32_t x, int32_t y, Arith op, Cell* target, int32_t* r) {
  bool overflow;
  switch (op) {
    case Arith::add: overflow = __builtin_add_overflow(x, y, r); break;
    case Arith::subtract: overflow = __builtin_sub_overflow(x, y, r); break;
    default: overflow = __builtin_mul_overflow(x, y, r); break;
  }
  if (!overflow) return true;
  double dx = x, dy = y;
  // Both operands are exact as doubles, so 2147483647 + 1 becomes 2147483648.0. A large product
  // may be rounded.
  if (target) *target = make_float(op == Arith::add ? dx + dy : op == Arith::subtract ? dx - dy : dx * dy);
  return false;
}

}  // namespace

// Without a target, an overflowing add, subtract or multiply returns 0 and division truncates: 7 /
// 2 gives 3. With a target the same division stores 3.5 there and returns 0, so the return value
// means something only when the target did not become a float!.
int32_t do_math(int32_t left, int32_t right, Arith op, Cell* target) {
  int32_t r;
  switch (op) {
    case Arith::add:
    case Arith::subtract:
    case Arith::multiply:
      if (!add_sub_mul(left, right, op, target, &r)) return 0;
      break;
    case Arith::divide:
    case Arith::remainder:
      if (right == 0) fire(Err::math_zero_divide);
      // The quotient would be 2147483648, and C++ leaves both / and % undefined for this pair, so
      // the test must come before either is evaluated.
      if (left == INT32_MIN && right == -1) fire(Err::math_overflow);
      if (op == Arith::remainder) {
        // The remainder takes the sign of the left operand: -7 and 2 give -1.
        r = left % right;
      } else if (target && left % right != 0) {
        *target = make_float(static_cast<double>(left) / static_cast<double>(right));
        return 0;
      } else {
        r = left / right;
      }
      break;
    case Arith::or_: r = left | right; break;
    case Arith::and_: r = left & right; break;
    case Arith::xor_: r = left ^ right; break;
    default: bad_op(op);
  }
  if (target) target->set_int_value(r);
  return r;
}

namespace {

// Knows just two words; its caller passes either subtract or divide.
const char* op_word(Arith op) { return op == Arith::subtract ? "subtract" : "divide"; }

[[noreturn]] void not_related(const char* word) {
  fire(Err::script_not_related, {word_arg(word), make_datatype(Type::integer)});
}

}  // namespace

void do_math_stack(Cell* args, Arith op) {
  Cell* right = args + 1;
  switch (right->type()) {
    case Type::char_:
    case Type::integer: do_math(args->int_value(), right->int_value(), op, args); return;
    case Type::float_:
    case Type::percent:
    case Type::time: float_::do_math(args, op); return;
    case Type::money: money::do_math(args, op); return;
    case Type::tuple:
      // With the operands exchanged, 5 - 1.2.3 would be worked out as 1.2.3 - 5, so these two
      // operations are refused first.
      if (op == Arith::subtract || op == Arith::divide) not_related(op_word(op));
      tuple::do_math(args, op);  // exchanges the operands
      return;
    case Type::pair:
    case Type::point2D:
    case Type::point3D:
      if (op == Arith::divide) not_related("divide");
      point::number_left(args, op);
      return;
    case Type::vector: vector::number_left(args, op); return;
    case Type::date:
      if (op != Arith::add) not_related("subtract");
      // Addition gives the same sum either way round, so the date is moved to args[0] and the
      // integer to args[1] before the date code takes over.
      std::swap(args[0], args[1]);
      date::do_math(args, static_cast<int>(Arith::add));
      return;
    default: fire(Err::script_invalid_type, {make_datatype(right->type())});
  }
}

// Squares the base once per bit of exp and multiplies it into r where the bit is set: 3 to the 5
// takes 3, skips 9, takes 81 and gives 243. exp must not be negative, because shifting it right
// would never reach 0. On overflow *result is left unwritten.
bool int_power(int32_t base, int32_t exp, int32_t* result) {
  int32_t r = 1;
  while (exp != 0) {
    if ((exp & 1) && __builtin_mul_overflow(r, base, &r)) return false;
    exp >>= 1;
    // Leaves before a square that no further bit needs: 46341 to the 1 fits, yet 46341 squared
    // would overflow and make the call fail.
    if (exp == 0) break;
    if (__builtin_mul_overflow(base, base, &base)) return false;
  }
  *result = r;
  return true;
}

namespace {

int32_t form(Cell* value, Cell* buffer, Cell*, int32_t limit) {
  Decimal d = form_decimal(value->int_value());
  string::append_latin1(*buffer, d.view());
  // Returns what is left of the limit. The text is appended whole, so this can be negative.
  return limit - static_cast<int32_t>(d.view().size());
}

int32_t mold(Cell* value, Cell* buffer, const MoldOptions&, Cell* part, int32_t limit) {
  return form(value, buffer, part, limit);
}

int compare(Cell* a, Cell* b, int op) {
  // For these two operations a different type counts as unequal straight away, so 1 does not match
  // 1.0.
  if ((op == cmp::strict_equal || op == cmp::find) && !b->is(Type::integer)) return 1;
  switch (b->type()) {
    case Type::integer:
    case Type::char_: {
      int32_t x = a->int_value(), y = b->int_value();
      // Gives -1, 0 or 1 without subtracting x and y, which could overflow for operands far apart.
      return (x > y) - (x < y);
    }
    case Type::money: {
      Cell as_money = money::from_integer(a->int_value());
      return money::compare(&as_money, b, op);
    }
    case Type::float_:
    case Type::percent:
    case Type::time: {
      Cell as_float = make_float(a->int_value());  // a itself keeps its type
      return float_::compare(&as_float, b, op);
    }
    default: return -2;
  }
}

void absolute(Cell* args) { args->set_int_value(abs_checked(args->int_value())); }

Cell* negate(Cell* value) {
  if (value->int_value() == INT32_MIN) fire(Err::math_overflow);
  value->set_int_value(negate_wrapping(value->int_value()));
  return value;
}

Cell* complement(Cell* value) {
  value->set_int_value(~value->int_value());
  return value;
}

// The low bit also serves negative values: -3 & 1 is 1, where -3 % 2 would be -1.
bool even_q(Cell* value) { return (value->int_value() & 1) == 0; }
bool odd_q(Cell* value) { return (value->int_value() & 1) != 0; }

}  // namespace

// Defined in integer_convert.cpp and integer_round.cpp.
Cell* make(Cell* proto, Cell* spec, Type t);
Cell* to(Cell* proto, Cell* spec, Type t);
void power(Cell* args);
Cell* round(Cell* value, Cell* scale, bool even, bool down, bool half_down, bool floor,
            bool ceiling, bool half_ceiling);

void install() {
  using registry::def;
  // One function serves the arithmetic and bitwise rows alike and tells them apart by the
  // operation code it receives.
  registry::define(Type::integer, registry::arith_bitwise_rows<do_math_stack>(), {
      def<Action::make>(make),
      def<Action::random>(random::of_integer),
      def<Action::to>(to),
      def<Action::form>(form),
      def<Action::mold>(mold),
      def<Action::compare>(compare),
      def<Action::absolute>(absolute),
      def<Action::negate>(negate),
      def<Action::power>(power),
      def<Action::round>(round),
      def<Action::even_q>(even_q),
      def<Action::odd_q>(odd_q),
      def<Action::complement>(complement),
  });
}

}  // namespace integer
}  // namespace vyn
