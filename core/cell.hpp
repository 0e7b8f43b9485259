// core/cell.hpp: the 16-byte value cell that holds every language value.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include <emmintrin.h>

namespace vyn {

// Datatype ids, fixed: they index the type and action tables and are stored in files.
enum class Type : uint8_t {
  nothing = 0,
#define VYN_TYPE(id, name, word, parent) name = id,
#include "core/types.def"
#undef VYN_TYPE
};
inline constexpr int type_count = 54;   // ids 1..54
inline constexpr int type_capacity = 57; // the tables have room for ids 0..56

// A cell is four 32-bit words, copied whole:
//
//   word 0  header   bits 0-7 type id | bits 8-29 per-type flags | bit 30 new line | bit 31 per type
//   word 1  payload  meaning per type (series: head index; word: context node; logic: 0/1)
//   word 2  payload  (series: node; word: symbol id; integer/char: value; float: low half)
//   word 3  payload  (series: extra; word: index in context; float: high half)
//
// A series is reached through a 32-bit node handle, never through an address, so a buffer can
// move while cells refer to it. Doubles are stored in words 2-3 through memcpy.
struct Cell {
  uint32_t header;
  uint32_t w1;
  uint32_t w2;
  uint32_t w3;

  Type type() const { return static_cast<Type>(header & 0xFF); }
  void set_type(Type t) { header = (header & ~0xFFu) | static_cast<uint32_t>(t); }
  bool is(Type t) const { return type() == t; }

  bool new_line() const { return header & flag_new_line; }
  void set_new_line(bool on) { header = on ? header | flag_new_line : header & ~flag_new_line; }

  // integer! (and char!, which shares its word) in word 2; float!, percent!, time! and a date's
  // time as a double in words 2-3. The setters change the payload only, never the type.
  int32_t int_value() const { return static_cast<int32_t>(w2); }
  void set_int_value(int32_t v) { w2 = static_cast<uint32_t>(v); }
  double float_value() const {
    double d;
    std::memcpy(&d, &w2, sizeof d);
    return d;
  }
  void set_float_value(double d) { std::memcpy(&w2, &d, sizeof d); }

  static constexpr uint32_t flag_new_line = 0x40000000u;
  static constexpr uint32_t flag_word_set = 0x2000u;  // an object's field word was stored into
};

static_assert(sizeof(Cell) == 16, "a cell is four 32-bit words");
static_assert(std::is_trivially_copyable_v<Cell>, "cells are copied whole");
static_assert(std::is_standard_layout_v<Cell>);

// Copies a cell that other code has only just written, a 32-bit word at a time. A cell written in
// narrower pieces (two 8-byte halves from a cell returned in registers, a header and a payload
// apart) and read back at once as 16 bytes is not forwarded from those stores: the read waits for
// them to reach the cache. Read word by word, each word comes from the store that holds it. The
// empty asm keeps the words in registers, so the four reads are not merged back into one.
inline void copy_fresh(Cell& to, const Cell& from) {
  uint32_t h = from.header, a = from.w1, b = from.w2, c = from.w3;
  asm("" : "+r"(h), "+r"(a), "+r"(b), "+r"(c));
  to.header = h;
  to.w1 = a;
  to.w2 = b;
  to.w3 = c;
}

// Series cells: w1 head index (signed, clamped by readers), w2 node, w3 type-specific extra.
using NodeId = uint32_t;  // 0 is no node

inline Cell make_cell(Type t, uint32_t w1 = 0, uint32_t w2 = 0, uint32_t w3 = 0) {
  return Cell{static_cast<uint32_t>(t), w1, w2, w3};
}
inline Cell make_integer(int32_t v) { return make_cell(Type::integer, 0, static_cast<uint32_t>(v)); }
inline Cell make_float(double d) {
  Cell c = make_cell(Type::float_);
  c.set_float_value(d);
  return c;
}
inline Cell make_logic(bool b) { return make_cell(Type::logic, b ? 1 : 0); }
inline Cell make_none() { return make_cell(Type::none_); }
inline Cell make_unset() { return make_cell(Type::unset); }
inline Cell make_char(uint32_t cp) { return make_cell(Type::char_, 0, cp); }
inline Cell make_datatype(Type t) { return make_cell(Type::datatype, static_cast<uint32_t>(t)); }

// The scalars made above: logic! keeps 1 (true) or 0 in word 1 (read raw: only 1 is true), char!
// its code point in word 2, datatype! the type id in word 1. none! and unset! hold nothing.
inline uint32_t logic_of(const Cell& c) { return c.w1; }
inline void set_logic(Cell& c, uint32_t v) { c.w1 = v; }
inline uint32_t char_of(const Cell& c) { return c.w2; }
// integer! and char! keep their value in word 2 alone: what hashing and keyed look-ups compare.
inline uint32_t scalar_word(const Cell& c) {
  return c.is(Type::char_) ? char_of(c) : static_cast<uint32_t>(c.int_value());
}
inline void set_char(Cell& c, uint32_t cp) { c.w2 = cp; }
inline Type datatype_of(const Cell& c) { return static_cast<Type>(c.w1); }

// Header fields that core's generic code (the value hash) reads; values/numbers/tuple.hpp and
// money.hpp name them for their own code.
inline constexpr int tuple_size_shift = 19;  // tuple!: the size in header bits 19-22
inline constexpr uint32_t tuple_size_mask = 0xFu << tuple_size_shift;
inline constexpr uint32_t money_sign_bit = 0x4000;  // money!: header bit 14, the sign

// Copies a cell, reading it as two 8-byte words and writing it as one 16-byte word. A cell made
// just before (make_integer and the like, or a cell passed by value and spilled) was written as
// narrower stores, and a wider load of what narrower stores just wrote cannot be forwarded from
// them: it waits until they reach the cache. Two 8-byte loads are forwarded; the one wide store
// leaves the target whole for the 16-byte loads that read it next.
inline void copy_cell(Cell* target, const Cell& source) {
  uint64_t lo, hi;
  std::memcpy(&lo, &source, 8);
  std::memcpy(&hi, reinterpret_cast<const char*>(&source) + 8, 8);
  asm("" : "+r"(lo), "+r"(hi));  // keeps the compiler from joining the two loads into one
  __m128i v = _mm_set_epi64x(static_cast<long long>(hi), static_cast<long long>(lo));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(target), v);
}

// Payload word i + 1 (i from 0 to 2), for code that walks a cell's words by a table of what each
// holds rather than by their meaning (the collector's layouts).
inline uint32_t& payload_word(Cell& c, int i) { return i == 0 ? c.w1 : i == 1 ? c.w2 : c.w3; }

// Whether two cells are the same bit for bit: header and the three payload words.
inline bool same_cell(const Cell& a, const Cell& b) {
  uint64_t x[2], y[2];
  std::memcpy(x, &a, sizeof x);
  std::memcpy(y, &b, sizeof y);
  return ((x[0] ^ y[0]) | (x[1] ^ y[1])) == 0;
}
// Whether two cells hold the same payload words, whatever their headers.
inline bool same_payload(const Cell& a, const Cell& b) {
  return a.w1 == b.w1 && a.w2 == b.w2 && a.w3 == b.w3;
}

inline Cell* copy_cell(const Cell* source, Cell* target) {
  if (source != target) *target = *source;
  return target;
}

// Series: head index, node and extra word of a series cell. The extra word is the conversion
// buffer's node for character series, the table's record node for hash!, the element type for
// vector!, the size for image!, 0 for the others.
inline int32_t series_head(const Cell& c) { return static_cast<int32_t>(c.w1); }
inline NodeId series_node(const Cell& c) { return c.w2; }
inline uint32_t series_extra(const Cell& c) { return c.w3; }
inline void set_series_head(Cell& c, int32_t head) { c.w1 = static_cast<uint32_t>(head); }
inline void set_series_node(Cell& c, NodeId node) { c.w2 = node; }
inline void set_series_extra(Cell& c, uint32_t extra) { c.w3 = extra; }
inline Cell make_series(Type t, NodeId node, int32_t head = 0, uint32_t extra = 0) {
  return make_cell(t, static_cast<uint32_t>(head), node, extra);
}

}  // namespace vyn
