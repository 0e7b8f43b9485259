// values/numbers/money/money.cpp: money! entries: make and to, form and mold, the fields by path
// and pick, random, and the arithmetic front (values/numbers/money/money_math.cpp does the work).
#include "core/error.hpp"
#include "core/stack.hpp"
#include "values/arith_rows.hpp"
#include "values/numbers/money/money.hpp"
#include "values/numbers/random.hpp"
#include "values/series/block.hpp"
#include "values/registry.hpp"
#include "values/text/string_storage.hpp"
#include "values/words/symbol.hpp"
#include "values/words/word.hpp"
#include "values/predefined.hpp"

namespace vyn::money {
namespace {

// Builds money! cells from numbers, text, currency words and blocks, and serves their printing,
// fields, random values and sign. make handles words and blocks itself and leaves the rest to to.
// A cell carries a currency index, a sign bit in its header and decimal digits; code that works
// digit by digit unpacks the cell into an Amount and packs it again afterwards. install joins
// these entries with the shared arithmetic, compare and round.
constexpr int32_t largest_fraction = 99999;

[[noreturn]] void bad_make(const Cell& spec) { fire(Err::script_bad_make_arg, {make_datatype(Type::money), spec}); }

// Callers take a negative index as an unknown currency; 0 stands for an amount without one.
int currency_index(const Cell& w) { return word::any_word_q(w.type()) ? find_currency(word::symbol(w)) : -1; }

// [currency] amount [fraction]: the amount an integer! or a float! (a float last), the fraction
// an integer! from 0 to 99999 in the five decimals, taking the amount's sign.
Cell from_block(Cell spec) {
  int32_t n = block::vs_length(spec);
  if (n < 1 || n > 3) bad_make(spec);
  const Cell* items = block::vs_head(spec);
  int i = 0, currency = 0;
  if (word::any_word_q(items[0].type())) {
    currency = currency_index(items[0]);
    // A currency word alone is refused, since an amount has to follow it inside a block.
    if (currency < 0 || n == 1) bad_make(spec);
    i = 1;
  }
  const Cell& amount = items[i];
  Cell result;
  if (amount.is(Type::integer)) result = from_integer(amount.int_value());
  else if (amount.is(Type::float_) && i + 1 == n) result = from_float(amount.float_value(), true);
  else bad_make(spec);
  if (++i < n) {
    const Cell& fraction = items[i];
    // The first test refuses leftover items: in [1 2 3], with no currency word, the fraction would
    // be 2 and 3 remains.
    if (i + 1 != n || !fraction.is(Type::integer) || fraction.int_value() < 0 ||
        fraction.int_value() > largest_fraction)
      bad_make(spec);
    Amount f = unpack(from_integer(fraction.int_value()));
    Amount a = unpack(result);
    // Moves the last integer digits of the fraction into the decimal places. A fraction of 250 has
    // the digits 00250, so [12 250] means 12.00250, and 12.5 is written [12 50000].
    for (int k = 0; k < fraction_digits; ++k) f.d[units + 1 + k] = f.d[units - fraction_digits + 1 + k];
    // Clears the integer digits only now, because the copy above reads from them.
    for (int k = 0; k <= units; ++k) f.d[k] = 0;
    // With equal signs the addition extends the magnitude: [-3 50000] gives -3.5, not -2.5.
    f.negative = a.negative;
    result = pack(add(a, f));
  }
  // Set last, as the fraction branch replaces the whole result cell.
  set_currency(result, currency);
  return result;
}

Cell from_text(Cell& spec) {
  Cell out;
  int32_t length = string::length(spec);
  uint32_t unit = buffer_of(series_node(spec))->unit();
  // The length test comes first, so empty text is refused without calling the scanner.
  if (length <= 0 || !scan(string::vs_head(spec), length, unit, &out))
    fire(Err::script_bad_to_arg, {make_datatype(Type::money), spec});
  return out;
}

Cell* to(Cell* proto, Cell* spec, Type) {
  switch (spec->type()) {
    // A money! value is handed back as the spec cell itself and proto stays untouched; the other
    // conversions fill proto.
    case Type::money: return spec;
    case Type::integer: *proto = from_integer(spec->int_value()); return proto;
    case Type::float_: *proto = from_float(spec->float_value(), true); return proto;
    case Type::string:
    case Type::file:
    case Type::url:
    case Type::tag:
    case Type::email:
    case Type::ref: *proto = from_text(*spec); return proto;
    default: fire(Err::script_bad_to_arg, {make_datatype(Type::money), *spec});
  }
}

Cell* make(Cell* proto, Cell* spec, Type t) {
  // A currency word gives a zero amount in that currency. It is looked up before proto is written,
  // so an unknown word leaves proto as it was.
  if (word::any_word_q(spec->type())) {
    int currency = currency_index(*spec);
    if (currency < 0) bad_make(*spec);
    *proto = from_integer(0);
    set_currency(*proto, currency);
    return proto;
  }
  if (block::is_any_block(spec->type())) {
    *proto = from_block(*spec);
    return proto;
  }
  return to(proto, spec, t);
}

int32_t form(Cell* value, Cell* buffer, Cell*, int32_t limit) {
  std::string text = serialize(*value, false, true);
  string::append_latin1(*buffer, text);
  return limit - static_cast<int32_t>(text.size());
}

int32_t mold(Cell* value, Cell* buffer, const MoldOptions& o, Cell*, int32_t limit) {
  std::string text = serialize(*value, o.all, false);
  string::append_latin1(*buffer, text);
  return limit - static_cast<int32_t>(text.size());
}

// 1 for code, 2 for amount, 0 for anything else.
int field_of(const Cell& element) {
  if (element.is(Type::integer)) return element.int_value() == 1 || element.int_value() == 2 ? element.int_value() : 0;
  if (!word::any_word_q(element.type())) return 0;
  // Both sides are resolved, so different symbols that resolve to the same one match.
  uint32_t s = symbol::resolve(word::symbol(element));
  if (s == symbol::resolve(predefined::symbol(predefined::S::code))) return 1;
  if (s == symbol::resolve(predefined::symbol(predefined::S::amount))) return 2;
  return 0;
}

Cell field_value(const Cell& value, int field) {
  if (field == 1) return currency_word(currency_of(value));
  // Works on a copy, so taking the amount leaves the currency of the original value in place.
  Cell amount = value;
  set_currency(amount, 0);
  return amount;
}

Cell* eval_path(Cell* parent, Cell* element, Cell* value, const PathStep& step) {
  Cell path = step.path ? *step.path : make_none();
  // The fields are read-only: an assignment is refused before the element is even looked at.
  if (value) fire(Err::script_bad_path_set, {path, *element});
  int field = field_of(*element);
  if (!field) fire(Err::script_invalid_path, {path, *element});
  return stack::push(field_value(*parent, field));
}

Cell* pick(Cell* value, int32_t, Cell* boxed) {
  // Looks at the boxed selector and not the integer index, so the words code and amount work here
  // as well as 1 and 2.
  int field = field_of(*boxed);
  if (!field) fire(Err::script_out_of_range, {*boxed});
  return stack::push(field_value(*value, field));
}

// One digit from 0 to limit; the limit itself is kept only when two further draws agree, so
// that the value's own digits come up rarely.
uint8_t draw_digit(int limit, bool secure) {
  for (;;) {
    int d = random::next(secure) % (limit + 1);
    // A digit below the limit is kept at once. The limit itself passes about once in a thousand
    // tries, otherwise the loop draws again. With limit 0 no lower digit exists, so it repeats
    // until a pair agrees.
    if (d < limit || random::next(secure) % 1000 == random::next(secure) % 1000) return static_cast<uint8_t>(d);
  }
}

Cell* random_entry(Cell* value, bool seed, bool secure, bool) {
  if (seed) {
    random::seed(static_cast<int32_t>(seed_of(*value)));
    *value = make_unset();
    return value;
  }
  // Must come before the search for the first nonzero digit, which would run off the array for a
  // zero amount.
  if (zero_q(*value)) return value;
  Amount a = unpack(*value);
  int first = 0;
  while (a.d[first] == 0) ++first;
  bool bounded = true;
  // Digits stay bounded by the value's own as long as those drawn so far equal them; after a
  // smaller one the rest are free. From 2.50000, a first digit of 1 allows 1.99999, while a 2
  // limits the next digit to 5. The magnitude thus never exceeds the original, and the sign is
  // kept.
  for (int i = first; i < digit_count; ++i) {
    uint8_t d = bounded ? draw_digit(a.d[i], secure) : static_cast<uint8_t>(random::next(secure) % 10);
    // Needs the original digit, so it has to run before the next line overwrites it.
    if (bounded && d < a.d[i]) bounded = false;
    a.d[i] = d;
  }
  *value = pack(a);
  return value;
}

// The sign is a single header bit, so no digit changes and, unlike with integer!, nothing can
// overflow.
void absolute(Cell* args) { args->header &= ~sign_bit; }

Cell* negate(Cell* value) {
  value->header ^= sign_bit;
  return value;
}

// Only the units digit counts and the decimals are ignored: 3.5 is odd and 2.5 is even.
bool odd_q(Cell* value) { return unpack(*value).d[units] % 2 != 0; }
bool even_q(Cell* value) { return !odd_q(value); }

}  // namespace

void install() {
  using registry::def;
  // Takes the plain arithmetic rows, without the bitwise ones that integer! registers.
  registry::define(Type::money, registry::arith_rows<do_math>(), {
      def<Action::make>(make),
      def<Action::random>(random_entry),
      def<Action::to>(to),
      def<Action::form>(form),
      def<Action::mold>(mold),
      def<Action::eval_path>(eval_path),
      def<Action::compare>(compare),
      def<Action::absolute>(absolute),
      def<Action::negate>(negate),
      def<Action::round>(round),
      def<Action::even_q>(even_q),
      def<Action::odd_q>(odd_q),
      def<Action::pick>(pick),
  });
}

}  // namespace vyn::money
