// values/numbers/float.cpp: float!, the 64-bit double, and the number tower that percent! and time!
// share.
#include <bit>
#include <cmath>
#include <cstring>

#include "core/error.hpp"
#include "core/text/float_text.hpp"
#include "values/text/float_append.hpp"
#include "values/frames.hpp"
#include "core/stack.hpp"
#include "values/arith_rows.hpp"
#include "values/series/block.hpp"
#include "core/compare_ops.hpp"
#include "values/objects/error_args.hpp"
#include "values/numbers/money/money.hpp"
#include "values/numbers/number.hpp"
#include "values/numbers/points/point.hpp"
#include "values/series/vectors/vector.hpp"
#include "values/numbers/random.hpp"
#include "values/numbers/dates/time.hpp"
#include "values/registry.hpp"
#include "values/numbers/tuple.hpp"

namespace vyn::float_ {
namespace {

uint64_t bits_of(double d) { return std::bit_cast<uint64_t>(d); }
double from_bits(uint64_t u) { return std::bit_cast<double>(u); }

constexpr uint64_t sign_bit = 0x8000000000000000ull;
constexpr uint64_t exponent_bits = 0x7FF0000000000000ull;
constexpr double quiet_nan = std::bit_cast<double>(0x7FF8000000000000ull);

}  // namespace

Cell* set_result(double d) { return make_at(stack::arguments(), d); }
Cell* make_at(Cell* cell, double d) { return &(*cell = make_float(d)); }
// hi is widened before the shift because shifting a 32-bit value by 32 is undefined.
Cell* make_in(Cell block, uint32_t hi, uint32_t lo) {
  return make_at(block::alloc_tail(block), from_bits(uint64_t{hi} << 32 | lo));
}
Cell* push64(uint32_t hi, uint32_t lo) { return stack::push(make_float(from_bits(uint64_t{hi} << 32 | lo))); }
Cell* push(double d) { return stack::push(make_float(d)); }

// Clears the sign bit alone, so -0.0 becomes 0.0 and a NaN stays a NaN.
double abs(double d) { return from_bits(bits_of(d) & ~sign_bit); }
// A NaN has all exponent bits set and a nonzero fraction; with a zero fraction the value is an
// infinity.
bool nan_q(double d) {
  uint64_t u = bits_of(d);
  return (u & exponent_bits) == exponent_bits && (u & ~(exponent_bits | sign_bit)) != 0;
}
bool not_finite_q(double d) { return (bits_of(d) & exponent_bits) == exponent_bits; }
bool f32_nan_q(float f) {
  uint32_t u = std::bit_cast<uint32_t>(f);
  return (u & 0x7F800000u) == 0x7F800000u && (u & 0x007FFFFFu) != 0;
}

// Equality with a tolerance, used by compare for equal and not-equal. It is not transitive: a
// chain of close values can join two that differ, so it cannot serve as a sort order.
bool almost_equal_q(double a, double b) {
  if (nan_q(a) || nan_q(b)) return false;
  if (a == b) return true;
  // An infinity is next to the largest finite double in the ordering below, yet never equal to it.
  if (not_finite_q(a) || not_finite_q(b)) return false;
  // Near zero, neighbouring doubles are so dense that counting steps would separate tiny rounding
  // leftovers; an absolute bound covers them.
  if (abs(a - b) < 2.220446049250313e-16) return true;
  // Keys that order like the numbers: negatives by two's complement negation, positives above them.
  auto key = [](double d) {
    uint64_t u = bits_of(d);
    // Both zeros map to the same key, and the smallest negative number lies one below it, so key
    // distance counts representable steps across zero too.
    return (u & sign_bit) ? 0 - u : u | sign_bit;
  };
  uint64_t ka = key(a), kb = key(b);
  // Subtracts the smaller from the larger because the keys are unsigned. Near 1e16 doubles are 2
  // apart, so 1e16 equals 1e16 + 20 but not 1e16 + 22.
  return (ka > kb ? ka - kb : kb - ka) <= 10;
}

bool f32_equal_q(float a, float b) {
  if (f32_nan_q(a) || f32_nan_q(b)) return false;
  if (a == b) return true;
  uint32_t ua = std::bit_cast<uint32_t>(a), ub = std::bit_cast<uint32_t>(b);
  uint32_t ma = ua & 0x7FFFFFFFu, mb = ub & 0x7FFFFFFFu;
  // From the largest finite float upward, infinity included, a much wider gap applies, provided
  // the signs agree. The largest finite float is one step from infinity and so equals it here,
  // unlike in almost_equal_q.
  if (ma >= 0x7F7FFFFFu || mb >= 0x7F7FFFFFu) {
    int64_t gap = static_cast<int64_t>(ma) - static_cast<int64_t>(mb);
    return (ua >> 31) == (ub >> 31) && gap < 0x100000 && gap > -0x100000;
  }
  if (ma == 0 && mb == 0) return true;
  // Turns sign and magnitude into a plain signed integer, so the difference counts float steps
  // even across zero; 64 bits keep it from overflowing.
  auto key = [](uint32_t u) {
    return (u & 0x80000000u) ? -static_cast<int64_t>(u & 0x7FFFFFFFu) : static_cast<int64_t>(u);
  };
  int64_t gap = key(ua) - key(ub);
  return gap <= 10 && gap >= -10;
}

double do_math_op(double l, double r, Arith op) {
  switch (op) {
    case Arith::add: return l + r;
    case Arith::subtract: return l - r;
    case Arith::multiply: return l * r;
    case Arith::divide: return l / r;
    case Arith::remainder:
      // A zero divisor gives NaN, as fmod defines it.
      if (std::isfinite(r)) return std::fmod(l, r);
      if (nan_q(r)) return quiet_nan;
      // A finite number divided by an infinity leaves itself: 5.0 gives 5.0. An infinite or NaN
      // left side has no remainder.
      return std::isfinite(l) ? l : quiet_nan;
    // Operations other than these five have no meaning on doubles and raise an error.
    default: fire(Err::script_cannot_use, {stack::get_call(), make_datatype(Type::float_)});
  }
}

namespace {

// Right operands of compound types, which take the whole operation over: true when done.
bool compound_right(Cell* args, Arith op) {
  Type rt = args[1].type();
  switch (rt) {
    case Type::tuple: tuple::do_math(args, op); return true;
    case Type::money: money::do_math(args, op); return true;
    case Type::pair:
    case Type::point2D:
    case Type::point3D:
      if (args[0].is(Type::time)) return false;  // refused below with the other types
      // A plain number cannot stand to the left of a point in a subtraction or division, so these
      // are refused before number_left is called.
      if (op == Arith::subtract || op == Arith::divide)
        fire(Err::script_not_related,
             {word_arg(op == Arith::subtract ? "subtract" : "divide"), make_datatype(rt)});
      point::number_left(args, op);
      return true;
    case Type::vector: vector::number_left(args, op); return true;
    default: return false;
  }
}

// An integer! or char! is read through int_value and everything else as a double, so the caller
// must have ruled out other types.
double number_of(const Cell& c) {
  return c.is(Type::integer) || c.is(Type::char_) ? static_cast<double>(c.int_value()) : c.float_value();
}

}  // namespace

// Shared arithmetic for float!, percent! and time!, with the result left in args[0]. Compound
// right operands go first, as they take over the whole operation; what remains must be a number.
void do_math(Cell* args, Arith op) {
  if (compound_right(args, op)) return;
  Type lt = args[0].type(), rt = args[1].type();
  bool number = rt == Type::integer || rt == Type::char_ || rt == Type::float_ ||
                rt == Type::percent || rt == Type::time;
  if (!number || (rt == Type::char_ && (lt == Type::time || lt == Type::percent)))
    fire(Err::script_invalid_type, {make_datatype(rt)});
  // time! wins from either side, percent! only from the left: 50% * 2.0 is a percent!, while 2.0 *
  // 50% is a float!.
  Type result = lt == Type::time || rt == Type::time ? Type::time
                : lt == Type::percent                ? Type::percent
                                                     : Type::float_;
  double v = do_math_op(number_of(args[0]), number_of(args[1]), op);
  // Checked before args[0] is replaced, so a time out of range or NaN raises the error with the
  // operands intact.
  if (result == Type::time) v = time_::checked(v);
  args[0] = make_cell(result);
  set(args[0], v);
}

// Answers negative, zero or positive for the order, and -2 when b's type cannot be compared with a
// number. For the equality operations only zero or nonzero matters.
int compare(Cell* a, Cell* b, int op) {
  bool identity = op == cmp::strict_equal || op == cmp::same || op == cmp::find;
  // These operations never match across types: 1.0 and the integer 1 differ here, though equal
  // accepts them.
  if (identity && a->type() != b->type()) return 1;
  double x = a->float_value(), y;
  switch (b->type()) {
    case Type::integer: y = b->int_value(); break;
    case Type::float_:
    case Type::percent:
    case Type::time: y = b->float_value(); break;
    case Type::money: {
      int r = money::compare(b, a, op);  // the money side orders amounts it cannot hold too
      // The operands were swapped for the call, so the sign is turned back; -2 is a signal rather
      // than an order and must pass unchanged.
      return r == -2 ? -2 : -r;
    }
    default: return -2;
  }
  switch (op) {
    case cmp::equal:
    case cmp::not_equal: return almost_equal_q(x, y) ? 0 : 1;
    case cmp::strict_equal: return x == y ? 0 : 1;
    // Comparing bits separates 0.0 from -0.0, which strict_equal treats as equal, and lets a NaN
    // match one with identical bits.
    case cmp::same: return bits_of(x) == bits_of(y) ? 0 : 1;
    default: break;
  }
  // The answers are chosen to make each ordering test fail: a lesser test gets 1 and a greater
  // test gets -1.
  if (nan_q(x) || nan_q(y)) {
    switch (op) {
      case cmp::lesser:
      case cmp::lesser_or_equal: return 1;
      case cmp::greater:
      case cmp::greater_or_equal: return -1;
      // find and select: a NaN matches another NaN only, never an ordinary number
      case cmp::find: return nan_q(x) && nan_q(y) ? 0 : 1;
      default: return 0;
    }
  }
  // Ordering is exact and has no tolerance, so two values can be equal above and still sort one
  // before the other.
  return (x > y) - (x < y);
}

namespace {

int32_t form(Cell* value, Cell* buffer, Cell*, int32_t limit) {
  return limit - float_text::append_form(*buffer, value->float_value(), float_text::Kind::float64);
}

int32_t mold(Cell* value, Cell* buffer, const MoldOptions&, Cell*, int32_t limit) {
  return limit - float_text::append_mold(*buffer, value->float_value());
}

void absolute(Cell* args) { set(*args, abs(args->float_value())); }

// 0.0 minus the value, so that neither zero negates to -0.0.
Cell* negate(Cell* value) {
  set(*value, 0.0 - value->float_value());
  return value;
}

// The value is converted to an integer! first, and bit 0 gives the parity for negative numbers
// too: -3 is odd.
bool even_q(Cell* value) { return (integer::from_double_checked(value->float_value()) & 1) == 0; }
bool odd_q(Cell* value) { return !even_q(value); }

}  // namespace

double random_scaled(double x, bool secure) { return random::scaled(x, secure); }

// Defined in float_convert.cpp.
Cell* make(Cell* proto, Cell* spec, Type t);

void install() {
  using registry::def;
  // make and to share one entry, so both convert alike. time! inherits compare, absolute and
  // negate, so a change to those must also hold for it.
  registry::define(Type::float_, registry::arith_rows<do_math>(), {
      def<Action::make>(make),
      def<Action::random>(random::of_float),
      def<Action::to>(make),
      def<Action::form>(form),
      def<Action::mold>(mold),
      def<Action::compare>(compare),
      def<Action::absolute>(absolute),
      def<Action::negate>(negate),
      def<Action::power>(power),
      def<Action::round>(round),
      def<Action::even_q>(even_q),
      def<Action::odd_q>(odd_q),
  });
}

}  // namespace vyn::float_
