// core/hashtable_tag.hpp: a key's look-up made ready (its bytes and tag, not yet its hash), in
// line: every map! look-up starts here, and the put that follows a select of the same key is
// answered by the tag alone (hashtable_recent.hpp).
#pragma once

#include <cstdint>
#include <cstring>

#include "core/cell.hpp"
#include "core/hashtable_internal.hpp"
#include "core/series.hpp"

namespace vyn::hashtable {

// The text types as 1 to 6, the tag's type field; 0 for any other type.
inline uint64_t text_code(Type t) {
  switch (t) {
    case Type::string: return 1;
    case Type::file: return 2;
    case Type::url: return 3;
    case Type::tag: return 4;
    case Type::email: return 5;
    case Type::ref: return 6;
    default: return 0;
  }
}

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
  return {key, 0, p, count, tag_of(code, p, count)};
}

}  // namespace vyn::hashtable
