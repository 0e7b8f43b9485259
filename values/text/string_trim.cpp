// values/text/string_trim.cpp: trim on character series: whitespace at the ends, indentation, line
// endings, runs of whitespace, and removing given characters.
//
// Every mode keeps or drops characters and writes what it keeps over the text it has read, so each
// works in place over the buffer's own units; only a text with an owner is read out first, since
// its owner hears of the change before it is made.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/error.hpp"
#include "values/objects/ownership.hpp"
#include "values/series/series.hpp"
#include "values/text/string_actions.hpp"
#include "values/text/string_storage.hpp"
#include "values/text/text_units.hpp"

namespace vyn::string {
namespace {

// The Unicode spaces trimmed besides the controls, the space and the line separators.
bool unicode_space(uint32_t c) {
  return c == 0xA0 || c == 0x1680 || c == 0x180E || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}
bool white(uint32_t c) {
  if (c <= 32) return c >= 1;
  return c >= 0x85 && (c == 0x85 || c == 0x2028 || c == 0x2029 || unicode_space(c));
}
bool horizontal(uint32_t c) { return c == ' ' || c == '\t' || (c >= 0xA0 && unicode_space(c)); }

// The characters /with names, looked up by a table below 256.
struct Removal {
  bool low[256] = {};
  std::vector<uint32_t> high;
  void add(uint32_t c) {
    if (c < 256) low[c] = true;
    else high.push_back(c);
  }
  bool has(uint32_t c) const {
    return c < 256 ? low[c] : std::find(high.begin(), high.end(), c) != high.end();
  }
};

struct Mode {
  bool head, tail, lines, all;
  const Removal* with;
};

// Drops leading and trailing whitespace, moving the rest to the start; answers its length.
// line_feed tells whether a line feed was among the trailing.
template <class T>
size_t strip_ends(T* p, size_t n, bool head, bool tail, bool& line_feed) {
  size_t end = n, first = 0;
  if (tail)
    while (end > 0 && white(p[end - 1])) line_feed |= p[--end] == '\n';
  if (head)
    while (first < end && white(p[first])) ++first;
  if (first) std::memmove(p, p + first, (end - first) * sizeof(T));
  return end - first;
}

// Line by line: no indentation, nothing horizontal before a line feed.
template <class T>
size_t strip_lines(T* p, size_t n) {
  size_t out = 0;
  bool line_start = true;
  for (size_t i = 0; i < n; ++i) {
    T c = p[i];
    if (line_start && horizontal(c)) continue;
    if (c == '\n')
      while (out > 0 && horizontal(p[out - 1])) --out;
    p[out++] = c;
    line_start = c == '\n';
  }
  return out;
}

template <class T>
size_t collapse_runs(T* p, size_t n) {
  bool line_feed = false;
  n = strip_ends(p, n, true, true, line_feed);
  size_t out = 0;
  for (size_t i = 0; i < n; ++i) {
    T c = p[i];
    if (!white(c)) p[out++] = c;
    else if (p[out - 1] != ' ') p[out++] = ' ';  // the first character is not white
  }
  return out;
}

template <class T, class Gone>
size_t remove_all(T* p, size_t n, Gone gone) {
  size_t out = 0;
  for (size_t i = 0; i < n; ++i)
    if (!gone(p[i])) p[out++] = p[i];
  return out;
}

template <class T>
bool has_line_feed(const T* p, size_t n) {
  if constexpr (sizeof(T) == 1) return std::memchr(p, '\n', n) != nullptr;
  else return std::find(p, p + n, T{'\n'}) != p + n;
}

bool tab_line_space(uint32_t c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// Trims the n characters at p; answers how many are left there.
template <class T>
size_t trimmed(T* p, size_t n, const Mode& m) {
  if (m.with) return remove_all(p, n, [&](uint32_t c) { return m.with->has(c); });
  if (m.all) return remove_all(p, n, tab_line_space);
  if (m.lines) return collapse_runs(p, n);
  bool line_feed = false;
  if (m.head || m.tail) return strip_ends(p, n, m.head, m.tail, line_feed);
  n = strip_ends(p, n, true, true, line_feed);
  // with the ends stripped, a single line has no indentation and nothing before a line feed
  if (has_line_feed(p, n)) n = strip_lines(p, n);
  if (line_feed) p[n++] = '\n';  // a trailing line feed was dropped, so there is room
  return n;
}

// Every character of s from head, at the widest unit.
std::vector<uint32_t> read(Cell& s, int32_t head) {
  std::vector<uint32_t> out(static_cast<size_t>(length_total(s) - head));
  SeriesBuffer* b = buffer_of(series_node(s));
  by_unit(unicode::checked_unit(b), [&](auto z) {
    const auto* from = units_of<decltype(z)>(b) + head;
    std::copy(from, from + out.size(), out.begin());
  });
  return out;
}

// The characters /with names: a char! or integer! code point, or each character of a text or
// binary from its head.
void removal_set(Cell* with, Removal& gone) {
  if (with->is(Type::char_) || with->is(Type::integer)) return gone.add(static_cast<uint32_t>(with->int_value()));
  if (!with->is(Type::binary) && !series::is_char_series(with->type())) fire(Err::script_invalid_arg, {*with});
  series::units_left(*with, false);
  for (uint32_t c : read(*with, std::max(series_head(*with), 0))) gone.add(c);
}

// A text with an owner: trimmed from a copy read before the owner hears of the change, then
// stored back from head, the tail moved after it. Every character came from this buffer, so none
// needs a wider unit.
void trim_owned(Cell* series, int32_t from, const Mode& m) {
  std::vector<uint32_t> t = read(*series, from);
  bool owned = ownership::before(*series, Action::trim, from, static_cast<int32_t>(t.size()));
  t.resize(trimmed(t.data(), t.size(), m));
  NodeId node = series_node(*series);
  for (size_t i = 0; i < t.size(); ++i) write_char(node, static_cast<uint32_t>(from) + static_cast<uint32_t>(i), t[i]);
  truncate_at(*series, from + static_cast<int32_t>(t.size()));
  if (owned) ownership::after(*series, Action::trim, from, static_cast<int32_t>(t.size()));
}

// Trims the text from from, in place unless it has an owner.
void trim_from(Cell* series, int32_t from, const Mode& m) {
  SeriesBuffer* b = buffer_of(series_node(*series));
  if (b->flags & SeriesBuffer::owned) return trim_owned(series, from, m);
  size_t count = static_cast<size_t>(length_total(*series) - from);
  size_t left = by_unit(unicode::checked_unit(b), [&](auto z) {
    return trimmed(units_of<decltype(z)>(b) + from, count, m);
  });
  b->tail = static_cast<uint32_t>(static_cast<size_t>(from) + left) << b->shift();
}

// Trimming with /with; apart, so that the removal table stays out of the common road's frame.
[[gnu::noinline]] void trim_with(Cell* series, int32_t from, Mode m, Cell* with) {
  Removal gone;
  removal_set(with, gone);
  m.with = &gone;
  trim_from(series, from, m);
}

}  // namespace

// /auto (indentation taken from the first line) is not part of text trimming: internal/not-done.
Cell* trim(Cell* series, bool head, bool tail, bool auto_, bool lines, bool all, Cell* with) {
  if (auto_) fire(Err::internal_not_done);
  series::units_left(*series, false);
  int32_t from = std::max(series_head(*series), 0);
  Mode m{head, tail, lines, all, nullptr};
  if (with) trim_with(series, from, m, with);
  else trim_from(series, from, m);
  return series;
}

}  // namespace vyn::string
