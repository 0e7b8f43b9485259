// values/text/string_modify.cpp: append, insert, change, take and swap on character series.
#include <cstring>

#include "core/copy_bytes.hpp"
#include "core/error.hpp"
#include "values/dispatch_direct.hpp"
#include "core/stack.hpp"
#include "values/numbers/number.hpp"
#include "values/series/block.hpp"
#include "values/objects/ownership.hpp"
#include "values/registry.hpp"
#include "values/series/series.hpp"
#include "values/text/string_actions.hpp"
#include "values/text/string_storage.hpp"
#include "values/text/text_units.hpp"

namespace vyn::string {
namespace {

constexpr uint64_t largest_text = 0x7FFFFFF0u / 4;  // characters, at the widest unit

// The text a value puts into a string, as a rooted text cell and a count of characters from its
// head. A value sharing the target's buffer is copied first, so that moving the target's
// characters cannot move the text being written.
struct Source {
  Cell* text;
  int32_t count;
};

int32_t limited(int32_t n, int32_t part) { return part >= 0 && part < n ? part : n; }

Cell* new_text() { return make_at(stack::push_unset(), 16); }

void cut_to(Cell* text, int32_t part) {
  if (part >= 0) truncate_at(*text, series_head(*text) + part);
}

// Each element formed in turn, without separators.
Cell* formed_elements(Cell* block, int32_t part, bool only) {
  Cell* out = new_text();
  int32_t n = block::vs_length(*block);
  if (n < 0) n = 0;
  if (!only) n = limited(n, part);
  for (int32_t i = 0; i < n; ++i) {
    stack::Mark mark;
    Cell* element = stack::push(block::cells(*block)[series_head(*block) + i]);
    actions::form_direct(element, out, nullptr, 0x7FFFFFFF);
  }
  if (only) cut_to(out, part);
  return out;
}

Cell* formed_tag(Cell* tag, int32_t part) {
  Cell* out = new_text();
  append_char(series_node(*out), '<');
  concatenate(out, tag, -1, 0, true, Concat::append);
  append_char(series_node(*out), '>');
  cut_to(out, part);
  return out;
}

Cell* formed(Cell* value, int32_t part) {
  Cell* out = new_text();
  Cell* v = stack::push(*value);
  actions::form_direct(v, out, nullptr, 0x7FFFFFFF);
  cut_to(out, part);
  return out;
}

// A copy of count characters of text from its head, in a new string of text's unit.
Cell* copied(Cell* text, int32_t count) {
  Cell* out = new_text();
  concatenate(out, text, count, 0, true, Concat::append);
  return out;
}

Source source_of(Cell* value, int32_t part, bool only, NodeId target) {
  Cell* text;
  switch (value->type()) {
    case Type::string: case Type::file: case Type::url: case Type::email: case Type::ref: {
      int32_t n = limited(length_q(*value), part);
      if (series_node(*value) != target) return {value, n};
      text = copied(value, n);
      break;
    }
    case Type::tag: text = formed_tag(value, part); break;
    case Type::block: case Type::paren: case Type::hash: text = formed_elements(value, part, only); break;
    default: text = formed(value, part); break;
  }
  return {text, length_q(*text)};
}

// The source repeated dup times, in one new string; nothing repeated is still nothing.
Source repeated(Source s, int32_t dup) {
  if (s.count == 0) return s;
  Cell* out = new_text();
  for (int32_t i = 0; i < dup; ++i) concatenate(out, s.text, s.count, 0, true, Concat::append);
  return {out, s.count * dup};
}

void check_size(Cell* series, uint64_t count, int32_t dup) {
  if (uint64_t{static_cast<uint32_t>(length_total(*series))} + count * static_cast<uint32_t>(dup) > largest_text)
    fire(Err::internal_no_memory);
}

int32_t clamped_head(Cell* series) {
  series::units_left(*series, false);
  return series_head(*series) < 0 ? 0 : series_head(*series);
}

// Writes n characters at at, replacing `replaced` of them: a char! one by one (so that writing
// keeps Latin-1 in one byte), text by overwriting and then inserting the rest.
void write_over(Cell* series, int32_t at, int32_t replaced, const Cell* ch, Source s, int32_t n) {
  NodeId node = series_node(*series);
  if (ch) {
    for (int32_t i = 0; i < n; ++i) {
      uint32_t index = static_cast<uint32_t>(at + i);
      if (i < replaced) write_char(node, index, char_of(*ch));
      else insert_char(node, index, char_of(*ch));
    }
  } else {
    stack::Mark mark;
    Cell* target = stack::push(*series);
    set_series_head(*target, at);
    int32_t over = replaced < n ? replaced : n;
    concatenate(target, s.text, over, 0, true, Concat::overwrite);
    if (n > over) {
      Cell* rest = stack::push(*s.text);
      set_series_head(*rest, series_head(*s.text) + over);
      concatenate(target, rest, n - over, over, true, Concat::insert);
    }
  }
  if (n < replaced) remove_part(*series, static_cast<uint32_t>(at + n), static_cast<uint32_t>(replaced - n));
}

// Whether text appended once from value may go straight to the tail: a text of the same unit in
// another buffer, and a target without an owner to tell.
bool plain_text_append(const Cell& series, const Cell& value) {
  switch (value.type()) {
    case Type::string: case Type::file: case Type::url: case Type::email: case Type::ref: break;
    default: return false;
  }
  if (series.is(Type::symbol) || series_node(series) == series_node(value)) return false;
  SeriesBuffer* t = buffer_of(series_node(series));
  if (t->flags & SeriesBuffer::owned) return false;
  return unicode::checked_unit(t) == unicode::checked_unit(buffer_of(series_node(value)));
}

// Its units copied to the tail, the target growing as concatenate grows it.
Cell* append_plain_text(Cell* series, Cell* value, int32_t part) {
  int32_t n = limited(length_q(*value), part);
  check_size(series, static_cast<uint32_t>(n), 1);
  NodeId tn = series_node(*series);
  SeriesBuffer* t = buffer_of(tn);
  uint32_t unit = unicode::checked_unit(t);
  uint64_t bytes = uint64_t{static_cast<uint32_t>(n)} * unit;
  if (bytes) {
    if (t->tail + bytes > t->size) {
      uint64_t grown = ((t->tail + bytes) * 2 + 15) & ~uint64_t{15};
      if (grown > 0x7FFFFFF0u) fire(Err::internal_no_memory);
      t = alloc::expand_series_copy(tn, static_cast<uint32_t>(grown));
    }
    uint32_t from = static_cast<uint32_t>(series_head(*value) < 0 ? 0 : series_head(*value)) * unit;
    std::memcpy(t->tail_ptr(), buffer_of(series_node(*value))->data() + from, bytes);
    t->tail += static_cast<uint32_t>(bytes);
  }
  set_series_head(*series, 0);
  return series;
}

// Whether forming the element onto the target can neither read nor change the target's text: a
// scalar, or a text in another buffer. Answers the characters it may add at most, or -1.
int64_t formed_apart(const Cell& element, NodeId target) {
  switch (element.type()) {
    case Type::integer: case Type::char_: case Type::float_: case Type::logic: case Type::none_: return 64;
    case Type::string: case Type::file: case Type::url: case Type::email: case Type::ref:
      return series_node(element) == target ? -1 : length(element);
    default: return -1;
  }
}

// A block's elements appended whole: formed one after the other straight onto the tail of a text
// with no owner, when none of them can see the target change. Answers whether it did so.
bool append_formed_elements(Cell* series, Cell* block) {
  NodeId target = series_node(*series);
  if (series->is(Type::symbol) || (buffer_of(target)->flags & SeriesBuffer::owned)) return false;
  int32_t n = block::vs_length(*block);
  int32_t head = series_head(*block);
  uint64_t most = static_cast<uint32_t>(length_total(*series));
  for (int32_t i = 0; i < n; ++i) {
    int64_t adds = formed_apart(block::cells(*block)[head + i], target);
    if (adds < 0) return false;
    most += static_cast<uint64_t>(adds);
  }
  if (most > largest_text) return false;  // the road that forms first raises the error
  for (int32_t i = 0; i < n; ++i) {
    stack::Mark mark;
    Cell* element = stack::push(block::cells(*block)[head + i]);
    actions::form_direct(element, series, nullptr, 0x7FFFFFFF);
  }
  set_series_head(*series, 0);
  return true;
}

}  // namespace

Cell* append_integer(Cell* series, const Cell& value, int32_t part, bool notify) {
  integer::Decimal d = integer::form_decimal(value.int_value());
  std::string_view text = d.view().substr(0, part >= 0 ? static_cast<size_t>(part) : std::string_view::npos);
  // A text of one byte per unit, with room at its tail and no owner to tell, takes the digits in
  // place: the number's digits are ASCII, so neither a widening nor a growth can happen.
  SeriesBuffer* b = buffer_of(series_node(*series));
  if (b->unit() == 1 && !(b->flags & SeriesBuffer::owned) && b->tail + text.size() <= b->size &&
      b->tail + text.size() <= largest_text) [[likely]] {
    copy_bytes(b->tail_ptr(), reinterpret_cast<const uint8_t*>(text.data()), text.size());
    b->tail += static_cast<uint32_t>(text.size());
    if (series_head(*series) != 0) set_series_head(*series, 0);  // the caller copies the cell out at once
    return series;
  }
  // Wider text likewise, a digit a unit.
  if (b->unit() != 1 && !(b->flags & SeriesBuffer::owned) && b->tail + text.size() * b->unit() <= b->size) {
    uint32_t unit = unicode::checked_unit(b), total = b->tail / unit;
    if (total + text.size() <= largest_text) {
      by_unit(unit, [&](auto z) {
        using T = decltype(z);
        T* to = units_of<T>(b) + total;
        for (char c : text) *to++ = static_cast<T>(c);
      });
      b->tail += static_cast<uint32_t>(text.size() * unit);
      set_series_head(*series, 0);
      return series;
    }
  }
  int32_t at = length_total(*series);
  int32_t n = static_cast<int32_t>(text.size());
  check_size(series, static_cast<uint32_t>(n), 1);
  bool owned = notify && ownership::before(*series, Action::append, at, n);
  append_latin1(*series, text);
  if (owned) ownership::after(*series, Action::append, at, n);
  set_series_head(*series, 0);
  return series;
}

namespace {

// One character appended or inserted at, as the loop below would write it.
Cell* put_one_char(Cell* series, uint32_t cp, int32_t at, bool is_append, bool notify) {
  check_size(series, 1, 1);
  Action notice = is_append ? Action::append : Action::insert;
  bool owned = notify && ownership::before(*series, notice, at, 1);
  if (is_append) append_char(series_node(*series), cp);
  else insert_char(series_node(*series), static_cast<uint32_t>(at), cp);
  if (owned) ownership::after(*series, notice, at, 1);
  set_series_head(*series, is_append ? 0 : at + 1);
  return series;
}

// Text from another buffer put once at at, into a series with no owner: one splice.
Cell* put_other_text(Cell* series, Cell* value, int32_t part, int32_t at, bool is_append) {
  int32_t n = limited(length_q(*value), part);
  check_size(series, static_cast<uint32_t>(n), 1);
  splice(*series, static_cast<uint32_t>(at), 0, *value, static_cast<uint32_t>(n));
  set_series_head(*series, is_append ? 0 : at + n);
  return series;
}

// A value put once into a text that is not a symbol!, by the road its type takes; nullptr when
// the general road must take it.
Cell* put_once(Cell* series, Cell* value, int32_t part, bool is_append, bool notify) {
  switch (value->type()) {
    case Type::char_:
      return put_one_char(series, char_of(*value), is_append ? length_total(*series) : clamped_head(series),
                          is_append, notify);
    case Type::integer:
      return is_append ? append_integer(series, *value, part, notify) : nullptr;
    case Type::string: case Type::file: case Type::url: case Type::email: case Type::ref:
      if (is_append && plain_text_append(*series, *value)) return append_plain_text(series, value, part);
      // its own text, or an owner to hear first: the general road
      if (series_node(*value) == series_node(*series) || (buffer_of(series_node(*series))->flags & SeriesBuffer::owned))
        return nullptr;
      return put_other_text(series, value, part, is_append ? length_total(*series) : clamped_head(series),
                            is_append);
    case Type::block: case Type::paren: case Type::hash:
      return is_append && part < 0 && append_formed_elements(series, value) ? series : nullptr;
    default: return nullptr;
  }
}

}  // namespace

Cell* append_value(Cell* series, Cell* value, int32_t part, bool only, int32_t dup, bool is_append,
                   bool notify) {
  if (dup <= 0) return series;
  if (dup == 1 && !series->is(Type::symbol))
    if (Cell* done = put_once(series, value, part, is_append, notify)) return done;
  int32_t at = is_append ? length_total(*series) : clamped_head(series);
  bool is_char = value->is(Type::char_);
  Cell ch = *value;
  stack::Mark mark;
  Source s{nullptr, 1};
  if (!is_char) {
    s = source_of(value, part, only, series_node(*series));
    check_size(series, static_cast<uint32_t>(s.count), dup);
    if (dup > 1) s = repeated(s, dup);
  } else {
    check_size(series, 1, dup);  // one character a step: a count too big must fail before looping
  }
  int32_t n = is_char ? dup : s.count;
  Action notice = is_append ? Action::append : Action::insert;
  bool owned = notify && ownership::before(*series, notice, at, n);
  NodeId node = series_node(*series);
  if (is_char) {
    for (int32_t i = 0; i < dup; ++i) {
      if (is_append) append_char(node, char_of(ch));
      else insert_char(node, static_cast<uint32_t>(at + i), char_of(ch));
    }
  } else {
    concatenate(series, s.text, s.count, 0, true,
                is_append ? Concat::append : Concat::insert);
  }
  if (owned) ownership::after(*series, notice, at, n);
  set_series_head(*series, is_append ? 0 : at + n);
  return series;
}

Cell* append(Cell* series, Cell* value, int32_t part, bool only, int32_t dup, bool is_append) {
  return append_value(series, value, part, only, dup, is_append, true);
}

namespace {

// Whether value is text in another buffer than series', a series with no owner: change writes it
// by one splice.
bool other_text(const Cell& series, const Cell& value) {
  switch (value.type()) {
    case Type::string: case Type::file: case Type::url: case Type::email: case Type::ref: break;
    default: return false;
  }
  if (series.is(Type::symbol) || series_node(series) == series_node(value)) return false;
  return !(buffer_of(series_node(series))->flags & SeriesBuffer::owned);
}

Cell* change_text(Cell* series, Cell* value, int32_t part) {
  int32_t at = clamped_head(series);
  int32_t left = length_total(*series) - at;
  int32_t n = length_q(*value);
  check_size(series, static_cast<uint32_t>(n), 1);
  int32_t replaced = limited(left, part >= 0 ? part : n);
  splice(*series, static_cast<uint32_t>(at), static_cast<uint32_t>(replaced), *value, static_cast<uint32_t>(n));
  set_series_head(*series, at + n);
  return series;
}

// Any value, any count, any series: formed into a new string first where it is not text, and
// written over by concatenate or character by character.
[[gnu::noinline]] Cell* change_any(Cell* series, Cell* value, int32_t part, bool only, int32_t dup) {
  if (dup <= 0) return series;
  int32_t at = clamped_head(series);
  int32_t left = length_total(*series) - at;
  bool is_char = value->is(Type::char_);
  Cell ch = *value;
  stack::Mark mark;
  Source s{nullptr, 1};
  if (!is_char) {
    s = source_of(value, -1, only, series_node(*series));
    check_size(series, static_cast<uint32_t>(s.count), dup);
    if (dup > 1) s = repeated(s, dup);
  } else {
    check_size(series, 1, dup);  // one character a step: a count too big must fail before looping
  }
  int32_t n = is_char ? dup : s.count;
  int32_t replaced = limited(left, part >= 0 ? part : n);
  bool owned = ownership::before(*series, Action::change, at, n);
  // Text goes in by one splice, unless an owner heard of the change first and may have moved the
  // series meanwhile (or the target is a symbol!, which concatenate refuses).
  if (!owned && !is_char && !series->is(Type::symbol))
    splice(*series, static_cast<uint32_t>(at), static_cast<uint32_t>(replaced), *s.text, static_cast<uint32_t>(n));
  else
    write_over(series, at, replaced, is_char ? &ch : nullptr, s, n);
  if (owned) ownership::after(*series, Action::change, at, n);
  set_series_head(*series, at + n);
  return series;
}

}  // namespace

// Replaces as many characters as it writes, or /part of them, by the value's text.
Cell* change(Cell* series, Cell* value, int32_t part, bool only, int32_t dup) {
  if (dup == 1 && other_text(*series, *value)) return change_text(series, value, part);
  return change_any(series, value, part, only, dup);
}

// The series! take, whose single unit without /part becomes a char! (a binary's an integer!).
Cell* take(Cell* series, Cell* part, bool deep, bool last) {
  Cell* taken = registry::entry<Action::take>(Type::series)(series, part, deep, last);
  if (part || taken->is(Type::none_)) return taken;
  uint32_t v = char_at(series_node(*taken), 0);
  *taken = taken->is(Type::binary) ? make_integer(static_cast<int32_t>(v)) : make_char(v);
  return taken;
}

Cell* swap(Cell* series1, Cell* series2) {
  auto text_like = [](const Cell& c) { return series::is_char_series(c.type()) || c.is(Type::binary); };
  if (!text_like(*series1)) fire(Err::script_invalid_arg, {*series1});
  if (!text_like(*series2) || series1->is(Type::binary) != series2->is(Type::binary))
    fire(Err::script_invalid_arg, {*series2});
  if (at_tail_q(*series1) || at_tail_q(*series2)) return series1;
  int32_t a = series_head(*series1), b = series_head(*series2);
  NodeId na = series_node(*series1), nb = series_node(*series2);
  uint32_t ca = char_at(na, static_cast<uint32_t>(a)), cb = char_at(nb, static_cast<uint32_t>(b));
  bool owned1 = ownership::before(*series1, Action::swap, a, 1);
  bool owned2 = ownership::before(*series2, Action::swap, b, 1);
  write_char(na, static_cast<uint32_t>(a), cb);
  write_char(nb, static_cast<uint32_t>(b), ca);
  if (owned1) ownership::after(*series1, Action::swap, a, 1);
  if (owned2) ownership::after(*series2, Action::swap, b, 1);
  return series1;
}

}  // namespace vyn::string
