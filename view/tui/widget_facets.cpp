// view/tui/widget_facets.cpp: reading a face's facets as the back end needs them: the widget
// behind a face, flag words, alignment, colours, sizes and positions. Nothing here allocates
// except to raise an error.
#include <cctype>
#include <string_view>

#include "core/error.hpp"
#include "values/series/block.hpp"
#include "values/objects/context.hpp"
#include "values/ports/handle.hpp"
#include "values/numbers/points/pair.hpp"
#include "values/numbers/points/point.hpp"
#include "values/text/string_storage.hpp"
#include "values/words/symbol.hpp"
#include "values/numbers/tuple.hpp"
#include "values/words/word.hpp"
#include "view/tui/widget.hpp"

namespace vyn::tui {
namespace {

// Looks values up in a face or another object by slot number and turns them into the flag bits,
// packed colours and cell counts that set-up and drawing work with. Reads go through slot_of,
// which checks type and range, and facet_of, which turns a failed lookup into none, so the typed
// readers just test the cell's type and fall back to 0 or null. An unknown flag word raises an
// error instead. Nothing is cached: a call reads the face as it stands.
struct FlagWord {
  ViewWord word;
  uint32_t bit;
};
constexpr FlagWord flag_words[] = {
    {ViewWord::all_over, fflag::all_over},     {ViewWord::focusable, fflag::focusable},
    {ViewWord::tri_state, fflag::tri_state},   {ViewWord::scrollable, fflag::scrollable},
    {ViewWord::password, fflag::password},     {ViewWord::no_sync, fflag::no_sync},
    {ViewWord::fullscreen, fflag::fullscreen}, {ViewWord::popup, fflag::popup},
    {ViewWord::modal, fflag::modal},           {ViewWord::resize, fflag::resize},
    {ViewWord::no_buttons, fflag::no_buttons}, {ViewWord::no_max, fflag::no_max},
    {ViewWord::no_min, fflag::no_min},         {ViewWord::no_title, fflag::no_title},
    {ViewWord::no_border, fflag::no_border},
};

// Compares byte by byte without regard to case. The cast matters because tolower is undefined for
// a negative char.
bool same_spelling(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Matches by resolved symbol, not by text. A word outside the table raises an error, so no value
// comes back for it.
uint32_t flag_of_word(const Cell& word) {
  if (word::any_word_q(word.type())) {
    uint32_t symbol = symbol::resolve(word::symbol(word));
    for (const FlagWord& f : flag_words)
      if (symbol == canonical(f.word)) return f.bit;
  }
  fire(Err::script_invalid_arg, {word});
}

// The result points into the object's own values, so writing through it changes the object. Null
// for a non-object or an index outside 0 to slot_count - 1.
Cell* slot_of(const Cell& obj, int index) {
  if (!obj.is(Type::object) || index < 0) return nullptr;
  NodeId ctx = context::of(obj);
  if (index >= context::slot_count(ctx)) return nullptr;
  Cell* values = context::values(ctx);
  return values ? values + index : nullptr;
}

}  // namespace

bool word_spelled(const Cell& word, const char* spelling) {
  return word::any_word_q(word.type()) &&
         same_spelling(symbol::spelling(symbol::resolve(word::symbol(word))), spelling);
}

Cell* facet_slot(const Cell& face, int index) { return slot_of(face, index); }

// Answers a copy, or none when there is no such slot. Lookups can therefore be chained: the fields
// of a para or font that is none are none too.
Cell facet_of(const Cell& face, int index) {
  Cell* slot = slot_of(face, index);
  return slot ? *slot : make_none();
}

Cell field_of(const Cell& obj, int index) { return facet_of(obj, index); }

// The widget is found through the handle that is the first item of the face's state block. Callers
// must expect null, as for a face with no widget yet.
Widget* face_handle(const Cell& face) {
  Cell state = facet_of(face, facet::state);
  if (!state.is(Type::block) || block::vs_length(state) < 1) return nullptr;
  Cell first = *block::vs_abs_at(state, series_head(state));
  return first.is(Type::handle) ? widget_of_id(handle::value_of(first)) : nullptr;
}

// Takes one word or a block of words. Block items that are not words are skipped, and a value of
// another type gives 0.
uint32_t get_flags(const Cell& flags) {
  if (word::any_word_q(flags.type())) return flag_of_word(flags);
  if (!flags.is(Type::block)) return 0;
  uint32_t bits = 0;
  int32_t n = block::vs_length(flags);
  for (int32_t i = 0; i < n; ++i) {
    Cell item = *block::vs_abs_at(flags, series_head(flags) + i);
    if (word::any_word_q(item.type())) bits |= flag_of_word(item);
  }
  return bits;
}

// An axis whose word matches nothing sets no bit, which leaves x or y unshifted when the text is
// drawn.
uint32_t para_align(const Cell& face) {
  Cell para = facet_of(face, facet::para);
  if (!para.is(Type::object)) return 0;
  uint32_t bits = 0;
  Cell h = field_of(para, para_field::align), v = field_of(para, para_field::v_align);
  if (word_is(h, ViewWord::center)) bits |= align::center;
  if (word_is(h, ViewWord::right)) bits |= align::right;
  if (word_is(v, ViewWord::middle)) bits |= align::middle;
  if (word_is(v, ViewWord::bottom)) bits |= align::bottom;
  Cell wrap = field_of(para, para_field::wrap);
  if (wrap.is(Type::logic) && logic_of(wrap)) bits |= align::wrap;
  return bits;
}

// Red goes in the lowest byte: 255.128.0 gives 255 + 128 * 256 = 33023. A fourth component, if
// present, fills the top byte.
uint32_t tuple_color(const Cell& t) {
  tuple::Bytes b = tuple::bytes_of(t);
  uint32_t c = b.b[0] | uint32_t(b.b[1]) << 8 | uint32_t(b.b[2]) << 16;
  if (b.size >= 4) c |= uint32_t(b.b[3]) << 24;
  return c;
}

// 0 means no colour but is also the value of 0.0.0, so a caller that must tell them apart tests
// the facet's type first, as face_style does.
uint32_t face_color(const Cell& face) {
  Cell c = facet_of(face, facet::color);
  return c.is(Type::tuple) ? tuple_color(c) : 0;
}

uint32_t font_handle(const Cell& font) {
  Cell state = field_of(font, font_field::state);
  return state.is(Type::handle) ? handle::value_of(state) : 0;
}

// Works in place: given a facet slot, as read_offset does, it leaves the point in the face itself.
void pair_to_point(Cell& cell) {
  if (cell.is(Type::pair)) cell = point::make2(float(pair::x_of(cell)), float(pair::y_of(cell)));
}

// The difference is truncated, not each edge: from 0.5 to 3.2 is 2 cells.
void widget_size(const Widget* w, int& width, int& height) {
  width = static_cast<int>(w->x2 - w->x1);
  height = static_cast<int>(w->y2 - w->y1);
}

// Stops before the widget without a parent, so the result is relative to that root. Fractions are
// summed before truncation: 1.5 and 1.5 give 3.
void absolute_position(const Widget* w, int& x, int& y) {
  float fx = 0, fy = 0;
  for (; w && w->parent; w = w->parent) fx += w->x1, fy += w->y1;
  x = static_cast<int>(fx), y = static_cast<int>(fy);
}

// Changes length by step for each character above U+FFFF, which takes two units in UTF-16. With
// step 1, two characters of which one is such a character give 3.
int32_t str_utf16_index(const Cell& str, int32_t index, int32_t length, int32_t step) {
  if (!str.is(Type::string) || buffer_of(series_node(str))->unit() != 4) return length;
  int32_t total = string::length_total(str);
  int32_t span = length;
  for (int32_t i = series_head(str) + index; i < series_head(str) + index + span && i < total; ++i) {
    if (string::char_at(series_node(str), static_cast<uint32_t>(i)) <= 0xFFFF) continue;
    length += step;
    // With a negative step, length came in as UTF-16 units, so a pair uses up two and the walk
    // must end one character sooner: 3 units over such a character and a letter give 2.
    if (step < 0) --span;
  }
  return length;
}

}  // namespace vyn::tui
