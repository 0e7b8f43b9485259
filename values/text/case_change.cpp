// values/text/case_change.cpp: case changes of char! values and of text in place, by the case
// tables of core/text/casefold.hpp.
#include "values/text/case_change.hpp"

#include <algorithm>

#include "core/error.hpp"
#include "core/text/casefold.hpp"
#include "values/objects/ownership.hpp"
#include "values/predefined.hpp"
#include "values/series/series.hpp"
#include "values/text/string_storage.hpp"
#include "values/text/text_units.hpp"

namespace vyn::casefold {
namespace {

// The characters from the head that part selects; a negative count selects none.
int32_t change_count(Cell& text, const Cell* part) {
  int32_t count = series::units_left(text, false);
  if (!part || part->is(Type::none_)) return count;
  int32_t n = series::part_count(text, *part);
  return n < 0 ? 0 : std::min(n, count);
}

// The case of each Latin-1 character, for one-byte text. A few leave Latin-1 (U+00FF upper-cases
// to U+0178, U+00B5 to U+039C): the text widens at the first of them.
struct Latin1Cases {
  uint16_t upper[256], lower[256];
};
// Made at start-up: the case tables it reads are constants.
const Latin1Cases latin1_table = [] {
  Latin1Cases t{};
  for (uint32_t c = 0; c < 256; ++c) {
    t.upper[c] = static_cast<uint16_t>(to_upper(c));
    t.lower[c] = static_cast<uint16_t>(to_lower(c));
  }
  return t;
}();

// Changes the characters of p from i to end in place, up to the first whose new case does not fit
// the unit; answers its index, or end.
uint32_t change_run(uint8_t* p, uint32_t i, uint32_t end, bool upper) {
  const uint16_t* table = upper ? latin1_table.upper : latin1_table.lower;
  for (; i < end; ++i) {
    uint16_t mapped = table[p[i]];
    if (mapped > 0xFF) return i;
    p[i] = static_cast<uint8_t>(mapped);
  }
  return end;
}

template <class T>
uint32_t change_run(T* p, uint32_t i, uint32_t end, bool upper) {
  for (; i < end; ++i) {
    uint32_t mapped = map(p[i], upper);
    if (mapped > T(~T{0})) return i;
    p[i] = static_cast<T>(mapped);
  }
  return end;
}

// A run at the buffer's unit at a time; the character that stops a run widens the buffer.
void change_range(NodeId node, uint32_t i, uint32_t end, bool upper) {
  while (i < end) {
    SeriesBuffer* b = buffer_of(node);
    i = string::by_unit(unicode::checked_unit(b), [&](auto z) {
      return change_run(string::units_of<decltype(z)>(b), i, end, upper);
    });
    if (i == end) return;
    string::write_char(node, i, map(string::char_at(node, i), upper));
    ++i;
  }
}

}  // namespace

// Once the text is changed its owner hears "uppercase" or "lowercase" with the head and the count.
Cell* change(Cell* value, const Cell* part, bool upper) {
  if (value->is(Type::char_)) {
    set_char(*value, map(char_of(*value), upper));
    return value;
  }
  if (!series::is_char_series(value->type())) fire(Err::script_invalid_arg, {*value});
  int32_t count = change_count(*value, part);
  NodeId node = series_node(*value);
  uint32_t head = static_cast<uint32_t>(std::max(series_head(*value), 0));
  change_range(node, head, head + static_cast<uint32_t>(count), upper);
  if (buffer_of(node)->flags & SeriesBuffer::owned) {
    Cell word = predefined::word(upper ? predefined::W::uppercase : predefined::W::lowercase);
    ownership::check(*value, word, nullptr, static_cast<int32_t>(head), count);
  }
  return value;
}

}  // namespace vyn::casefold
