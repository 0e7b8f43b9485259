// values/text/string_split.cpp: a string cut at every character of a bitset, in one pass over its
// characters that counts the pieces first, so the block is made once at its final size and the
// room for the pieces is found once, before any is made.
#include "values/text/string_actions.hpp"

#include <cassert>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>

#include "core/copy_bytes.hpp"
#include "core/series.hpp"
#include "core/stack.hpp"
#include "values/series/bitsets/bitset.hpp"
#include "values/series/block.hpp"
#include "values/series/series.hpp"
#include "values/text/string_storage.hpp"

namespace vyn::string {
namespace {

// Membership of the delimiters: the first 256 code points from a table, the rest asked of the
// bitset (which never allocates).
struct Delimiters {
  const Cell* bitset;
  bool low[256];
  bool has(uint32_t cp) const { return cp < 256 ? low[cp] : bitset::has(*bitset, cp); }
};

void fill(Delimiters& d) {
  for (uint32_t c = 0; c < 256; ++c) d.low[c] = bitset::has(*d.bitset, c);
}

template <class Unit>
int32_t next_in(const uint8_t* data, int32_t from, int32_t end, const Delimiters& d) {
  const Unit* at = reinterpret_cast<const Unit*>(data);
  while (from < end && !d.has(at[from])) ++from;
  return from;
}

template <>
int32_t next_in<uint8_t>(const uint8_t* data, int32_t from, int32_t end, const Delimiters& d) {
  while (from < end && !d.low[data[from]]) ++from;
  return from;
}

// The index of the first delimiter from `from` on, or end. Never allocates.
int32_t next_delimiter(NodeId text, int32_t from, int32_t end, const Delimiters& d) {
  SeriesBuffer* b = buffer_of(text);
  switch (unicode::checked_unit(b)) {
    case 1: return next_in<uint8_t>(b->data(), from, end, d);
    case 2: return next_in<uint16_t>(b->data(), from, end, d);
    default: return next_in<uint32_t>(b->data(), from, end, d);
  }
}

// How many delimiters lie in [from, end). Never allocates.
int32_t count_delimiters(NodeId text, int32_t from, int32_t end, const Delimiters& d) {
  SeriesBuffer* b = buffer_of(text);
  int32_t n = 0;
  if (unicode::checked_unit(b) == 1) {
    const uint8_t* at = b->data();
    for (int32_t i = from; i < end; ++i) n += d.low[at[i]];  // no branch to mispredict
    return n;
  }
  for (int32_t at = next_delimiter(text, from, end, d); at < end; at = next_delimiter(text, at + 1, end, d)) ++n;
  return n;
}

// Appends a piece to the block made with room for every piece. Never allocates.
void append_piece(const Cell& block, const Cell& piece) {
  SeriesBuffer* b = buffer_of(series_node(block));
  assert(b->tail + sizeof(Cell) <= b->size && "the block was made for every piece");
  *reinterpret_cast<Cell*>(b->tail_ptr()) = piece;
  b->tail += sizeof(Cell);
}

// Delimiters of a text of one byte per unit as at most four bytes, looked for sixteen bytes at a
// time; a larger set (or none) keeps the table.
struct FewBytes {
  __m128i byte[4];

  // The bits of the bytes from p (sixteen of them) that are delimiters.
  uint32_t at(const uint8_t* p) const {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, byte[0]), _mm_cmpeq_epi8(v, byte[1])),
                               _mm_or_si128(_mm_cmpeq_epi8(v, byte[2]), _mm_cmpeq_epi8(v, byte[3])));
    return static_cast<uint32_t>(_mm_movemask_epi8(hit));
  }
};

bool few_bytes(const Delimiters& d, FewBytes& out) {
  int n = 0;
  uint8_t bytes[4] = {};
  for (uint32_t c = 0; c < 256; ++c) {
    if (!d.low[c]) continue;
    if (n == 4) return false;
    bytes[n++] = static_cast<uint8_t>(c);
  }
  if (n == 0) return false;
  for (int i = 0; i < 4; ++i) out.byte[i] = _mm_set1_epi8(static_cast<char>(bytes[i < n ? i : 0]));
  return true;
}

// The piece [from, at) of a text of one byte per unit (rooted), as a new string in the next cell of
// the block made for every piece: what a series copy of the range makes, without its result slot and
// the unit shift and type tests it needs for series of every kind.
void add_latin1_piece(const Cell* text, int32_t from, int32_t at, const Cell* out) {
  uint32_t bytes = static_cast<uint32_t>(at - from);
  NodeId node = alloc::new_bytes(bytes);
  SeriesBuffer* source = buffer_of(series_node(*text));
  SeriesBuffer* to = buffer_of(node);
  to->flags = series::copied_flags(source->flags, to->flags);
  const uint8_t* p = source->data() + from;
  if (bytes <= 8 && source->size - static_cast<uint32_t>(from) >= 8 && to->size >= 8) {
    uint64_t w;  // most words: one load and store, the bytes past the piece landing in free room
    std::memcpy(&w, p, 8);
    std::memcpy(to->data(), &w, 8);
  } else {
    copy_bytes(to->data(), p, bytes);
  }
  to->tail = bytes;
  Cell piece = make_series(text->type(), node);
  piece.header |= text->header & Cell::flag_new_line;
  append_piece(*out, piece);
}

// The bits set in a 16-bit mask, without the library call the baseline instruction set makes of
// a population count.
inline uint32_t bits_in(uint32_t m) {
  m -= (m >> 1) & 0x5555u;
  m = (m & 0x3333u) + ((m >> 2) & 0x3333u);
  m = (m + (m >> 4)) & 0x0F0Fu;
  return (m + (m >> 8)) & 0x1Fu;
}

// The split of a text of one byte per unit at a few delimiter bytes: the count and the cuts found
// sixteen bytes a step. Positions are indexes: the text's buffer is found again after each piece,
// whose allocation may move it.
void split_few(Cell* text, NodeId node, int32_t head, int32_t end, const Delimiters& d,
               const FewBytes& few, Cell* out) {
  int32_t pieces = 1;
  {
    const uint8_t* data = buffer_of(node)->data();
    int32_t i = head;
    for (; i + 16 <= end; i += 16) pieces += bits_in(few.at(data + i));
    for (; i < end; ++i) pieces += d.low[data[i]];
  }
  block::make_at(out, pieces);
  uint64_t text_bytes = uint64_t(end - head);
  alloc::make_room(text_bytes + uint64_t(pieces) * (16 + sizeof(SeriesBuffer)));
  int32_t from = head;
  int32_t i = head;
  for (; i + 16 <= end; i += 16) {
    for (uint32_t bits = few.at(buffer_of(node)->data() + i); bits; bits &= bits - 1) {
      int32_t at = i + __builtin_ctz(bits);
      add_latin1_piece(text, from, at, out);
      from = at + 1;
    }
  }
  for (; i < end; ++i) {
    if (!d.low[buffer_of(node)->data()[i]]) continue;
    add_latin1_piece(text, from, i, out);
    from = i + 1;
  }
  add_latin1_piece(text, from, end, out);
}

}  // namespace

void split_at_bitset(Cell* text, Cell* delimiters, Cell* out) {
  Delimiters d{delimiters, {}};
  fill(d);
  NodeId node = series_node(*text);
  int32_t end = length_total(*text);
  int32_t head = series_head(*text) < 0 ? 0 : series_head(*text) > end ? end : series_head(*text);
  FewBytes few;
  if (unicode::checked_unit(buffer_of(node)) == 1 && few_bytes(d, few))
    return split_few(text, node, head, end, d, few, out);
  int32_t pieces = count_delimiters(node, head, end, d) + 1;
  block::make_at(out, pieces);
  // each piece takes at most its units, under 16 bytes of rounding and a buffer header
  uint64_t text_bytes = uint64_t(end - head) << buffer_of(node)->shift();
  alloc::make_room(text_bytes + uint64_t(pieces) * (16 + sizeof(SeriesBuffer)));
  stack::Mark mark;
  Cell* piece = stack::push_unset();
  bool bytes = unicode::checked_unit(buffer_of(node)) == 1;
  for (int32_t from = head;;) {
    int32_t at = bytes ? next_in<uint8_t>(buffer_of(node)->data(), from, end, d) : next_delimiter(node, from, end, d);
    series::push_copy_range(*text, from, at - from, piece);
    append_piece(*out, *piece);
    if (at == end) break;
    from = at + 1;
  }
}

}  // namespace vyn::string
