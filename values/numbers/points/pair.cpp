// values/numbers/points/pair.cpp: pair! entries: make and to, form and mold, comparison, components
// by pick and path, and the arithmetic front (values/numbers/points/pair_math.cpp does the work).
#include <cctype>
#include <cmath>

#include "core/error.hpp"
#include "values/frames.hpp"
#include "core/stack.hpp"
#include "values/arith_rows.hpp"
#include "values/series/block.hpp"
#include "values/series/blocks/path.hpp"
#include "core/compare_ops.hpp"
#include "values/installers.hpp"
#include "values/lexer/load_text.hpp"
#include "values/numbers/points/pair.hpp"
#include "values/numbers/random.hpp"
#include "values/registry.hpp"
#include "values/text/string_storage.hpp"
#include "values/words/symbol.hpp"
#include "values/words/word.hpp"

namespace vyn::pair {

Cell* make_at(Cell* cell, int32_t x, int32_t y) { return &(*cell = make(x, y)); }
Cell* push(int32_t x, int32_t y) { return stack::push(make(x, y)); }
Cell* make_in(Cell block, int32_t x, int32_t y) { return &(*block::alloc_tail(block) = make(x, y)); }

// Answers 1 for "X" as for "x", and 0 for "xy". The length test comes first so that s[0] exists,
// and the cast to unsigned char is needed because tolower is undefined for negative char values.
int axis_index(const Cell& word) {
  std::string_view s = symbol::spelling(word::symbol(word));
  if (s.size() != 1) return 0;
  char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
  return c == 'x' ? 1 : c == 'y' ? 2 : 0;
}

// A cell that is not an integer! is read as a double without a test, so callers must make sure of
// the type first.
int32_t get_scalar(const Cell& c) {
  if (c.is(Type::integer)) return c.int_value();
  // Truncating before the range check lets 2147483647.5 through as 2147483647; the check alone
  // would refuse it. NaN and values still out of range raise script/type-limit.
  return integer::from_double_checked(std::trunc(c.float_value()));
}

namespace {

// percent! does not count as a number here, so a block holding 50% is refused by make_.
bool is_number(const Cell& c) { return c.is(Type::integer) || c.is(Type::float_); }
bool is_any_word(Type t) {
  return t == Type::word || t == Type::lit_word || t == Type::set_word || t == Type::get_word ||
         t == Type::refinement;
}

[[noreturn]] void bad_to(const Cell& spec) { fire(Err::script_bad_to_arg, {make_datatype(Type::pair), spec}); }

// Serves both make and to. A pair! spec is answered as it is, with proto untouched; the other
// accepted types write the new pair into proto and answer that.
Cell* make_(Cell* proto, Cell* spec, Type) {
  switch (spec->type()) {
    case Type::pair: return spec;
    case Type::integer: return make_at(proto, spec->int_value(), spec->int_value());
    case Type::float_: {
      int32_t n = get_scalar(*spec);
      return make_at(proto, n, n);
    }
    case Type::point2D: {
      float x = point_x(*spec), y = point_y(*spec);
      // Tested before get_scalar so that an infinity or NaN raises script/invalid-arg with the
      // whole point in it. A finite coordinate beyond 32 bits still raises script/type-limit, and
      // fractions are dropped: (1.9, -1.9) gives 1x-1.
      if (!std::isfinite(x) || !std::isfinite(y)) fire(Err::script_invalid_arg, {*spec});
      return make_at(proto, get_scalar(make_float(x)), get_scalar(make_float(y)));
    }
    case Type::block: {
      Cell b = *spec;
      const Cell* v = block::vs_head(b);
      // The length is tested first, so v[0] and v[1] are read only when they exist. Values after
      // the second are ignored: [1 2 3] gives 1x2.
      if (block::vs_length(b) < 2 || !is_number(v[0]) || !is_number(v[1]))
        fire(Err::syntax_malconstruct, {make_datatype(Type::pair), b});
      Cell x = v[0], y = v[1];
      return make_at(proto, get_scalar(x), get_scalar(y));
    }
    case Type::string: {
      // The text goes through the loader, so it must load as a pair!; text that loads as another
      // type raises script/bad-to-arg.
      Cell* loaded = load_text(*spec);
      if (!loaded->is(Type::pair)) bad_to(*spec);
      *proto = *loaded;
      return proto;
    }
    default: bad_to(*spec);
  }
}

// The two Decimal values stay in locals because their views point into them. 10x-5 appends 2 + 1 +
// 2 characters and answers limit - 5.
int32_t form(Cell* value, Cell* buffer, Cell*, int32_t limit) {
  integer::Decimal x = integer::form_decimal(x_of(*value));
  integer::Decimal y = integer::form_decimal(y_of(*value));
  string::append_latin1(*buffer, x.view());
  string::append_latin1(*buffer, "x");
  string::append_latin1(*buffer, y.view());
  return limit - static_cast<int32_t>(x.view().size() + 1 + y.view().size());
}

int32_t mold(Cell* value, Cell* buffer, const MoldOptions&, Cell* part, int32_t limit) {
  return form(value, buffer, part, limit);
}

int sign_of(double d) { return (d > 0) - (d < 0); }

// Answers 0 for equal, the sign of the order otherwise, and -2 when b is of a type a pair! does
// not compare with.
int compare(Cell* a, Cell* b, int op) {
  if (b->is(Type::point2D)) {
    // Converting to single precision rounds components beyond 2^24, so 16777217x0 compares equal
    // to the point (16777216, 0).
    float ax = static_cast<float>(x_of(*a)), ay = static_cast<float>(y_of(*a));
    float bx = point_x(*b), by = point_y(*b);
    // These operations only ask whether the two match, so any difference answers 1, with no order
    // implied. A NaN coordinate equals nothing and also answers 1.
    if (op <= cmp::strict_equal || op == cmp::same || op == cmp::find) return ax == bx && ay == by ? 0 : 1;
    return ax != bx ? sign_of(ax - bx) : sign_of(ay - by);
  }
  if (!b->is(Type::pair)) return -2;
  int32_t ax = x_of(*a), bx = x_of(*b);
  // x decides and y only breaks a tie: 1x9 sorts below 2x0. The components are compared rather
  // than subtracted, as the difference of two 32-bit values can overflow.
  if (ax != bx) return ax < bx ? -1 : 1;
  int32_t ay = y_of(*a), by = y_of(*b);
  return (ay > by) - (ay < by);
}

// Both components are worked out before args[0] is assigned. A component of -2147483648 has no
// 32-bit absolute value and raises math/overflow.
void absolute(Cell* args) {
  args[0] = make(integer::abs_checked(x_of(args[0])), integer::abs_checked(y_of(args[0])));
}

// Unlike absolute, this raises nothing on -2147483648, which wraps and stays itself.
Cell* negate(Cell* value) {
  *value = make(integer::negate_wrapping(x_of(*value)), integer::negate_wrapping(y_of(*value)));
  return value;
}

// The new cell is built from both old components before the assignment, so no temporary is needed.
Cell* reverse(Cell* value, Cell*, Cell*) {
  *value = make(y_of(*value), x_of(*value));
  return value;
}

// Each component rounded as an integer! with the same refinements; a pair! scale gives each
// component its own.
Cell* round(Cell* value, Cell* scale, bool even, bool down, bool half_down, bool floor, bool ceiling,
            bool half_ceiling) {
  if (scale && scale->is(Type::money))
    fire(Err::script_not_related, {stack::get_call(), make_datatype(Type::money)});
  // Each component goes through integer!'s own round entry, so the refinements mean the same for a
  // pair! as for an integer!.
  auto round_one = registry::entry<Action::round>(Type::integer);
  Cell p = *value;
  int32_t out[2];
  for (int i = 0; i < 2; ++i) {
    Cell* c = stack::push(make_integer(i == 0 ? x_of(p) : y_of(p)));
    Cell* s = nullptr;
    // A scale of 3x5 rounds x by 3 and y by 5; a scale of another type is handed over unchanged
    // for both components.
    if (scale) s = stack::push(scale->is(Type::pair) ? make_integer(i == 0 ? x_of(*scale) : y_of(*scale)) : *scale);
    // The answer is copied into r because the cell it points to may be one of those that set_top
    // drops below.
    Cell r = *round_one(c, s, even, down, half_down, floor, ceiling, half_ceiling);
    // An answer that is a float! is truncated, since a pair! holds integers only; one beyond 32
    // bits raises script/type-limit.
    out[i] = get_scalar(r);
    // Drops c and, if there is one, s, so the second turn starts at the same stack height as the
    // first.
    stack::set_top(c);
  }
  *value = make(out[0], out[1]);
  return value;
}

// The component an index names: 1 or 2, or the word x or y; 0 when it names none.
int component(const Cell& index, int32_t position) {
  // position is used only when the index as given was an integer!; for a word the name decides.
  if (index.is(Type::integer)) return position == 1 || position == 2 ? position : 0;
  if (index.is(Type::word)) {
    int axis = axis_index(index);
    // An unknown name raises its own error here, while an integer out of range answers 0 and
    // leaves the error to pick or poke.
    if (!axis) fire(Err::script_cannot_use, {index, make_datatype(Type::pair)});
    return axis;
  }
  return 0;
}

Cell* pick(Cell* value, int32_t position, Cell* boxed) {
  int axis = component(*boxed, position);
  if (!axis) fire(Err::script_out_of_range, {*boxed});
  return stack::push(make_integer(axis == 1 ? x_of(*value) : y_of(*value)));
}

// Index and value are both checked before the pair changes. The answer is the value poked, not the
// pair.
Cell* poke(Cell* value, int32_t position, Cell* boxed, Cell* v) {
  int axis = component(*boxed, position);
  if (!axis) fire(Err::script_out_of_range, {*boxed});
  // A float! is refused rather than truncated, unlike in make_.
  if (!v->is(Type::integer)) fire(Err::script_invalid_arg, {*v});
  if (axis == 1) set_x(*value, v->int_value()); else set_y(*value, v->int_value());
  return v;
}

// A null value means read, and the component is pushed as an integer!; otherwise value is stored
// in the component and answered.
Cell* eval_path(Cell* parent, Cell* element, Cell* value, const PathStep& step) {
  // Needed only for the error below; a step without a path reports none there.
  Cell path = step.path ? *step.path : make_none();
  int axis = 0;
  // Words of the five kinds in is_any_word name a component here, while pick and poke take a plain
  // word! only.
  if (element->is(Type::integer)) axis = element->int_value() == 1 || element->int_value() == 2 ? element->int_value() : 0;
  else if (is_any_word(element->type())) axis = axis_index(*element);
  if (!axis) fire(Err::script_invalid_path, {path, *element});
  if (!value) return stack::push(make_integer(axis == 1 ? x_of(*parent) : y_of(*parent)));
  if (!value->is(Type::integer)) fire(Err::script_invalid_type, {make_datatype(value->type())});
  if (axis == 1) set_x(*parent, value->int_value()); else set_y(*parent, value->int_value());
  // Must follow the change to parent, because write_back is given the cell with its new component.
  path::write_back(*parent, step);
  return value;
}

}  // namespace

void install() {
  using registry::def;
  // make and to share make_, so both convert by the same rules. The arithmetic rows include the
  // bitwise operations, which integer components support.
  registry::define(Type::pair, registry::arith_bitwise_rows<do_math>(), {
      def<Action::make>(make_),
      def<Action::random>(random::of_pair),
      def<Action::to>(make_),
      def<Action::form>(form),
      def<Action::mold>(mold),
      def<Action::eval_path>(eval_path),
      def<Action::compare>(compare),
      def<Action::absolute>(absolute),
      def<Action::negate>(negate),
      def<Action::round>(round),
      def<Action::pick>(pick),
      def<Action::poke>(poke),
      def<Action::reverse>(reverse),
  });
}

}  // namespace vyn::pair
