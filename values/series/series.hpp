// values/series/series.hpp: series!, the entries every series type shares, and their helpers.
#pragma once

#include <cstdint>

#include "core/cell.hpp"
#include "core/series.hpp"

namespace vyn::series {

inline SeriesBuffer* buffer(const Cell& s) { return buffer_of(series_node(s)); }
inline int32_t length_total(const Cell& s) {
  SeriesBuffer* b = buffer(s);
  return static_cast<int32_t>(b->tail >> b->shift());
}
inline bool at_tail(const Cell& s) { return series_head(s) >= length_total(s); }
// What head?, tail? and index? answer.
inline Cell head_answer(const Cell& s) { return make_logic(series_head(s) == 0); }
inline Cell tail_answer(const Cell& s) { return make_logic(at_tail(s)); }
inline Cell index_answer(const Cell& s) { return make_integer(series_head(s) + 1); }
// The bytes of the unit at an absolute index, to read. Writers take unit_to_write, which drops the
// buffer's code note (core/series.hpp) whatever the unit: only cell series ever have one.
inline const uint8_t* unit_at(const Cell& s, int32_t index) {
  SeriesBuffer* b = buffer(s);
  return b->data() + (static_cast<uint32_t>(index) << b->shift());
}
inline uint8_t* unit_to_write(const Cell& s, int32_t index) {
  SeriesBuffer* b = buffer(s);
  drop_code_note(b);
  return b->data() + (static_cast<uint32_t>(index) << b->shift());
}
// In line: the loops over series (foreach, split, the map's keys) ask at every step.
inline bool is_cell_series(Type t) {
  return t == Type::block || t == Type::paren || t == Type::hash || t == Type::path ||
         t == Type::lit_path || t == Type::set_path || t == Type::get_path;
}
inline bool is_char_series(Type t) {
  return t == Type::string || t == Type::file || t == Type::url || t == Type::tag ||
         t == Type::email || t == Type::ref;
}
// The value of the unit at an absolute index, as pick gives it. In line for the cells of a block
// or the like.
Cell unit_value_rare(const Cell& s, int32_t index);
inline Cell unit_value(const Cell& s, int32_t index) {
  if (is_cell_series(s.type())) return *reinterpret_cast<const Cell*>(unit_at(s, index));
  return unit_value_rare(s, index);
}
// Writes the value over the unit at an absolute index of a series of cells or of characters (a
// character for text), as poke writes it once it has checked the value.
void write_unit(const Cell& s, int32_t index, const Cell& value);
// The absolute index pick and poke address, or -1 when out of range.
inline int32_t pick_target(const Cell& s, int32_t n) {
  if (n == 0) return -1;
  int64_t target = int64_t{series_head(s)} + (n > 0 ? n - 1 : n);
  return target < 0 || target >= length_total(s) ? -1 : static_cast<int32_t>(target);
}
// What pick answers for the series and a position from its head: none out of range. In line,
// with the buffer read once: a block's pick is the commonest read of a series.
inline Cell picked(const Cell& s, int32_t n) {
  if (n == 0) return make_none();
  SeriesBuffer* b = buffer(s);
  int32_t shift = b->shift();
  int64_t target = int64_t{series_head(s)} + (n > 0 ? n - 1 : n);
  if (target < 0 || target >= int64_t{b->tail >> shift}) return make_none();
  if (is_cell_series(s.type())) return reinterpret_cast<const Cell*>(b->data())[target];
  return unit_value_rare(s, static_cast<int32_t>(target));
}

bool skip_checked(Cell& s, int32_t n);
// Units from the head (from 0 with from_start) to the tail; a head past the tail is clamped. In
// line: every text action asks it first.
inline int32_t units_left(Cell& s, bool from_start) {
  int32_t len = length_total(s);
  int32_t head = series_head(s);
  if (head > len) {
    set_series_head(s, len);
    return 0;
  }
  if (from_start || head < 0) head = 0;
  return len - head;
}
// The head index at and skip give, from the call's series args[0] and offset args[1].
int32_t offset_by(Cell* args, bool at);
// Up to max bytes (max <= 8) of a binary from its head, read big-endian into the low end of the
// answer: fewer when the binary is shorter. Never allocates.
uint64_t head_bytes_be(const Cell& bin, int32_t max);
// The count a /part argument gives for the series: a count, or a position in the same series.
int32_t part_count(const Cell& s, const Cell& part);
// A new series of the source's type and unit holding count units from index, into result (which
// must be rooted); copy/part's road. May allocate; the source is read through its node afterwards.
Cell* push_copy_range(const Cell& source, int32_t index, int32_t count, Cell* result);
// The flags a copy's new buffer takes from its source's: the source's kind and unit, not its place
// in the heap (big, malloced, middle), its mark or its owner; the new buffer's own big flag stays.
inline uint32_t copied_flags(uint32_t from, uint32_t to) {
  return (from & ~(SeriesBuffer::big | SeriesBuffer::malloced | SeriesBuffer::mark | SeriesBuffer::owned |
                   SeriesBuffer::middle)) |
         (to & SeriesBuffer::big);
}
// Replaces the one-buffer series in s (rooted) by a new one of its units from the head, as a
// plain copy makes it; with room, rounded up to 16 bytes, as the copy action leaves it for
// appending. Answers s.
Cell* copy_in_place(Cell* s, bool room);

}  // namespace vyn::series
