// core/hashtable/tag.hpp: a key's look-up made ready (its bytes and tag, not yet its hash), in
// line: every map! look-up starts here, and the put that follows a select of the same key is
// answered by the tag alone (recent.hpp).
#pragma once

#include <cstdint>
#include <cstring>

#include "core/cell.hpp"
#include "core/hashtable/internal.hpp"
#include "core/series.hpp"

namespace vyn::hashtable {

// The text types as 1 to 6, the tag's type field; 0 for any other type. Read from a table by
// type id: every map! look-up asks.
inline constexpr auto text_codes = [] {
  struct Codes {
    uint8_t of[256] = {};
  } c;
  c.of[static_cast<uint8_t>(Type::string)] = 1;
  c.of[static_cast<uint8_t>(Type::file)] = 2;
  c.of[static_cast<uint8_t>(Type::url)] = 3;
  c.of[static_cast<uint8_t>(Type::tag)] = 4;
  c.of[static_cast<uint8_t>(Type::email)] = 5;
  c.of[static_cast<uint8_t>(Type::ref)] = 6;
  return c;
}();
inline uint64_t text_code(Type t) { return text_codes.of[static_cast<uint8_t>(t)]; }

// The count (at most 7) bytes from p in a word, the first lowest, the rest zero; no byte past them
// is read. Two overlapping loads place every byte, whatever the count.
inline uint64_t short_bytes(const uint8_t* p, uint32_t count) {
  if (count >= 4) {
    uint32_t lo, hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + count - 4, 4);
    return uint64_t{lo} | uint64_t{hi} << (8 * (count - 4));
  }
  if (count == 0) return 0;
  return uint64_t{p[0]} | uint64_t{p[count / 2]} << (8 * (count / 2)) | uint64_t{p[count - 1]} << (8 * (count - 1));
}

// The tag of count bytes from p of a text whose text_code is code.
inline Tag tag_of(uint64_t code, const uint8_t* p, uint32_t count) {
  if (count > 15) return {};
  // little-endian: the type and count in the first byte, the first character in the second
  uint64_t head = code << 4 | count;
  if (count <= 7) return {head | short_bytes(p, count) << 8, 0};
  uint64_t first, last;  // the first eight characters, and the last eight
  std::memcpy(&first, p, 8);
  std::memcpy(&last, p + count - 8, 8);
  return {head | first << 8, last >> (8 * (15 - count))};
}

// Byte-for-byte equality without a library call, for keys that are mostly short; no byte outside
// either range is read.
inline bool same_bytes(const uint8_t* a, const uint8_t* b, uint32_t n) {
  auto word = [](const uint8_t* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
  };
  if (n < 8) {  // two overlapping loads of four, or the first, middle and last byte
    auto four = [](const uint8_t* p) {
      uint32_t w;
      std::memcpy(&w, p, 4);
      return w;
    };
    if (n >= 4) return four(a) == four(b) && four(a + n - 4) == four(b + n - 4);
    return n == 0 || (a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1]);
  }
  for (uint32_t i = 0; i + 8 < n; i += 8)
    if (word(a + i) != word(b + i)) return false;
  return word(a + n - 8) == word(b + n - 8);  // the last eight, overlapping what went before
}

// Whether an entry of a text type is stored one byte per unit and holds, from its head, the n
// bytes at p. Never allocates.
inline bool latin1_equal(const Cell& entry, const uint8_t* p, uint32_t n) {
  SeriesBuffer* b = buffer_of(series_node(entry));
  if (b->unit() != 1) return false;
  uint32_t head = series_head(entry) < 0 ? 0 : static_cast<uint32_t>(series_head(entry));
  if (head > b->tail) head = b->tail;
  return b->tail - head == n && same_bytes(b->data() + head, p, n);
}

// All of a key's Lookup but its hash (0): one switch on the type, the units read in place.
// Never allocates.
inline Lookup unhashed_lookup_of(const Cell& key) {
  uint64_t code = text_code(key.type());
  if (!code) return {key, 0, nullptr, 0, {}};
  SeriesBuffer* b = buffer_of(series_node(key));
  if (b->unit() != 1) return {key, 0, nullptr, 0, {}};
  uint32_t head = series_head(key) < 0 ? 0 : static_cast<uint32_t>(series_head(key));
  if (head > b->tail) head = b->tail;
  const uint8_t* p = b->data() + head;
  uint32_t count = b->tail - head;
  if (count <= 7 && b->size - head >= 8) {  // one load: the bytes past the count are masked off
    uint64_t w;
    std::memcpy(&w, p, 8);
    return {key, 0, p, count, {(code << 4 | count) | ((w << 8) & (~uint64_t{0} >> (8 * (7 - count)))), 0}};
  }
  return {key, 0, p, count, tag_of(code, p, count)};
}

}  // namespace vyn::hashtable
