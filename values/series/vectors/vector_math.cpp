// values/series/vectors/vector_math.cpp: vector! arithmetic and bitwise operations, element by
// element with another vector, or with one number. Integer elements wrap around at 32 bits rather
// than turn into floats; the result keeps the low bytes of the element size.
#include <cstdint>
#include <cstring>

#include "core/error.hpp"
#include "core/series.hpp"
#include "core/stack.hpp"
#include "values/series/vectors/vector.hpp"

namespace vyn::vector {
namespace {

// Add, subtract and multiply run on unsigned copies because signed overflow is undefined in C++;
// 2147483647 + 1 therefore comes out as -2147483648.
int32_t int_op(int32_t l, int32_t r, Arith op) {
  uint32_t a = static_cast<uint32_t>(l), b = static_cast<uint32_t>(r);
  switch (op) {
    case Arith::add: return static_cast<int32_t>(a + b);
    case Arith::subtract: return static_cast<int32_t>(a - b);
    case Arith::multiply: return static_cast<int32_t>(a * b);
    case Arith::divide:
    case Arith::remainder:
      if (r == 0) fire(Err::math_zero_divide);
      // The lowest int32_t divided by -1 has no int32_t result, and the plain / or % could trap.
      // Negating in unsigned arithmetic gives that lowest value back, and the remainder by -1 is 0
      // for every l.
      if (r == -1) return op == Arith::divide ? static_cast<int32_t>(0u - a) : 0;
      return op == Arith::divide ? l / r : l % r;
    case Arith::or_: return l | r;
    case Arith::and_: return l & r;
    case Arith::xor_: return l ^ r;
  }
  return 0;
}

// Element i of v combined with a number given both ways; number_first puts the number left.
void combine_at(const Cell& v, int32_t i, int32_t n, double d, Arith op, bool number_first) {
  // Float elements use only d and integer elements only n, so scalar_of has to fill just the one
  // that matches the element type.
  if (is_float_elem(elem_type(v))) {
    double e = get_float(v, i);
    put_float(v, i, number_first ? float_::do_math_op(d, e, op) : float_::do_math_op(e, d, op));
  } else {
    int32_t e = get_int(v, i);
    // The sum is formed at 32 bits and cut on storing: 200 + 100 in a 1-byte element leaves 300 -
    // 256 = 44.
    put_int(v, i, number_first ? int_op(n, e, op) : int_op(e, n, op));
  }
}

// The number operand as an integer and as a double; another type raises script/invalid-type.
void scalar_of(const Cell& v, const Cell& number, int32_t* n, double* d) {
  // A float or percent number meant for integer elements goes through
  // integer::from_double_checked. For float elements n is left at 0, since combine_at does not
  // read it there.
  bool fl = number.is(Type::float_) || number.is(Type::percent);
  if (!number.is(Type::integer) && !fl) fire(Err::script_invalid_type, {make_datatype(number.type())});
  *d = fl ? number.float_value() : number.int_value();
  *n = fl && !is_float_elem(elem_type(v)) ? integer::from_double_checked(*d) : fl ? 0 : number.int_value();
}

void scalar(Cell* args, Arith op) {
  int32_t n;
  double d;
  scalar_of(args[0], args[1], &n, &d);
  // These cases would leave each element as it is, so the loop is skipped. The test comes after
  // scalar_of, so an operand of the wrong type still raises.
  bool identity = ((op == Arith::add || op == Arith::subtract) && d == 0) ||
                  ((op == Arith::multiply || op == Arith::divide) && d == 1);
  if (identity) return;
  // Works in place from the head on: elements before the head stay, and other cells on the same
  // node see the change.
  int32_t head = series_head(args[0]), count = length(args[0]);
  for (int32_t i = 0; i < count; ++i) combine_at(args[0], head + i, n, d, op, false);
}

void with_vector(Cell* args, Arith op) {
  if (elem_type(args[0]) != elem_type(args[1])) fire(Err::script_not_same_type);
  Type t = elem_type(args[0]);
  // Sizes may differ although element types may not: five 1-byte integers with three 4-byte ones
  // give three 4-byte results.
  uint32_t size = unit_of(args[0]) > unit_of(args[1]) ? unit_of(args[0]) : unit_of(args[1]);
  int32_t count = length(args[0]) < length(args[1]) ? length(args[0]) : length(args[1]);
  Cell* r = push_new(t, size, count);
  // push_new returns an empty vector, so the tail is set by hand to cover the count elements
  // written below.
  buffer_of(series_node(*r))->tail = static_cast<uint32_t>(count) * size;
  int32_t ha = series_head(args[0]), hb = series_head(args[1]);
  for (int32_t i = 0; i < count; ++i) {
    if (is_float_elem(t))
      put_float(*r, i, float_::do_math_op(get_float(args[0], ha + i), get_float(args[1], hb + i), op));
    else
      put_int(*r, i, int_op(get_int(args[0], ha + i), get_int(args[1], hb + i), op));
  }
  // Only the argument slot is replaced, so neither operand's buffer changes, even when an element
  // raises a zero divide midway.
  args[0] = *r;
}

}  // namespace

void do_math(Cell* args, Arith op) {
  if (args[1].is(Type::vector)) with_vector(args, op);
  else scalar(args, op);
}

void number_left(Cell* args, Arith op) {
  int32_t n;
  double d;
  // The operands are swapped here: the vector is args[1] and the number args[0].
  scalar_of(args[1], args[0], &n, &d);
  Cell v = args[1];
  int32_t count = length(v);
  Cell* r = push_new(elem_type(v), unit_of(v), count);
  v = args[1];
  // The elements from the head are copied as raw bytes, since both vectors have the same unit.
  // combine_at then overwrites each as the right operand: 10 - [1 2 3] becomes [9 8 7].
  std::memcpy(buffer_of(series_node(*r))->data(),
              buffer_of(series_node(v))->data() + static_cast<size_t>(series_head(v)) * unit_of(v),
              static_cast<size_t>(count) * unit_of(v));
  buffer_of(series_node(*r))->tail = static_cast<uint32_t>(count) * unit_of(v);
  for (int32_t i = 0; i < count; ++i) combine_at(*r, i, n, d, op, true);
  args[0] = *r;
}

}  // namespace vyn::vector
