// values/text/string_find.cpp: find, select and path access on character series and binaries.
#include <cstring>

#include "core/text/byte_search.hpp"
#include "core/text/casefold.hpp"
#include "core/error.hpp"
#include "values/dispatch_direct.hpp"
#include "core/stack.hpp"
#include "values/objects/error_args.hpp"
#include "values/registry.hpp"
#include "values/series/series.hpp"
#include "values/text/string_actions.hpp"
#include "values/text/string_storage.hpp"
#include "values/text/text_units.hpp"
#include "values/text/unit_scan.hpp"
#include "values/series/vectors/vector.hpp"

namespace vyn::string {
namespace {

// What a search looks for. Cells it refers to are rooted on the value stack.
struct Pattern {
  enum Kind { nothing, one_char, bitset, text } kind = nothing;
  uint32_t cp = 0;
  Cell* cell = nullptr;  // the bitset, or the text (a character series or a binary)
};

struct Match {
  int32_t at = -1;  // absolute index of the match, -1 for none
  int32_t length = 0;
};

// Reads a text or binary from its head; good until the next allocation.
struct View {
  const uint8_t* at;
  uint32_t unit;
  int32_t length;
  uint32_t operator[](int32_t i) const { return get_char(at + static_cast<uint32_t>(i) * unit, unit); }
};

View view_of(Cell& s, int32_t from) {
  SeriesBuffer* b = buffer_of(series_node(s));
  uint32_t unit = unicode::checked_unit(b);
  return {b->data() + static_cast<uint32_t>(from) * unit, unit, static_cast<int32_t>(b->tail >> b->shift()) - from};
}

bool is_text(Type t) { return series::is_char_series(t); }

// Whether a pattern of the type is searched for as its own characters (a tag! is formed first).
bool is_plain_text(Type t) {
  return t == Type::string || t == Type::file || t == Type::url || t == Type::email || t == Type::ref;
}

// The value formed into a new string on the stack.
Cell* formed(Cell* value) {
  Cell* v = stack::push(*value);
  Cell* out = make_at(stack::push_unset(), 16);
  actions::form_direct(v, out, nullptr, 0x7FFFFFFF);
  return out;
}

// The UTF-8 bytes of a text as a binary on the stack.
Cell* utf8_bytes(Cell* text) {
  Cell* copy = stack::push(*text);
  set_conversion_node(*copy, 0);  // a conversion buffer of its own, which becomes the binary
  int32_t length = -1;  // to the tail
  NodeId node = unicode::to_utf8_buffer(copy, length, false);
  return stack::push(make_series(Type::binary, node));
}

Pattern text_pattern(Cell* text) { return {Pattern::text, 0, text}; }

Pattern pattern_in_text(Cell* value) {
  switch (value->type()) {
    case Type::char_: return {Pattern::one_char, char_of(*value), nullptr};
    case Type::bitset: return {Pattern::bitset, 0, value};
    case Type::string: case Type::file: case Type::url: case Type::email: case Type::ref:
      return text_pattern(value);  // is_plain_text
    case Type::binary: fire(Err::script_invalid_arg, {*value});
    default: return text_pattern(formed(value));
  }
}

Pattern pattern_in_binary(Cell* value) {
  switch (value->type()) {
    case Type::char_: return {Pattern::one_char, char_of(*value), nullptr};
    case Type::integer: {
      int32_t n = value->int_value();
      return n < 0 || n > 255 ? Pattern{} : Pattern{Pattern::one_char, static_cast<uint32_t>(n), nullptr};
    }
    case Type::float_: {
      double d = value->float_value();
      bool byte = d >= 0 && d <= 255 && d == static_cast<double>(static_cast<int>(d));
      return byte ? Pattern{Pattern::one_char, static_cast<uint32_t>(d), nullptr} : Pattern{};
    }
    case Type::bitset: return {Pattern::bitset, 0, value};
    case Type::binary: return text_pattern(value);
    default: return text_pattern(utf8_bytes(is_text(value->type()) ? value : formed(value)));
  }
}

struct Matcher {
  View s;  // the whole series, from its first unit
  Pattern p;
  View pv;
  bool fold;

  int32_t length() const { return p.kind == Pattern::text ? pv.length : 1; }
  bool same(uint32_t a, uint32_t b) const { return a == b || (fold && casefold::same_folded(a, b)); }
  bool at(int32_t i) const {
    switch (p.kind) {
      case Pattern::one_char: return same(s[i], p.cp);
      case Pattern::bitset: return bitset_has(*p.cell, s[i]);
      case Pattern::text:
        for (int32_t k = 0; k < pv.length; ++k)
          if (!same(s[i + k], pv[k])) return false;
        return true;
      default: return false;
    }
  }
};

int32_t skip_size(const FindOptions& o) {
  if (!o.skip) return 1;
  if (!o.skip->is(Type::integer)) fire(Err::script_invalid_refine_arg, {word_arg("skip"), *o.skip});
  if (o.skip->int_value() < 1) fire(Err::script_out_of_range, {*o.skip});
  return o.skip->int_value();
}

// For each ASCII character, the characters from 0x80 to 0xFF that fold onto it (from the case
// tables, once): few or none. Each character is folded once: the first search of a run pays for
// 256 look-ups, not for every pair.
struct Partners {
  uint8_t of[128][4] = {};
  uint8_t count[128] = {};
  bool any = false;  // whether any ASCII character has a partner at all
};
const Partners& partners() {
  static const Partners table = [] {
    Partners t;
    const uint32_t* upper = casefold::latin1_upper();
    for (uint32_t c = 0x80; c < 0x100; ++c) {
      uint32_t u = upper[c];
      if (u >= 0x80) continue;  // an ASCII character folds onto an ASCII one
      for (uint32_t a = 0; a < 0x80; ++a)
        if (upper[a] == u && t.count[a] < 4) t.of[a][t.count[a]++] = static_cast<uint8_t>(c), t.any = true;
    }
    return t;
  }();
  return table;
}

// Whether a search from head to end may compare bytes: text and pattern one byte per unit, and
// when folding, a pattern of ASCII whose characters past the first have none of their partners
// above ASCII in that stretch of the text. (The first character is compared on its ASCII cases
// alone, as the search by characters below does.)
bool bytewise(const View& s, const View& pv, bool fold, int32_t head, int32_t end) {
  if (s.unit != 1 || pv.unit != 1 || pv.length < 1) return false;
  if (!fold) return true;
  for (int32_t k = 0; k < pv.length; ++k)
    if (pv.at[k] >= 0x80) return false;
  const Partners& p = partners();
  if (!p.any) return true;
  for (int32_t k = 1; k < pv.length; ++k) {
    uint8_t a = pv.at[k];
    for (int i = 0; i < p.count[a]; ++i)
      if (std::memchr(s.at + head, p.of[a][i], static_cast<size_t>(end - head))) return false;
  }
  return true;
}

// The upper case of a character for a folded comparison: below 256 from the Latin-1 table, which
// the caller reads once, beyond it from the case tables.
inline uint32_t upper_of(uint32_t c, const uint32_t* latin1) {
  return c < 0x100 ? latin1[c] : casefold::to_upper(c);
}

// Whether a folded search may start a match at c: the upper case of the pattern's first character
// is upper, and ascii_a, ascii_b are the ASCII characters whose upper case it is (upper itself and
// its small letter, or none). An ASCII character is settled by those two alone.
struct FirstFolded {
  uint32_t first, upper, ascii_a, ascii_b;
  const uint32_t* latin1;
  bool takes(uint32_t c) const {
    if (c < 0x80) return c == ascii_a || c == ascii_b;
    return c == first || upper_of(c, latin1) == upper;
  }
};

inline FirstFolded first_folded(uint32_t first) {
  const uint32_t* latin1 = casefold::latin1_upper();
  uint32_t upper = upper_of(first, latin1);
  uint32_t a = 0x110000, b = 0x110000;  // no character
  if (upper < 0x80) {
    a = upper;
    b = upper >= 'A' && upper <= 'Z' ? upper + 0x20 : upper;
  }
  return {first, upper, a, b, latin1};
}

// The first match of the n characters at pat from head on, the text read at its own unit. Only
// the positions whose unit may start a match are looked at closely: the first character itself,
// or, folding, its ASCII cases and any character beyond ASCII.
template <class TS, class TP>
[[gnu::noinline]] Match forward_units(const TS* s, const TP* pat, int32_t n, int32_t head, int32_t end, bool fold) {
  uint32_t first = pat[0];
  int32_t last = end - n + 1;  // one past the last position a match may start at
  if (!fold) {
    for (int32_t p = next_candidate(s, head, last, first, first, false); p < last;
         p = next_candidate(s, p + 1, last, first, first, false)) {
      if (s[p] != first) continue;
      int32_t k = 1;
      while (k < n && s[p + k] == pat[k]) ++k;
      if (k == n) return {p, n};
    }
    return {};
  }
  FirstFolded start = first_folded(first);
  uint32_t a = start.ascii_a < 0x80 ? start.ascii_a : first, b = start.ascii_b < 0x80 ? start.ascii_b : first;
  for (int32_t p = next_candidate(s, head, last, a, b, true); p < last; p = next_candidate(s, p + 1, last, a, b, true)) {
    if (!start.takes(s[p])) continue;
    int32_t k = 1;
    for (; k < n; ++k) {
      uint32_t c = s[p + k], d = pat[k];
      if (c != d && upper_of(c, start.latin1) != upper_of(d, start.latin1)) break;
    }
    if (k == n) return {p, n};
  }
  return {};
}

// forward_units at the text's unit and the pattern's, one of each of 1, 2 and 4 bytes.
Match forward_at_units(const View& s, const uint8_t* pat, uint32_t pat_unit, int32_t n, int32_t head, int32_t end,
                       bool fold) {
  auto run = [&](auto zs, auto zp) {
    using TS = decltype(zs);
    using TP = decltype(zp);
    return forward_units(reinterpret_cast<const TS*>(s.at), reinterpret_cast<const TP*>(pat), n, head, end, fold);
  };
  switch (s.unit * 8 + pat_unit) {
    case 1 * 8 + 1: return run(uint8_t{}, uint8_t{});
    case 1 * 8 + 2: return run(uint8_t{}, uint16_t{});
    case 1 * 8 + 4: return run(uint8_t{}, uint32_t{});
    case 2 * 8 + 1: return run(uint16_t{}, uint8_t{});
    case 2 * 8 + 2: return run(uint16_t{}, uint16_t{});
    case 2 * 8 + 4: return run(uint16_t{}, uint32_t{});
    case 4 * 8 + 1: return run(uint32_t{}, uint8_t{});
    case 4 * 8 + 2: return run(uint32_t{}, uint16_t{});
    default: return run(uint32_t{}, uint32_t{});
  }
}

// The first match of the text pv (at least one character) from head on. In a text of one byte
// per character, positions whose first character cannot start a match are passed over byte by
// byte.
Match forward_text(const View& s, const View& pv, bool fold, int32_t head, int32_t end) {
  if (bytewise(s, pv, fold, head, end)) {
    int64_t at = byte_search::find(s.at + head, static_cast<size_t>(end - head), pv.at,
                                   static_cast<size_t>(pv.length), fold);
    return at < 0 ? Match{} : Match{head + static_cast<int32_t>(at), pv.length};
  }
  return forward_at_units(s, pv.at, pv.unit, pv.length, head, end, fold);
}

// The first match from head on, one position at a time.
Match forward(const Matcher& m, int32_t head, int32_t end) {
  if (m.p.kind == Pattern::text) return forward_text(m.s, m.pv, m.fold, head, end);
  if (m.p.kind == Pattern::one_char)
    return forward_at_units(m.s, reinterpret_cast<const uint8_t*>(&m.p.cp), 4, 1, head, end, m.fold);
  int32_t n = m.length();
  for (int32_t p = head; p + n <= end; ++p)
    if (m.at(p)) return {p, n};
  return {};
}

// Walks the candidate positions in the order the refinements give and answers the first match.
Match scan(const Matcher& m, int32_t head, int32_t part, int32_t step, const FindOptions& o) {
  int32_t total = m.s.length, n = m.length();
  if (n == 0) return {};
  if (o.reverse) {
    if (o.match) return {};
    int32_t low = part >= 0 && head - part > 0 ? head - part : 0;
    for (int32_t p = head - step; p >= low; p -= step)
      if (p + n <= total && m.at(p)) return {p, n};
    return {};
  }
  int32_t end = part >= 0 && part < total - head ? head + part : total;
  if (end - head < n) return {};
  if (o.last) {
    for (int32_t p = head + (end - n - head) / step * step; p >= head; p -= step) {
      if (m.at(p)) return {p, n};
      if (o.match) break;
    }
    return {};
  }
  if (step == 1 && !o.match) return forward(m, head, end);
  for (int64_t p = head; p + n <= end; p += step) {  // wide: a huge /skip steps past the end
    if (m.at(static_cast<int32_t>(p))) return {static_cast<int32_t>(p), n};
    if (o.match) break;
  }
  return {};
}

// Whether the search is the common one: forward from the head, one position at a time, to the
// tail, with or without case.
bool plain_search(const FindOptions& o) {
  return !o.part && !o.any && !o.with && !o.skip && !o.last && !o.reverse && !o.match;
}

// Text in text by a plain search: what scan answers, without the refinements' checks.
Match locate_text(Cell* series, Cell* value, bool fold) {
  if (series::units_left(*series, false) == 0) return {};
  int32_t head = series_head(*series) < 0 ? 0 : series_head(*series);
  View s = view_of(*series, 0), pv = view_of(*value, series_head(*value) < 0 ? 0 : series_head(*value));
  if (pv.length <= 0 || s.length - head < pv.length) return {};
  return forward_text(s, pv, fold, head, s.length);
}

// The match of value in series by any refinements and any pattern.
[[gnu::noinline]] Match locate_any(Cell* series, Cell* value, const FindOptions& o) {
  Type t = series->type();
  if (!is_text(t) && t != Type::binary) fire(Err::script_invalid_type, {make_datatype(t)});
  // Wildcard matching (/any, /with) is not part of text search: it stays not done.
  if (o.any || o.with) fire(Err::internal_not_done);
  int32_t total = length_total(*series);
  int32_t left = series::units_left(*series, false);
  int32_t head = series_head(*series) < 0 ? 0 : series_head(*series);
  if (total == 0 || (left == 0 && !o.reverse)) return {};
  int32_t step = skip_size(o);
  int32_t part = -1;
  if (o.part) {
    part = series::part_count(*series, *o.part);
    if (part <= 0) return {};
  }
  stack::Mark mark;
  Pattern p = is_text(t) ? pattern_in_text(value) : pattern_in_binary(value);
  bool fold = is_text(t) && !o.case_ && !o.same;
  Matcher m{view_of(*series, 0), p, View{nullptr, 1, 0}, fold};
  if (p.kind == Pattern::text) m.pv = view_of(*p.cell, series_head(*p.cell) < 0 ? 0 : series_head(*p.cell));
  if (m.pv.length < 0) m.pv.length = 0;
  return scan(m, head, part, step, o);
}

// The match of value in series by the refinements, or at -1.
Match locate(Cell* series, Cell* value, const FindOptions& o) {
  if (is_plain_text(value->type()) && is_text(series->type()) && plain_search(o))
    return locate_text(series, value, !o.case_ && !o.same);
  return locate_any(series, value, o);
}

// The unit at an absolute index as pick gives it: a char!, or an integer! for a binary.
Cell unit_at(const Cell& series, int32_t index) {
  uint32_t v = char_at(series_node(series), static_cast<uint32_t>(index));
  return series.is(Type::binary) ? make_integer(static_cast<int32_t>(v)) : make_char(v);
}

Cell path_of(const PathStep& step) { return step.path ? *step.path : make_none(); }

}  // namespace

Cell* find(Cell* series, Cell* value, const FindOptions& o) {
  if (series->is(Type::vector)) return vector::find(series, value, o);
  Match m = locate(series, value, o);
  if (m.at < 0) {
    *series = make_none();
  } else {
    set_series_head(*series, o.tail ? m.at + m.length : m.at);
  }
  return series;
}

Cell* select(Cell* series, Cell* value, const FindOptions& o) {
  if (series->is(Type::vector)) return vector::select(series, value, o);
  FindOptions plain = o;
  plain.tail = plain.match = false;
  Match m = locate(series, value, plain);
  int32_t after = m.at + m.length;
  if (m.at < 0 || after >= length_total(*series)) return stack::push(make_none());
  return stack::push(unit_at(*series, after));
}

// An integer picks or pokes by position; any other element but a word selects the character
// after its first match, or sets it.
Cell* eval_path(Cell* parent, Cell* element, Cell* value, const PathStep& step) {
  if (element->is(Type::integer)) {
    int32_t index = element->int_value();
    if (value) return registry::entry<Action::poke>(Type::series)(parent, index, element, value);
    return registry::entry<Action::pick>(Type::series)(parent, index, element);
  }
  if (element->is(Type::word)) fire(Err::script_invalid_path, {path_of(step), *element});
  if (!value) return select(stack::push(*parent), element, FindOptions{});
  Cell* at = stack::push(*parent);
  Match m = locate(at, element, FindOptions{});
  if (m.at < 0) fire(Err::script_bad_path_set, {path_of(step), *element});
  set_series_head(*at, m.at + m.length);
  return registry::entry<Action::poke>(Type::series)(at, 1, element, value);
}

}  // namespace vyn::string
