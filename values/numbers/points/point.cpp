// values/numbers/points/point.cpp: point2D! and point3D! entries: make and to, form and mold,
// comparison, coordinates by pick and path, and the per-coordinate actions;
// values/numbers/points/point_math.cpp does the arithmetic.
#include "values/numbers/points/point.hpp"

#include <cctype>
#include <cmath>

#include "core/error.hpp"
#include "core/text/float_text.hpp"
#include "values/text/float_append.hpp"
#include "values/frames.hpp"
#include "core/stack.hpp"
#include "values/arith_rows.hpp"
#include "values/series/block.hpp"
#include "core/compare_ops.hpp"
#include "values/lexer/load_text.hpp"
#include "values/numbers/points/pair.hpp"
#include "values/series/blocks/path.hpp"
#include "values/numbers/random.hpp"
#include "values/registry.hpp"
#include "values/text/string_storage.hpp"
#include "values/words/symbol.hpp"

namespace vyn::point {

Cell* push2(float x, float y) { return stack::push(make2(x, y)); }
Cell* push3(float x, float y, float z) { return stack::push(make3(x, y, z)); }

// Integers beyond 2^24 may be rounded: 16777217 becomes 16777216. A cell that is not an integer!
// is read as a double, so callers check the type first.
float number_to_f32(const Cell& c) {
  return c.is(Type::integer) ? static_cast<float>(c.int_value()) : static_cast<float>(c.float_value());
}

namespace {

bool is_number(const Cell& c) { return c.is(Type::integer) || c.is(Type::float_); }
bool is_any_word(Type t) {
  return t == Type::word || t == Type::lit_word || t == Type::set_word || t == Type::get_word ||
         t == Type::refinement;
}

Cell filled(Type t, float v) { return t == Type::point3D ? make3(v, v, v) : make2(v, v); }

[[noreturn]] void bad_to(Type t, const Cell& spec) { fire(Err::script_bad_to_arg, {make_datatype(t), spec}); }

// Takes the first two or three values, according to t, and ignores later ones. A block that is too
// short, or has something other than an integer! or float! among them, raises syntax/malconstruct.
Cell from_block(Type t, Cell b) {
  int n = dims(t);
  const Cell* v = block::vs_head(b);
  bool ok = block::vs_length(b) >= n;
  // ok is already false for a short block, so the loop reads no value past its end.
  for (int i = 0; ok && i < n; ++i) ok = is_number(v[i]);
  if (!ok) fire(Err::syntax_malconstruct, {make_datatype(t), b});
  Cell p = make_cell(t);
  for (int i = 0; i < n; ++i) set(p, i, number_to_f32(v[i]));
  return p;
}

// Serves make and to for both point types. A spec already of type t is answered as it is, with
// proto untouched; otherwise the result is written into proto.
Cell* make_(Cell* proto, Cell* spec, Type t) {
  switch (spec->type()) {
    // One number fills each coordinate: 5 gives (5, 5, 5) as a point3D!, while the pair 2x3 below
    // gives (2, 3, 0).
    case Type::integer: case Type::float_: return &(*proto = filled(t, number_to_f32(*spec)));
    case Type::block: return &(*proto = from_block(t, *spec));
    case Type::pair: {
      float x = static_cast<float>(pair::x_of(*spec)), y = static_cast<float>(pair::y_of(*spec));
      return &(*proto = t == Type::point3D ? make3(x, y, 0) : make2(x, y));
    }
    case Type::point2D:
      if (t == Type::point2D) return spec;
      return &(*proto = make3(get(*spec, 0), get(*spec, 1), 0));
    case Type::point3D:
      if (t == Type::point3D) return spec;
      // A point3D! is not cut down to a point2D!, which would lose z. bad_to does not return, so
      // control cannot fall into the string case.
      bad_to(t, *spec);
    case Type::string: {
      Cell* loaded = load_text(*spec);
      // The loaded value must be of type t exactly: text that loads as a point2D! is refused for a
      // point3D!, although a point2D! cell is accepted above.
      if (!loaded->is(t)) bad_to(t, *spec);
      *proto = *loaded;
      return proto;
    }
    default: bad_to(t, *spec);
  }
}

// Answers limit less the characters appended, without stopping when limit runs out.
int32_t form(Cell* value, Cell* buffer, Cell*, int32_t limit) {
  Cell p = *value;
  int32_t used = 1;
  string::append_latin1(*buffer, "(");
  for (int i = 0; i < dims(p.type()); ++i) {
    if (i) {
      string::append_latin1(*buffer, ", ");
      used += 2;
    }
    used += float_text::append_form(*buffer, get(p, i), float_text::Kind::point);
  }
  string::append_latin1(*buffer, ")");
  // used began at 1 for the opening bracket, and the last 1 is the closing one. Two coordinates of
  // one character each take 1 + 1 + 2 + 1 + 1 = 6.
  return limit - used - 1;
}

int32_t mold(Cell* value, Cell* buffer, const MoldOptions&, Cell* part, int32_t limit) {
  return form(value, buffer, part, limit);
}

int sign_of(float d) { return (d > 0) - (d < 0); }

// Answers 0 for equal, -2 for types that do not compare, and otherwise 1 or the sign of the order,
// depending on op.
int compare(Cell* a, Cell* b, int op) {
  Type t = a->type();
  Cell other = *b;
  // A pair! is turned into a point2D! only when the left side is one; a point3D! against a pair!
  // answers -2.
  if (t == Type::point2D && other.is(Type::pair))
    other = make2(static_cast<float>(pair::x_of(other)), static_cast<float>(pair::y_of(other)));
  if (!other.is(t)) return -2;
  int n = dims(t);
  // Sameness goes by bits, not value: 0.0 and -0.0 differ, while two NaNs with the same bits are
  // the same.
  if (op == cmp::same) {
    for (int i = 0; i < n; ++i)
      if (bits(*a, i) != bits(other, i)) return 1;
    return 0;
  }
  // Here values count: 0.0 equals -0.0, and NaN equals nothing, itself included. A mismatch
  // answers 1 without giving an order.
  if (op == cmp::equal || op == cmp::not_equal || op == cmp::strict_equal || op == cmp::find) {
    for (int i = 0; i < n; ++i)
      if (!(get(*a, i) == get(other, i))) return 1;
    return 0;
  }
  // The first coordinate that differs decides: (1, 9) sorts below (2, 0).
  for (int i = 0; i < n; ++i) {
    float x = get(*a, i), y = get(other, i);
    if (x != y) return sign_of(x - y);
  }
  return 0;
}

// 1-based coordinate of a field word, or 0.
int field_of(const Cell& word, Type t) {
  std::string_view s = symbol::spelling(word::symbol(word));
  if (s.size() != 1) return 0;
  char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
  // z names a coordinate only in a point3D!; in a point2D! it answers 0 like any unknown name.
  int i = c == 'x' ? 1 : c == 'y' ? 2 : c == 'z' && t == Type::point3D ? 3 : 0;
  return i;
}

// An unknown field name raises script/cannot-use; an integer out of range, or an index of another
// type, raises script/out-of-range.
Cell* pick(Cell* value, int32_t position, Cell* boxed) {
  int n = dims(value->type()), i = 0;
  if (boxed->is(Type::integer)) i = position >= 1 && position <= n ? position : 0;
  else if (is_any_word(boxed->type())) {
    i = field_of(*boxed, value->type());
    if (!i) fire(Err::script_cannot_use, {*boxed, *value});
  }
  if (!i) fire(Err::script_out_of_range, {*boxed});
  // Indexes count from 1 but get counts from 0, hence i - 1. The coordinate is answered as a
  // float!.
  return stack::push(make_float(get(*value, i - 1)));
}

// A null value means read; otherwise the coordinate is replaced and value is answered as it was
// given, before any rounding to single precision.
Cell* eval_path(Cell* parent, Cell* element, Cell* value, const PathStep& step) {
  Cell path = step.path ? *step.path : make_none();
  Type t = parent->type();
  int i = 0;
  if (element->is(Type::integer)) {
    int32_t k = element->int_value();
    i = k >= 1 && k <= dims(t) ? k : 0;
  } else if (is_any_word(element->type())) {
    i = field_of(*element, t);
    if (!i) fire(Err::script_cannot_use, {*element, *parent});
  }
  if (!i) fire(Err::script_invalid_path, {path, *element});
  if (!value) return stack::push(make_float(get(*parent, i - 1)));
  // Checked before the coordinate is set, so a value of the wrong type leaves parent unchanged.
  if (!is_number(*value)) fire(Err::script_invalid_type, {make_datatype(value->type())});
  set(*parent, i - 1, number_to_f32(*value));
  // Comes after the change, as write_back is given the updated parent.
  path::write_back(*parent, step);
  return value;
}

void absolute(Cell* args) {
  for (int i = 0; i < dims(args[0].type()); ++i) set(args[0], i, std::fabs(get(args[0], i)));
}

// Subtracting from 0.0 instead of flipping the sign keeps a zero coordinate at 0.0 rather than
// turning it into -0.0.
Cell* negate(Cell* value) {
  for (int i = 0; i < dims(value->type()); ++i) set(*value, i, 0.0f - get(*value, i));
  return value;
}

// Swaps the first and last coordinates, so the middle one of a point3D! stays: (1, 2, 3) becomes
// (3, 2, 1).
Cell* reverse(Cell* value, Cell*, Cell*) {
  int last = dims(value->type()) - 1;
  float first = get(*value, 0);
  set(*value, 0, get(*value, last));
  set(*value, last, first);
  return value;
}

Cell* random_(Cell* value, bool seed_q, bool secure, bool) {
  // Seeding mixes the bits of the coordinates into one 32-bit seed and answers unset!, so the
  // point itself is consumed.
  if (seed_q) {
    random::seed(static_cast<int32_t>(bits(*value, 0) ^ bits(*value, 1) ^ bits(*value, 2)));
    *value = make_unset();
    return value;
  }
  for (int i = 0; i < dims(value->type()); ++i) {
    float v = get(*value, i);
    // A zero coordinate stays as it is and draws no random number; the others are each drawn with
    // their own old value as the scale.
    if (v != 0) set(*value, i, static_cast<float>(random::scaled(v, secure)));
  }
  return value;
}

// The scale of one coordinate: a compound scale gives each coordinate its own.
Cell scale_for(const Cell& scale, int i) {
  // A coordinate the scale does not have is given 1: the scale 2x5 rounds a point3D! by 2, 5 and
  // 1.
  if (scale.is(Type::pair)) return make_integer(i == 0 ? pair::x_of(scale) : i == 1 ? pair::y_of(scale) : 1);
  if (scale.is(Type::point2D)) return make_float(i < 2 ? get(scale, i) : 1.0f);
  if (scale.is(Type::point3D)) return make_float(get(scale, i));
  // Any other scale applies to each coordinate alike.
  return scale;
}

Cell* round(Cell* value, Cell* scale, bool even, bool down, bool half_down, bool floor, bool ceiling,
            bool half_ceiling) {
  if (scale && scale->is(Type::money))
    fire(Err::script_not_related, {stack::get_call(), make_datatype(Type::money)});
  // float!'s round does the work, one coordinate at a time, so the refinements behave as they do
  // for a float!.
  auto round_one = registry::entry<Action::round>(Type::float_);
  for (int i = 0; i < dims(value->type()); ++i) {
    Cell* c = stack::push(make_float(get(*value, i)));
    Cell* s = scale ? stack::push(scale_for(*scale, i)) : nullptr;
    // Copied out because the answer may lie in the cells that set_top drops at the end of the
    // turn.
    Cell r = *round_one(c, s, even, down, half_down, floor, ceiling, half_ceiling);
    set(*value, i, r.is(Type::integer) ? static_cast<float>(r.int_value()) : static_cast<float>(r.float_value()));
    stack::set_top(c);
  }
  return value;
}

void install(Type t) {
  using registry::def;
  // Both point types share these functions, which take the number of coordinates from the cell's
  // type. The arithmetic rows are not the bitwise set that pair! installs.
  registry::define(t, registry::arith_rows<do_math>(), {
      def<Action::make>(make_), def<Action::random>(random_), def<Action::to>(make_),
      def<Action::form>(form), def<Action::mold>(mold), def<Action::eval_path>(eval_path),
      def<Action::compare>(compare), def<Action::absolute>(absolute),
      def<Action::negate>(negate), def<Action::round>(round), def<Action::pick>(pick),
      def<Action::reverse>(reverse),
  });
}

}  // namespace

void install_2D() { install(Type::point2D); }
void install_3D() { install(Type::point3D); }

}  // namespace vyn::point
