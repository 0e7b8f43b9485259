// values/numbers/dates/date_make.cpp: make and to of date!: from a block of numbers, seconds since
// 1970, or text.
#include <cmath>

#include "core/error.hpp"
#include "core/stack.hpp"
#include "values/series/block.hpp"
#include "values/numbers/dates/date.hpp"
#include "values/lexer/load_text.hpp"
#include "values/numbers/number.hpp"
#include "values/numbers/dates/time.hpp"

namespace vyn::date {
namespace {

[[noreturn]] void bad_to_arg(const Cell& spec) {
  fire(Err::script_bad_to_arg, {make_datatype(Type::date), spec});
}

// none comes last because it doubles as the number of real slots and sizes the arrays in Parts; a
// new slot must go before it.
enum Slot { a, month, c, hour, time, zone_hours, zone_time, zone_minutes, minute, second, none };

struct Step {
  int8_t next;  // -1: not accepted
  Slot slot;
};

// The walk over [A month C (time | hour minute [second]) (zone-time | zone-hours [zone-minutes])]:
// per state, what an integer!, a time! and a float! lead to.
constexpr Step steps[14][3] = {
    {{1, a}, {-1, none}, {-1, none}},
    {{2, month}, {-1, none}, {-1, none}},
    {{3, c}, {-1, none}, {-1, none}},
    {{8, hour}, {4, time}, {-1, none}},
    {{6, zone_hours}, {5, zone_time}, {-1, none}},
    {{-1, none}, {-1, none}, {-1, none}},
    {{7, zone_minutes}, {-1, none}, {-1, none}},
    {{-1, none}, {-1, none}, {-1, none}},
    {{9, minute}, {-1, none}, {-1, none}},
    {{10, second}, {-1, none}, {10, second}},
    {{12, zone_hours}, {11, zone_time}, {-1, none}},
    {{-1, none}, {-1, none}, {-1, none}},
    {{13, zone_minutes}, {-1, none}, {-1, none}},
    {{-1, none}, {-1, none}, {-1, none}},
};

// Slots not filled read as 0, so given is what tells a written zero from an absent value.
struct Parts {
  double v[none] = {};
  bool given[none] = {};
  int32_t count = 0;
};

// Runs each item through the steps table, using its type as the column. [15 3 2024 10 30] visits
// states 1, 2, 3, 8 and 9 and fills hour and minute. A block may stop in any state once it has
// three items.
Parts read_block(const Cell& spec) {
  Parts parts;
  int32_t n = block::vs_length(spec);
  int state = 0;
  Cell b = spec;
  for (int32_t i = 0; i < n; ++i) {
    const Cell& item = block::vs_head(b)[i];
    int kind = item.is(Type::integer) ? 0 : item.is(Type::time) ? 1 : item.is(Type::float_) ? 2 : -1;
    if (kind < 0) bad_to_arg(spec);
    Step s = steps[state][kind];
    // Must come before the slot is used: refused steps carry none, which is one past the end of
    // both arrays.
    if (s.next < 0) bad_to_arg(spec);
    double v = kind == 0 ? item.int_value() : item.float_value();
    if (!std::isfinite(v)) bad_to_arg(spec);
    parts.v[s.slot] = v;
    parts.given[s.slot] = true;
    state = s.next;
  }
  parts.count = n;
  // The walk itself accepts a block that stops early, so a missing month or year is caught here.
  if (n < 3) bad_to_arg(spec);
  return parts;
}

// Drops the fraction after making sure that the value fits 32 bits, since casting an out-of-range
// double is undefined.
int32_t whole(double v, const Cell& spec) {
  if (integer::float_range_check(v)) bad_to_arg(spec);
  return static_cast<int32_t>(v);
}

// A zone written as a time replaces the hour and minute numbers. Minutes must be 0 to 59, with the
// sign on the hours: -5 and 30 mean -5:30.
uint32_t zone_from(const Parts& p, const Cell& spec) {
  int32_t hours = whole(p.v[zone_hours], spec), minutes = whole(p.v[zone_minutes], spec);
  if (p.given[zone_time]) {
    double t = p.v[zone_time];
    if (std::fabs(t) >= 16 * 3600.0) bad_to_arg(spec);
    hours = static_cast<int32_t>(std::trunc(t / 3600.0));
    minutes = time_::minute_of(std::fabs(t));
  }
  if (hours < -15 || hours > 15 || minutes < 0 || minutes >= 60) bad_to_arg(spec);
  return hours || minutes ? zone_byte(hours, minutes) : 0;
}

// The date the block describes; with check (make), a day, month or time out of range is refused
// rather than carried.
Cell from_block(const Cell& spec, bool check) {
  Parts p = read_block(spec);
  int32_t day = whole(p.v[a], spec), year = whole(p.v[c], spec);
  // Accepts the year first as well: [2024 3 15] reads 2024 as the day and 15 as the year, then
  // swaps them. A first number below 100 is taken as the day.
  if (day >= 100 && day > year) std::swap(day, year);
  int32_t mon = whole(p.v[month], spec);
  double t = p.given[time] ? p.v[time]
                           : p.v[hour] * 3600.0 + p.v[minute] * 60.0 + p.v[second];
  if (year < min_year || year > max_year) bad_to_arg(spec);
  // Starting from day 1 keeps set_month from spilling into the next month. More than three items
  // means that a time was given.
  Cell d = make(pack(year, 1, 1, 0, p.count > 3), 0.0);
  set_month(d, mon);
  // Day 0 is the last day of the month before, so adding the day number lets it run over: for
  // `to`, [31 2 2023] becomes 3 March 2023.
  set_packed(d, from_days(to_days(pack(year_of(packed(d)), month_of(packed(d)), 0, 0, false)) + day, 0, p.count > 3));
  // The zone is still 0, so the time is folded exactly as written and the check below compares it
  // with the block's own numbers.
  normalize(d, t, false);
  if (check) {
    uint32_t q = packed(d);
    double stored = time_of(d);
    // A carried minute shows up as a difference: minute 75 is stored as 15, and second 75 after
    // minute 10 as minute 11. Hour 25 is caught by the changed day.
    double given_minute = p.given[minute] ? p.v[minute] : std::floor(std::fmod(t, 3600.0) / 60.0);
    bool clock_ok = std::trunc(stored / 3600.0) >= 0 && std::trunc(stored / 3600.0) <= 23 &&
                    std::floor(std::fmod(stored, 3600.0) / 60.0) == given_minute;
    if (year_of(q) != year || month_of(q) != mon || day_of(q) != day || !clock_ok) bad_to_arg(spec);
  }
  uint32_t zone = zone_from(p, spec);
  // The time so far is the local one; with the zone in place, normalize turns it into the stored
  // form.
  set_packed(d, (packed(d) & ~zone_mask) | zone);
  normalize(d, time_of(d), true);
  return d;
}

// The text must load as a date!; the cell is returned by value, so it is copied out while mark is
// still in scope.
Cell from_text(const Cell& spec) {
  stack::Mark mark;
  Cell* loaded = load_text(spec);
  if (!loaded->is(Type::date)) bad_to_arg(spec);
  return *loaded;
}

// A date! comes back as spec itself and leaves proto alone; the other accepted types overwrite
// proto.
Cell* make_or_to(Cell* proto, Cell* spec, bool check) {
  switch (spec->type()) {
    case Type::date: return spec;
    case Type::block:
    case Type::paren:
    case Type::hash: *proto = from_block(*spec, check); return proto;
    case Type::string: *proto = from_text(*spec); return proto;
    case Type::integer:
      // Only `to` reads an integer! as epoch seconds; `make` falls through to the error.
      if (!check) {
        *proto = from_epoch(spec->int_value());
        return proto;
      }
      [[fallthrough]];
    default: bad_to_arg(*spec);
  }
}

}  // namespace

Cell* make_entry(Cell* proto, Cell* spec, Type) { return make_or_to(proto, spec, true); }
Cell* to_entry(Cell* proto, Cell* spec, Type) { return make_or_to(proto, spec, false); }

}  // namespace vyn::date
