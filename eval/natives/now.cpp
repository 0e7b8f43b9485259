// eval/natives/now.cpp: now, the current date and time, or one field of it.
#include "core/error.hpp"
#include "eval/native_table.hpp"
#include "eval/natives/support.hpp"
#include "platform/clock.hpp"
#include "values/numbers/dates/date.hpp"

namespace vyn::natives {
namespace {

using Ref = Refs<Native::now>;

// The zone of an offset in seconds, to the quarter hour below it.
uint32_t zone_of_offset(int32_t offset) {
  int32_t magnitude = offset < 0 ? -offset : offset;
  // The cap of 15:45 packs to 63, so the magnitude never reaches the 0x40 bit that marks a
  // negative offset.
  if (magnitude > 15 * 3600 + 45 * 60) magnitude = 15 * 3600 + 45 * 60;
  // Whole hours sit above two bits of quarter hours: -12600 seconds gives 3 << 2 | 2 = 14, then
  // 0x4E with the sign bit.
  uint32_t byte = static_cast<uint32_t>(magnitude / 3600) << 2 | static_cast<uint32_t>(magnitude % 3600 / 900);
  return offset < 0 ? byte | 0x40 : byte;
}

bool refinements_clash(const Call& c) {
  if (c.has(Ref::time) && c.has(Ref::precise)) return false;
  int used = 0;
  // Counts by refinement number, so it depends on the order in Refs from year to precise.
  for (int r = Ref::year; r <= Ref::precise; ++r) used += c.has(r);
  return used > 1;
}

}  // namespace

Flow now_(const Call& c) {
  if (refinements_clash(c)) fire(Err::script_bad_refines);
  os::Now n = os::now(c.has(Ref::utc), c.has(Ref::precise));
  uint32_t local_zone = zone_of_offset(n.zone_offset);
  // Answered before any time is worked out: the date carries no time and zone 0.
  if (c.has(Ref::date)) {
    c.args[0] = date::make(date::pack(n.year, n.month, n.day, 0, false), 0.0);
    return Flow::normal;
  }
  double t = n.utc_seconds;
  date::normalize_time(0, t, local_zone);
  Cell d = date::make(date::pack(n.year, n.month, n.day, local_zone, true), t);
  static constexpr struct { int ref; int32_t field; } fields[] = {
      {Ref::year, 2}, {Ref::month, 3}, {Ref::day, 4}, {Ref::zone, 5}, {Ref::time, 6}, {Ref::weekday, 10}};
  // The first match in table order wins; /precise has no entry, so alone it yields the whole date.
  for (const auto& f : fields) {
    if (c.has(f.ref)) {
      c.args[0] = date::get_field(d, f.field);
      return Flow::normal;
    }
  }
  c.args[0] = c.has(Ref::yearday) ? make_integer(date::yearday(date::packed(d))) : d;
  return Flow::normal;
}

}  // namespace vyn::natives
