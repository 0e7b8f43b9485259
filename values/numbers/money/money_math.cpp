// values/numbers/money/money_math.cpp: money! arithmetic with its mixed operands, comparison and
// rounding.
#include "core/error.hpp"
#include "values/frames.hpp"
#include "core/stack.hpp"
#include "core/compare_ops.hpp"
#include "values/numbers/money/money.hpp"
#include "values/words/symbol.hpp"

namespace vyn::money {
namespace {

[[noreturn]] void invalid_type(Type t) { fire(Err::script_invalid_type, {make_datatype(t)}); }

// An arithmetic operand as money: integers exactly, floats and percents to five decimals.
Amount operand(const Cell& c) {
  switch (c.type()) {
    case Type::money: return unpack(c);
    case Type::integer: return unpack(from_integer(c.int_value()));
    case Type::float_:
    // Not strict, so 1.2345678 counts as 1.23456, but a non-zero float under 0.00001 still raises.
    case Type::percent: return unpack(from_float(c.float_value(), false));
    default: invalid_type(c.type());
  }
}

Amount combine(const Amount& l, const Amount& r, Arith op) {
  switch (op) {
    case Arith::add: return add(l, r);
    case Arith::subtract: return subtract(l, r);
    case Arith::multiply: return multiply(l, r);
    case Arith::divide: return divide(l, r, false);
    // Stands for the remainder; do_math has refused the operators after it before calling here.
    default: return divide(l, r, true);
  }
}

}  // namespace

void do_math(Cell* args, Arith op) {
  Cell* left = args;
  Cell* right = args + 1;
  bool lm = left->is(Type::money), rm = right->is(Type::money);
  bool by_money = op == Arith::divide || op == Arith::remainder;
  // Refuses operators past the remainder, money times money, and a plain number divided by money,
  // also for the remainder; 5 * $2 passes. The first test relies on the order of the Arith values.
  if (static_cast<int>(op) > static_cast<int>(Arith::remainder) || (op == Arith::multiply && lm && rm) ||
      (by_money && !lm))
    invalid_type(left->type());
  Amount l = operand(*left), r = operand(*right);
  // Currency 0 goes with every other, so only two different known currencies clash.
  if (l.currency && r.currency && l.currency != r.currency)
    fire(Err::script_wrong_denom, {*left, *right});
  int currency = r.currency ? r.currency : l.currency;
  l.currency = currency;
  Amount result = combine(l, r, op);
  // Set again because add returns its second operand unchanged when the first is zero, and that
  // operand may have no currency.
  result.currency = currency;
  // A ratio of two amounts is a plain float, made from a quotient already cut to five decimals: $1
  // / $3 gives 0.33333.
  if (op == Arith::divide && lm && rm) {
    *args = make_float(to_float(pack(result)));
    return;
  }
  *args = pack(result);
}

namespace {

// A float! against a money value: amounts money cannot hold still have a plain order.
int compare_float(const Amount& a, double x, int op) {
  // from_float would raise for so small a value, so it is settled here. Operators that ask for no
  // order just get "not equal".
  if (float_underflow_q(x)) {
    if (op != cmp::lesser && op != cmp::greater && op != cmp::lesser_or_equal && op != cmp::greater_or_equal &&
        op != cmp::sort && op != cmp::case_sort)
      return 1;
    // Against zero the float's sign decides: $0 compared with 0.000001 gives -1.
    if (amount_zero(a)) return x > 0 ? -1 : 1;
    return a.negative ? -1 : 1;  // any non-zero amount is larger than the float
  }
  // Infinities end here too; a money magnitude stays below 1e17, so the float's sign alone gives
  // the order.
  if (float_overflow_q(x)) return x > 0 ? -1 : 1;
  return compare_amounts(a, unpack(from_float(x, true)));
}

// none before any currency; currency words in word order.
int compare_currencies(int a, int b) {
  if (a == b) return 0;
  if (a == 0 || b == 0) return a == 0 ? -1 : 1;
  Cell wa = currency_word(a), wb = currency_word(b);
  // An index with no word in the list cannot be ordered by spelling, so the indexes decide.
  if (wa.is(Type::none_) || wb.is(Type::none_)) return a < b ? -1 : 1;
  return symbol::compare_spellings(word::symbol(wa), word::symbol(wb), cmp::sort);
}

}  // namespace

int compare(Cell* a, Cell* b, int op) {
  Amount x = unpack(*a);
  // These operators want the same type and the same currency, so $1 and USD$1 differ under them,
  // while plain equality lets an amount without currency match.
  bool identity = op == cmp::strict_equal || op == cmp::same || op == cmp::find;
  if (!b->is(Type::money)) {
    if (identity) return 1;
    if (b->is(Type::integer)) return compare_amounts(x, unpack(from_integer(b->int_value())));
    if (b->is(Type::float_)) return compare_float(x, b->float_value(), op);
    // Percents end here as well, although do_math accepts them as operands.
    return -2;
  }
  Amount y = unpack(*b);
  // Sorting needs an order for mixed currencies too, so it compares the currency first and does
  // not raise on a clash.
  if (op == cmp::sort || op == cmp::case_sort) {
    int c = compare_currencies(x.currency, y.currency);
    return c ? c : compare_amounts(x, y);
  }
  bool clash = x.currency && y.currency && x.currency != y.currency;
  // The range test relies on the order operators being adjacent in cmp.
  if (op >= cmp::lesser && op <= cmp::greater_or_equal) {
    if (clash) fire(Err::script_wrong_denom, {*a, *b});
  } else if (identity ? x.currency != y.currency : clash) {
    return 1;
  }
  return compare_amounts(x, y);
}

namespace {

Amount step_of(Cell* scale) {
  if (!scale) return unpack(from_integer(1));
  switch (scale->type()) {
    case Type::money: return unpack(*scale);
    case Type::integer: return unpack(from_integer(scale->int_value()));
    // Strict, so a step with more than five decimals raises instead of silently becoming another
    // step.
    case Type::float_: return unpack(from_float(scale->float_value(), true));
    default: fire(Err::script_not_related, {stack::get_call(), make_datatype(scale->type())});
  }
}

Rounding mode_of(bool even, bool down, bool half_down, bool floor, bool ceiling, bool half_ceiling) {
  // The first flag set in this order wins when several are given.
  if (down) return Rounding::down;
  if (floor) return Rounding::floor;
  if (ceiling) return Rounding::ceiling;
  if (even) return Rounding::even;
  if (half_down) return Rounding::half_down;
  if (half_ceiling) return Rounding::half_ceiling;
  return Rounding::nearest;
}

}  // namespace

Cell* round(Cell* value, Cell* scale, bool even, bool down, bool half_down, bool floor, bool ceiling,
            bool half_ceiling) {
  // Zero returns before the scale is looked at, so even a scale of an unsupported type is not
  // refused for it.
  if (zero_q(*value)) return value;
  Amount step = step_of(scale);
  // round_magnitude takes x % step, so a zero step must not reach it; the value stays as it is.
  if (amount_zero(step)) return value;
  Amount v = unpack(*value);
  bool negative = v.negative;
  // The sign goes in separately because floor and ceiling swap direction below zero: -$2.50 with
  // floor and step 1 becomes -$3.00.
  Amount r = round_magnitude(v, step, mode_of(even, down, half_down, floor, ceiling, half_ceiling), negative);
  r.currency = v.currency;
  *value = pack(r);
  return value;
}

}  // namespace vyn::money
