// values/numbers/dates/date_actions.cpp: date! entries: arithmetic, comparison, text and random
// dates.
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/error.hpp"
#include "core/stack.hpp"
#include "values/series/block.hpp"
#include "core/compare_ops.hpp"
#include "values/objects/context.hpp"
#include "values/objects/object.hpp"
#include "values/numbers/dates/date.hpp"
#include "values/objects/error_args.hpp"
#include "values/installers.hpp"
#include "values/numbers/number.hpp"
#include "values/numbers/random.hpp"
#include "values/registry.hpp"
#include "values/text/string_storage.hpp"
#include "values/words/symbol.hpp"
#include "values/numbers/dates/time.hpp"
#include "values/words/word.hpp"
#include "values/predefined.hpp"

namespace vyn::date {

Cell* make_entry(Cell* proto, Cell* spec, Type t);  // values/numbers/dates/date_make.cpp
Cell* to_entry(Cell* proto, Cell* spec, Type t);
Cell* eval_path(Cell* parent, Cell* element, Cell* value, const PathStep& step);  // date_path.cpp
Cell* pick(Cell* value, int32_t position, Cell* boxed);

// Works on the day number and the time separately and leaves the result in args[0], which is
// written only once both operands have been read. The 64-bit day count keeps a large integer! from
// overflowing before from_days checks the range.
void do_math(Cell* args, int op) {
  Cell& d = args[0];
  const Cell& right = args[1];
  uint32_t p = packed(d);
  double sign = op == static_cast<int>(Arith::add) ? 1.0 : -1.0;
  double t = time_of(d);
  int64_t days = to_days(p);
  switch (right.type()) {
    case Type::integer: days += static_cast<int64_t>(sign) * right.int_value(); break;
    case Type::time:
      t += sign * right.float_value();
      // Adding a time to a date without one gives it a time. The flag must be set before
      // time_zone_of and has_time read p below.
      p |= time_flag;
      break;
    case Type::date: {
      if (op == static_cast<int>(Arith::add))
        fire(Err::script_not_related, {word_arg("add"), make_datatype(Type::date)});
      double dt = t - time_of(right);
      // A negative time difference borrows a day. In UTC, 2 January 01:00 minus 1 January 23:00
      // starts as 1 day and -79200 seconds, and ends as 0 days; the seconds left in dt are
      // dropped. The left date's zone is the one used.
      int64_t n = normalize_time(days - to_days(packed(right)), dt, time_zone_of(p));
      if (n < INT32_MIN || n > INT32_MAX) fire(Err::script_type_limit, {make_datatype(Type::integer)});
      d = make_integer(static_cast<int32_t>(n));
      return;
    }
    default: fire(Err::script_invalid_type, {make_datatype(right.type())});
  }
  // normalize_time changes t through its reference, so it has to finish before make reads t. 23:00
  // plus 2:00 in UTC is 90000 seconds, which becomes the next day at 3600.
  days = normalize_time(days, t, time_zone_of(p));
  d = make(from_days(days, zone_of(p), has_time(p)), t);
}

namespace {

void add(Cell* args) { do_math(args, static_cast<int>(Arith::add)); }
void subtract(Cell* args) { do_math(args, static_cast<int>(Arith::subtract)); }

// ---- comparison: the local calendar day first, then the stored (UTC) time

int compare(Cell* a, Cell* b, int op) {
  if (!b->is(Type::date)) return -2;
  // The shift drops the zone, and clearing the time flag stops it from counting between year and
  // month, so a signed comparison orders year, month, day, with negative years first. Zones take
  // no part: 10:00+00:00 and 12:00+02:00 on one local day compare equal.
  int32_t da = static_cast<int32_t>(packed(*a) & ~time_flag) >> 7;
  int32_t db = static_cast<int32_t>(packed(*b) & ~time_flag) >> 7;
  double ta = time_of(*a), tb = time_of(*b);
  switch (op) {
    case cmp::equal:
    case cmp::not_equal:
    case cmp::strict_equal:
    case cmp::find: return da == db && float_::almost_equal_q(ta, tb) ? 0 : 1;
    // Identity wants the same bit pattern, where the equality ops accept nearly equal times.
    case cmp::same: return da == db && time_bits(*a) == time_bits(*b) ? 0 : 1;
    default: break;
  }
  if (da != db) return da < db ? -1 : 1;
  // Tested before the ordering so that sorting agrees with equal? on times that differ only by
  // rounding.
  if (float_::almost_equal_q(ta, tb)) return 0;
  return ta < tb ? -1 : 1;
}

// ---- text: 5-Jan-2020/10:30:00+02:00

constexpr const char* english_months[12] = {"January", "February", "March",     "April",
                                            "May",     "June",     "July",      "August",
                                            "September", "October", "November", "December"};

// A missing field and a value that is no object both give none!, so lookups can be chained and the
// type tested at the end.
Cell field_of(const Cell& object, const char* name) {
  if (!object.is(Type::object)) return make_none();
  Cell* v = context::value_cell_of(object::context(object), symbol::make(name));
  return v ? *v : make_none();
}

// The first three characters of the month's name in system/locale/months; the English names
// while the locale object has no month list yet.
std::vector<uint32_t> month_abbreviation(int32_t month) {
  Cell locale = field_of(*word::value_cell(predefined::word(predefined::W::system)), "locale");
  std::vector<uint32_t> out;
  // The English names serve only while locale itself is not an object. Once it is one, a months
  // field that is missing, not a block or too short for this month raises an error.
  if (!locale.is(Type::object)) {
    for (int i = 0; i < 3; ++i) out.push_back(static_cast<uint8_t>(english_months[month - 1][i]));
    return out;
  }
  Cell months = field_of(locale, "months");
  if (!block::is_any_block(months.type()) || month < 1 || month > block::vs_length(months))
    fire(Err::script_invalid_months);
  Cell name = block::vs_head(months)[month - 1];
  if (!name.is(Type::string)) fire(Err::script_invalid_months);
  // A name shorter than three characters is used whole.
  int32_t n = std::min(string::length(name), 3);
  for (int32_t i = 0; i < n; ++i)
    out.push_back(string::char_at(series_node(name), static_cast<uint32_t>(series_head(name) + i)));
  return out;
}

// Years below 100 are padded to four digits so that they don't read as short forms: 99 gives 0099,
// -44 gives -0044, while 150 stays 150.
std::string year_text(int32_t year) {
  char text[16];
  int32_t magnitude = year < 0 ? -year : year;
  std::snprintf(text, sizeof text, year < 0 ? "-%04d" : year < 100 ? "%04d" : "%d", magnitude);
  return text;
}

std::string zone_text(uint32_t zone) {
  char text[16];
  std::snprintf(text, sizeof text, "%c%02u:%02u", zone & 0x40 ? '-' : '+', (zone >> 2) & 15,
                (zone & 3) * 15);
  return text;
}

int32_t mold_into(const Cell& value, const Cell& buffer, int32_t limit) {
  uint32_t p = packed(value);
  // A negative year brings its own minus sign, so slashes separate the parts: 5/Jan/-0044.
  const char* sep = year_of(p) < 0 ? "/" : "-";
  // Fetched before anything is appended, so an error over the month list leaves the buffer as it
  // was.
  std::vector<uint32_t> month = month_abbreviation(month_of(p));
  std::string day = std::to_string(day_of(p));
  string::append_latin1(buffer, day + sep);
  // Month names can hold characters outside Latin-1, so they are appended one code point at a
  // time, and count adds code points, not bytes.
  for (uint32_t cp : month) string::append_char(series_node(buffer), cp);
  std::string rest = sep + year_text(year_of(p));
  int32_t count = static_cast<int32_t>(day.size() + 1 + month.size());
  if (has_time(p)) {
    string::append_latin1(buffer, rest + "/");
    count += static_cast<int32_t>(rest.size()) + 1;
    // The stored time is UTC, so the offset is added back to show the local clock. The zone text
    // follows only when the zone bits are not zero.
    double local = time_of(value) + zone_seconds(zone_of(p));
    limit = time_::form_into(local, buffer, limit);
    rest = zone_of(p) ? zone_text(zone_of(p)) : "";
  }
  string::append_latin1(buffer, rest);
  // For 5-Jan-2020, count is 1 + 1 + 3 = 5 and rest is 5 more, so limit drops by 10. The text is
  // never cut here; the result may be negative.
  return limit - count - static_cast<int32_t>(rest.size());
}

int32_t form(Cell* value, Cell* buffer, Cell*, int32_t limit) { return mold_into(*value, *buffer, limit); }
int32_t mold(Cell* value, Cell* buffer, const MoldOptions&, Cell*, int32_t limit) {
  return mold_into(*value, *buffer, limit);
}

// ---- random: a day from the first one up to the date, and a random zone and time of day

Cell* random_(Cell* value, bool seed, bool secure, bool) {
  uint32_t p = packed(*value);
  if (seed) {
    random::seed(static_cast<int32_t>(p + static_cast<uint32_t>(
                                              integer::from_double_checked(std::trunc(time_of(*value))))));
    return stack::push(make_unset());
  }
  int64_t days = to_days(p);
  if (days > INT32_MAX) days = INT32_MAX;
  int32_t r = random::int_(secure, static_cast<int32_t>(days));
  Cell d = make(from_days(static_cast<int64_t>(r) - 1, zone_of(p), has_time(p)), 0.0);
  if (has_time(p)) {
    // The random zone must be in place before normalize, which reads it from d to turn the local
    // time into UTC.
    set_packed(d, (packed(d) & ~zone_mask) | (static_cast<uint32_t>(random::next(secure)) & zone_mask));
    // k picks one of 3600 steps of 24 seconds. The cap at 3599 covers a quotient of exactly 1, so
    // the latest time is 86376 seconds and the day does not move.
    double k = std::floor(random::next(secure) / 2147483647.0 * 3600.0);
    normalize(d, 24.0 * std::min(k, 3599.0), true);
  }
  return stack::push(d);
}

}  // namespace

void install() {
  using registry::def;
  registry::define(Type::date, {
      def<Action::make>(make_entry), def<Action::random>(random_), def<Action::to>(to_entry),
      def<Action::form>(form), def<Action::mold>(mold), def<Action::eval_path>(eval_path),
      def<Action::compare>(compare), def<Action::add>(add), def<Action::subtract>(subtract),
      def<Action::pick>(pick),
  });
}

}  // namespace vyn::date
