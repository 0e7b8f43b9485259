// values/words/typeset.hpp: typeset!, a set of datatypes in 96 bits (payload words 1-3 read as 12 bytes:
// the type with id i is in the set when bit 0x80 >> (i & 7) of byte i >> 3 is set).
#pragma once

#include <cstdint>
#include <cstring>

#include "core/cell.hpp"

namespace vyn::typeset {

// The bits as three 32-bit words (payload words 1-3, in order), or as their 12 bytes.
inline constexpr int bit_words = 3;
inline uint32_t* bits(Cell& ts) { return &ts.w1; }
inline const uint32_t* bits(const Cell& ts) { return &ts.w1; }
inline uint8_t* bytes(Cell& ts) { return reinterpret_cast<uint8_t*>(&ts.w1); }
inline const uint8_t* bytes(const Cell& ts) { return reinterpret_cast<const uint8_t*>(&ts.w1); }

// Every datatype's id lies in the first 64 bits, read as one word: byte i in bits 8i..8i+7, where
// the type's bit 0x80 >> (i & 7) of byte i >> 3 is bit i ^ 7. Ids above (bits a complement or a
// bitwise operation set) take the byte.
static_assert(type_count < 64);
inline bool has(const Cell& ts, Type t) {
  unsigned i = static_cast<unsigned>(t);
  if (i < 64) [[likely]] {
    uint64_t low;
    std::memcpy(&low, bits(ts), sizeof low);
    return (low >> (i ^ 7u)) & 1;
  }
  return bytes(ts)[i >> 3] & (0x80 >> (i & 7));
}
// The datatypes below 64 as one mask, type t at bit t: each byte's bits reversed.
inline uint64_t low_types(const Cell& ts) {
  uint64_t x;
  std::memcpy(&x, bits(ts), sizeof x);
  x = ((x >> 1) & 0x5555555555555555u) | ((x & 0x5555555555555555u) << 1);
  x = ((x >> 2) & 0x3333333333333333u) | ((x & 0x3333333333333333u) << 2);
  return ((x >> 4) & 0x0F0F0F0F0F0F0F0Fu) | ((x & 0x0F0F0F0F0F0F0F0Fu) << 4);
}
inline void add(Cell& ts, Type t) {
  int i = static_cast<int>(t);
  bytes(ts)[i >> 3] |= static_cast<uint8_t>(0x80 >> (i & 7));
}
// Adds every member of other.
inline void merge(Cell& ts, const Cell& other) {
  for (int i = 0; i < bit_words; ++i) bits(ts)[i] |= bits(other)[i];
}
inline bool same_bits(const Cell& a, const Cell& b) {
  return bits(a)[0] == bits(b)[0] && bits(a)[1] == bits(b)[1] && bits(a)[2] == bits(b)[2];
}
inline Cell make_empty() { return make_cell(Type::typeset); }
inline Cell make_from_bits(uint32_t w1, uint32_t w2, uint32_t w3) { return make_cell(Type::typeset, w1, w2, w3); }

// Every type but unset!: the types an argument accepts when its spec names none.
Cell make_default();

void clear_bits(Cell& ts);
void make_in(Cell block, uint32_t w1, uint32_t w2, uint32_t w3);
void make_in_default(Cell block);
Cell* push(const Cell& ts);
// A typeset from a spec's values: words by their values, datatypes and typesets; nested blocks
// skipped; anything else raises script/invalid-type-spec.
void make_in_from_spec(Cell block, Cell spec);
// Adds a word's value, a typeset or a datatype; anything else raises script/invalid-arg.
void set_type(Cell& ts, const Cell& value);
// Appends the word of each member type's name, in id order.
void to_block(const Cell& ts, Cell block);
// Combines the call's two arguments into its result slot (or, and, xor and the set operations).
void do_bitwise(int op);

void install();

}  // namespace vyn::typeset
