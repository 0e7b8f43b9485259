// library/vynbin_encode.cpp: the Vynbin writer. One pass over the value writes the records into a
// byte buffer; the symbol table and the preamble are put in front at the end. A series met a
// second time is written as a reference to the path of its first occurrence.
#include <cmath>
#include <cstring>

#include "core/error.hpp"
#include "core/series.hpp"
#include "library/vynbin.hpp"
#include "library/vynbin_writer.hpp"
#include "values/series/bitsets/bitset.hpp"
#include "values/series/block.hpp"
#include "values/images/image.hpp"
#include "values/maps/map_entries.hpp"
#include "values/words/symbol.hpp"
#include "values/numbers/dates/date.hpp"
#include "values/numbers/money/money.hpp"
#include "values/numbers/number.hpp"
#include "values/numbers/points/pair.hpp"
#include "values/numbers/points/point.hpp"
#include "values/numbers/tuple.hpp"
#include "values/ports/handle.hpp"
#include "values/series/vectors/vector.hpp"
#include "values/words/typeset.hpp"
#include "values/words/word.hpp"

namespace vyn::vynbin::writer {
namespace {

// Limits the number of levels open at once: open_or_find adds one for each series or context being
// written and raises internal_too_deep when it opens level 1001.
constexpr size_t max_depth = 1000;

uint32_t high_half(uint64_t bits) { return static_cast<uint32_t>(bits >> 32); }
uint32_t low_half(uint64_t bits) { return static_cast<uint32_t>(bits); }

// Twelve payload bytes as the three 32-bit words of the full layout.
void payload_words(Writer& w, const uint8_t* bytes) {
  uint32_t words[3];
  // Copied with memcpy because the byte pointer need not be aligned for uint32_t; the words take
  // the host's byte order.
  std::memcpy(words, bytes, sizeof words);
  for (uint32_t x : words) w.word(x);
}

// Short form of a double: a whole number n that converts back to the same value.
bool short_double(const Cell& v, int32_t& n) {
  double d = v.float_value();
  if (v.is(Type::percent)) {
    // A percent is tried as whole hundredths: 0.25 gives n = 25, and 25 / 100.0 is 0.25 again, so
    // the short form is exact.
    double scaled = std::round(d * 100.0);
    // The test is written as a negated <= so that NaN, which fails every comparison, is refused
    // too. The bound keeps the scaled value at 2147483600 or less, inside int32_t, so the cast
    // below is defined.
    if (!(std::fabs(d) <= 21474836.0)) return false;
    n = static_cast<int32_t>(scaled);
    if (static_cast<double>(n) / 100.0 != d) return false;
  } else {
    if (!(std::fabs(d) <= 2147483000.0)) return false;
    n = static_cast<int32_t>(d);
    // A fraction is lost in the cast and shows up here: 2.5 gives n = 2, which differs, so the
    // full form is used.
    if (static_cast<double>(n) != d) return false;
  }
  // Negative zero compares equal to 0, so the tests above let it through; the short form would
  // drop its sign, hence the refusal.
  return n != 0 || !std::signbit(d);
}

void scalar_double(Writer& w, const Cell& v) {
  int32_t n = 0;
  uint64_t bits = float_::bits(v);
  if (!w.compact) {
    // The padding has to go in before the head, since the head and both halves must follow one
    // another directly.
    w.align8();
    w.head(v.type(), false, 0, false, v.new_line());
    w.word(high_half(bits));
    return w.word(low_half(bits));
  }
  bool small = short_double(v, n);
  w.head(v.type(), small, 0, false, v.new_line());
  if (small) return w.s(n);
  // The halves go low first here but high first in the standard layout above; a reader has to
  // follow the same order for each layout.
  w.word(low_half(bits));
  w.word(high_half(bits));
}

void integer(Writer& w, const Cell& v) {
  int32_t n = v.int_value();
  // Small integers take one byte holding both type and value: 5 becomes 0x85 and 63 becomes 0xBF.
  // 64 and the negative numbers get a head and a separate value.
  if (w.compact && n >= 0 && n < 64) {
    // The one-byte form has no head to carry the new-line mark, so a prefix byte of its own goes
    // in front.
    if (v.new_line()) w.rec.byte(0xC0);
    return w.rec.byte(static_cast<uint8_t>(0x80 + n));
  }
  w.head(Type::integer, false, 0, false, v.new_line());
  w.s(n);
}

void logic(Writer& w, const Cell& v) {
  if (!w.compact) {
    w.head(Type::logic, false, 0, false, v.new_line());
    return w.word(logic_of(v) ? 1 : 0);
  }
  // As with small integers, the mark becomes a prefix. The value bytes 0xC2 and 0xC3 lie above the
  // range 0x80 to 0xBF that those integers use.
  if (v.new_line()) w.rec.byte(0xC0);
  w.rec.byte(logic_of(v) ? 0xC2 : 0xC3);
}

void date(Writer& w, const Cell& v) {
  uint32_t packed = date::packed(v);
  uint64_t bits = date::time_bits(v);
  bool timed = date::has_time(packed);
  w.head(Type::date, timed, 0, false, v.new_line());
  w.word(packed);
  if (!w.compact) {
    w.word(high_half(bits));
    return w.word(low_half(bits));
  }
  // A compact date without a time ends after the packed word, and the flag given to the head says
  // so. The standard layout writes the time words either way, which keeps its record one size.
  if (!timed) return;
  w.word(low_half(bits));
  w.word(high_half(bits));
}

void typeset(Writer& w, const Cell& v) {
  w.head(Type::typeset, false, 0, false, v.new_line());
  if (!w.compact) {
    w.word(typeset::bits(v)[0]);
    w.word(typeset::bits(v)[1]);
    return w.word(typeset::bits(v)[2]);
  }
  const uint8_t* bits = typeset::bytes(v);
  // Trailing zero bytes are dropped and the count of the rest is written first. If the last
  // nonzero byte is the third, the record holds 3 and three bytes; an empty typeset holds just the
  // count 0.
  int n = 12;
  while (n > 0 && bits[n - 1] == 0) --n;
  w.rec.byte(static_cast<uint8_t>(n));
  w.rec.bytes(bits, static_cast<size_t>(n));
}

void tuple_(Writer& w, const Cell& v) {
  tuple::Bytes t = tuple::bytes_of(v);
  int n = t.size;
  // The size goes to the head twice over: as a flag for sizes other than three, and shifted into
  // bits 8 and up, so that size 4 gives 0x400.
  w.head(Type::tuple, n != 3, static_cast<uint32_t>(n) << 8, false, v.new_line());
  // All twelve bytes are written whatever the size, so the size in the head is what tells which of
  // them count.
  if (!w.compact) return payload_words(w, t.b);
  // Three is the implied size, so a tuple of three spends no count byte.
  if (n != 3) w.rec.byte(static_cast<uint8_t>(n));
  w.rec.bytes(t.b, static_cast<size_t>(n));
}

void money(Writer& w, const Cell& v) {
  // The sign sits in the cell's header, not in the payload, so it has to be passed on through the
  // head.
  bool negative = (v.header & money::sign_bit) != 0;
  money::Payload p = money::payload(v);
  w.head(Type::money, negative, negative ? hw_negative : 0, false, v.new_line());
  if (w.compact) return w.rec.bytes(p.b, money::payload_size);
  payload_words(w, p.b);
}

// Returns false with nothing written for a type it does not handle; value relies on this to try
// the other writers on the same cell.
bool scalar(Writer& w, const Cell& v) {
  Type t = v.type();
  switch (t) {
    case Type::unset: case Type::none_: w.head(t, false, 0, false, v.new_line()); return true;
    case Type::datatype: w.head(t, false, 0, false, v.new_line()); w.u(static_cast<uint32_t>(datatype_of(v))); return true;
    case Type::logic: logic(w, v); return true;
    case Type::integer: integer(w, v); return true;
    case Type::char_: w.head(t, false, 0, false, v.new_line()); w.u(char_of(v)); return true;
    case Type::float_: case Type::time: case Type::percent: scalar_double(w, v); return true;
    case Type::pair: w.head(t, false, 0, false, v.new_line()); w.s(pair::x_of(v)); w.s(pair::y_of(v));
      return true;
    case Type::point2D: case Type::point3D:
      w.head(t, false, 0, false, v.new_line());
      for (int i = 0; i < point::dims(t); ++i) w.word(point::bits(v, i));
      return true;
    case Type::date: date(w, v); return true;
    case Type::typeset: typeset(w, v); return true;
    case Type::tuple: tuple_(w, v); return true;
    case Type::money: money(w, v); return true;
    case Type::issue: w.head(t, false, 0, false, v.new_line()); w.u(w.symbol_index(word::symbol(v))); return true;
    default: return false;
  }
}

bool block_like(Type t) { return block::is_any_block(t); }
bool text_like(Type t) {
  return t == Type::string || t == Type::file || t == Type::url || t == Type::tag ||
         t == Type::email || t == Type::ref;
}
// Must agree with series_body, whose last line treats whatever it has not matched as plain bytes:
// a type added here needs a branch there unless its buffer is just that.
bool series_type(Type t) {
  return block_like(t) || text_like(t) || t == Type::binary || t == Type::bitset || t == Type::map ||
         t == Type::vector || t == Type::image;
}

// Cells from the buffer's first one; the buffer stays where it is while writing.
void cells(Writer& w, NodeId node) {
  SeriesBuffer* buf = buffer_of(node);
  // Tail and head are byte offsets. All the cells are counted, whatever index the value itself
  // stands at; series_head_of stores that index separately.
  uint32_t n = (buf->tail - buf->head) / sizeof(Cell);
  w.u(n);
  for (uint32_t i = 0; i < n; ++i) value(w, reinterpret_cast<const Cell*>(buffer_of(node)->head_ptr())[i]);
}

void units(Writer& w, NodeId node) {
  SeriesBuffer* buf = buffer_of(node);
  uint32_t shift = static_cast<uint32_t>(buf->shift());
  uint32_t count = (buf->tail - buf->head) >> shift;
  // The low two bits carry the unit shift: five units of two bytes give (5 << 2) | 1 = 21. In the
  // standard layout the unit size is already in the head.
  if (w.compact) w.u((count << 2) | shift);
  else w.u(count);
  w.data(buf->head_ptr(), buf->tail - buf->head);
}

void bytes_body(Writer& w, NodeId node) {
  SeriesBuffer* buf = buffer_of(node);
  w.u(buf->tail - buf->head);
  w.data(buf->head_ptr(), buf->tail - buf->head);
}

void vector_body(Writer& w, const Cell& v) {
  SeriesBuffer* buf = buffer_of(series_node(v));
  uint32_t shift = static_cast<uint32_t>(buf->shift());
  uint32_t count = (buf->tail - buf->head) >> shift;
  uint32_t elem = static_cast<uint32_t>(vector::elem_type(v));
  if (w.compact) {
    // Element type and unit shift share one byte ahead of the count; the standard layout puts the
    // count first and the element type after it.
    w.rec.byte(static_cast<uint8_t>((elem << 2) | shift));
    w.u(count);
  } else {
    w.u(count);
    w.u(elem);
  }
  w.data(buf->head_ptr(), buf->tail - buf->head);
}

void image_body(Writer& w, const Cell& v) {
  if (w.compact) {
    w.u(static_cast<uint32_t>(image::width(v)));
    w.u(static_cast<uint32_t>(image::height(v)));
  } else {
    w.word(image::size_word(v));
  }
  w.data(reinterpret_cast<const uint8_t*>(image::pixels(v)), static_cast<size_t>(image::count(v)) * 4);
}

void map_body(Writer& w, const Cell& m) {
  int32_t total = map::cells_total(m);
  uint32_t live = 0;
  // The count stands in front of the entries, so the live pairs are counted in a pass of their
  // own. Both passes must use the same test, or the count would not match the records.
  for (int32_t k = 0; k + 1 < total; k += 2) live += map::present(m, k) ? 1 : 0;
  // Counts cells, not pairs: three live pairs give 6.
  w.u(live * 2);
  for (int32_t k = 0; k + 1 < total; k += 2) {
    // Skipped pairs do not advance the counter, so paths into a map number the written cells, not
    // the slots in memory.
    if (!map::present(m, k)) continue;
    value(w, map::entries(m)[k]);
    value(w, map::entries(m)[k + 1]);
  }
}

// The head of a series record and, where the type has one, its head index.
void series_head_of(Writer& w, const Cell& v, bool shared) {
  Type t = v.type();
  if (t == Type::bitset) {
    bool comp = bitset::is_complemented(series_node(v));
    return w.head(t, comp, comp ? hw_complemented : 0, shared, v.new_line());
  }
  if (t == Type::map) return w.head(t, false, 0, shared, v.new_line());
  uint32_t unit = 0;
  // The unit size in bytes, 1 shifted by the buffer's shift; it stays 0 for blocks and images.
  if (text_like(t) || t == Type::binary || t == Type::vector) unit = 1u << buffer_of(series_node(v))->shift();
  int32_t head = series_head(v);
  w.head(t, head != 0, unit << 8, shared, v.new_line());
  // The standard layout stores the index even when it is 0; the compact one leaves out a 0 and
  // lets the flag in the head tell.
  if (!w.compact) return w.word(static_cast<uint32_t>(head));
  if (head != 0) w.u(static_cast<uint32_t>(head));
}

void series_body(Writer& w, const Cell& v) {
  Type t = v.type();
  if (block_like(t)) return cells(w, series_node(v));
  if (text_like(t)) return units(w, series_node(v));
  if (t == Type::map) return map_body(w, v);
  if (t == Type::vector) return vector_body(w, v);
  if (t == Type::image) return image_body(w, v);
  bytes_body(w, series_node(v));  // binary! and bitset!
}

void series(Writer& w, const Cell& v) {
  // The lookup goes by buffer node, not by cell, so two values at different positions of one
  // series share its content. That is why a reference still gets a head with its own index before
  // the path.
  if (const std::vector<uint32_t>* p = open_or_find(w, series_node(v))) {
    series_head_of(w, v, true);
    return w.path(*p);
  }
  series_head_of(w, v, false);
  series_body(w, v);
  close_level(w);
}

}  // namespace

uint32_t Writer::symbol_index(uint32_t symbol) {
  // Inserts the next free index if the symbol is new and otherwise leaves the stored one, so one
  // lookup serves both cases.
  auto [at, added] = symbol_indexes.try_emplace(symbol, static_cast<uint32_t>(symbols.size()));
  if (!added) return at->second;
  symbols.push_back(symbol);
  // Taken before the name is appended, so the offset points at its first character.
  offsets.push_back(static_cast<uint32_t>(names.size()));
  names += symbol::spelling(symbol);
  names += '\0';
  // Each name then starts at a multiple of 8: "abc" with its zero byte takes 4, is filled up to 8,
  // and the next offset is 8 rather than 4.
  if (!compact)
    while (names.size() % 8) names += '\0';
  return static_cast<uint32_t>(symbols.size() - 1);
}

[[noreturn]] void no_codec(const Cell& v) { fire(Err::access_no_codec, {v}); }

// Returns the path of a key already written, or null after opening a level for a new one. Only
// after null must the caller write the body and call close_level; a found key opens nothing.
const std::vector<uint32_t>* open_or_find(Writer& w, NodeId key) {
  auto found = w.seen.find(key);
  if (found != w.seen.end()) return &found->second;
  // The counter is the value's index within its parent, so levels now spells its whole path. For a
  // block whose second cell is a block, the outer path is 0 and the inner one 0, 1.
  w.levels.push_back(w.counter);
  // Registered before the content is written, so a series that contains itself finds its own path
  // instead of recursing without end.
  w.seen.emplace(key, w.levels);
  if (w.levels.size() > max_depth) fire(Err::internal_too_deep);
  w.counter = 0;
  return nullptr;
}

void close_level(Writer& w) {
  // Puts back the parent's counter as it was before the level opened; value then steps it past the
  // finished record.
  w.counter = w.levels.back();
  w.levels.pop_back();
}

void value(Writer& w, const Cell& v) {
  // a handle names a resource of the running process: a boot image holds none in its place (the
  // start-up that follows makes what it needs anew)
  if (w.boot && v.is(Type::handle)) {
    if (handle::kind_of(v) == handle::none && static_cast<int32_t>(v.w3) == -1) {
      // one of no kind names nothing outside: it is written with its value
      w.head(Type::handle, false, 0, false, v.new_line());
      w.u(handle::value_of(v));
    } else {
      // The none keeps the place filled, so the cells after it keep their indexes and the count
      // written ahead stays right.
      w.head(Type::none_, false, 0, false, v.new_line());
    }
    ++w.counter;
    return;
  }
  if (!scalar(w, v)) {
    if (series_type(v.type())) series(w, v);
    else if (!context_value(w, v)) no_codec(v);
  }
  // Moves on to the next sibling's index. Writers that embed a value in their own record take this
  // step back with a decrement, as it would otherwise shift the paths of what follows.
  ++w.counter;
}

}  // namespace vyn::vynbin::writer

namespace vyn::vynbin {
namespace {

using writer::Writer;

std::string preamble(uint8_t flags) {
  std::string out = "VYNBIN";
  out += static_cast<char>(version);
  out += static_cast<char>(flags);
  return out;
}

std::string assemble_compact(const Writer& w) {
  // The table can be judged and sized only now, since symbol_index fills it while the records are
  // written.
  bool named = !w.symbols.empty();
  format::Out out;
  out.data = preamble(static_cast<uint8_t>(flag_compact | (named ? flag_symbols : 0)));
  out.varint(1);
  out.varint(static_cast<uint32_t>(w.rec.data.size()));
  if (named) {
    out.varint(static_cast<uint32_t>(w.symbols.size()));
    out.varint(static_cast<uint32_t>(w.names.size()));
    // The offsets are fixed 32-bit words even here, unlike the varint counts before them.
    for (uint32_t o : w.offsets) out.raw32(o);
    out.data += w.names;
  }
  out.bytes(reinterpret_cast<const uint8_t*>(w.rec.data.data()), w.rec.data.size());
  // A member of a local is not moved implicitly on return, so without std::move the whole buffer
  // would be copied.
  return std::move(out.data);
}

// The standard layout: count, size, offsets and names in front of the records, all 32-bit.
std::string assemble_standard(const Writer& w) {
  bool named = !w.symbols.empty();
  format::Out out;
  out.data = preamble(named ? flag_symbols : 0);
  out.raw32(1);
  out.raw32(static_cast<uint32_t>(w.rec.data.size()));
  if (named) {
    out.raw32(static_cast<uint32_t>(w.symbols.size()));
    out.raw32(static_cast<uint32_t>(w.names.size()));
    for (uint32_t o : w.offsets) out.raw32(o);
    out.data += w.names;
  }
  out.bytes(reinterpret_cast<const uint8_t*>(w.rec.data.data()), w.rec.data.size());
  return std::move(out.data);
}

}  // namespace

namespace {

// Values whose record holds no series, context or callable: written in their definition.
bool plain_scalar(Type t) {
  // The same types that scalar handles.
  switch (t) {
    case Type::unset: case Type::none_: case Type::logic: case Type::integer: case Type::float_:
    case Type::time: case Type::percent: case Type::char_: case Type::datatype: case Type::typeset:
    case Type::pair: case Type::tuple: case Type::date: case Type::money: case Type::point2D:
    case Type::point3D: case Type::issue:
      return true;
    default:
      return false;
  }
}

// The prefix 0xC4 and a global word: the next record is its value.
void definition_head(Writer& w, const Cell& word) {
  w.rec.byte(0xC4);
  // The tag is written directly, without Writer::head, so the word's new-line mark and its binding
  // are not stored.
  w.rec.tag(Type::word, false);
  w.u(w.symbol_index(word::symbol(word)));
}

}  // namespace

std::string encode_boot_image(const Cell& table, const Cell& defined) {
  Writer w;
  w.boot = true;
  writer::value(w, table);
  int32_t n = block::length_total(defined) / 2;
  const Cell* pairs = block::cells(defined);
  // One entry per word and value pair: the top-level index of the value's record, or -1 if the
  // value is written inside its definition.
  std::vector<int32_t> literal(static_cast<size_t>(n), -1);
  for (int32_t i = 0; i < n; ++i) {
    Cell v = pairs[2 * i + 1];
    if (plain_scalar(v.type())) continue;
    // Read before the value is written, while the counter still names the record about to start.
    // The table took 0, so the first value written here gets 1.
    literal[static_cast<size_t>(i)] = static_cast<int32_t>(w.counter);
    writer::value(w, v);
  }
  for (int32_t i = 0; i < n; ++i) {
    definition_head(w, pairs[2 * i]);
    int32_t at = literal[static_cast<size_t>(i)];
    if (at < 0) {
      writer::value(w, pairs[2 * i + 1]);
      --w.counter;  // a definition takes no record index
      continue;
    }
    w.rec.byte(0xFF);
    // The path has a single step because these values lie at the top level; a value recorded at
    // index 1 is referred to by the path 1.
    w.path({static_cast<uint32_t>(at)});
  }
  return assemble_compact(w);
}

std::string encode(const Cell& v, bool compact) {
  Writer w;
  // Must be set before the first record, because each writer picks its layout by it and the
  // assembly below has to match.
  w.compact = compact;
  writer::value(w, v);
  return compact ? assemble_compact(w) : assemble_standard(w);
}

}  // namespace vyn::vynbin
