// values/series/block.cpp: block primitives.
#include "values/series/block.hpp"

#include <cstring>

#include "core/error.hpp"
#include "core/stack.hpp"
#include "values/dispatch_direct.hpp"
#include "core/compare_ops.hpp"
#include "values/registry.hpp"
#include "core/runtime_cells.hpp"
#include "values/words/symbol.hpp"
#include "values/words/typeset.hpp"

namespace vyn::block {
namespace {

// Treats a block as a series of fixed-size cells: the block value holds a node and a head index,
// while the contents, tail and code note sit in the buffer behind the node. Values over one node
// therefore see each other's edits, and a head can end up past a tail that another value has
// moved. Tails and sizes count bytes, indexes count cells, and this constant converts between
// them. Growth may move a buffer, so nodes are kept across an allocation and raw pointers are
// taken after it.
constexpr uint32_t cell_size = sizeof(Cell);

// Room for n more cells after the tail; grows to twice the need when short. Answers the buffer,
// its code note dropped: every caller writes it.
SeriesBuffer* reserve(NodeId node, uint32_t n) {
  SeriesBuffer* b = buffer_of(node);
  drop_code_note(b);
  // Summed in 64 bits so that it cannot wrap. With 3 cells in use and 2 more wanted the need is 5,
  // and a short buffer grows to 10.
  uint64_t need = uint64_t{b->tail} + uint64_t{n} * cell_size;
  if (need <= b->size) return b;
  if (need * 2 > 0x7FFFFFF0u) fire(Err::internal_no_memory);
  return alloc::expand_series_copy(node, static_cast<uint32_t>(need * 2));
}

// alloc_tail's rare case, out of line so that the usual one keeps nothing across a call: a code
// note to drop, or no room (the buffer doubles).
[[gnu::noinline]] SeriesBuffer* room_at_tail(NodeId node) {
  SeriesBuffer* buf = buffer_of(node);
  drop_code_note(buf);
  // Room is tested again because a code note alone also leads here, and then the buffer stays
  // where it is.
  return buf->tail + cell_size > buf->size ? alloc::expand_series_copy(node, 0) : buf;
}

bool copyable(Type t) {
  switch (t) {
    case Type::block: case Type::paren: case Type::hash: case Type::path: case Type::lit_path:
    case Type::set_path: case Type::get_path: case Type::string: case Type::file: case Type::url:
    case Type::tag: case Type::email: case Type::ref: case Type::binary: case Type::vector:
    case Type::image: case Type::map: case Type::bitset: case Type::object: case Type::error:
      return true;
    default:
      return false;
  }
}

// none stands for every type
bool type_in(Type t, const Cell& types) {
  if (types.is(Type::none_)) return true;
  if (types.is(Type::datatype)) return datatype_of(types) == t;
  if (types.is(Type::typeset)) {
    return typeset::has(types, t);
  }
  return false;
}

}  // namespace

// Negative when the head lies past the tail: 2 cells left under a head of 5 give -3, so callers
// test for it.
int32_t vs_length(const Cell& b) {
  return static_cast<int32_t>(buffer(b)->used() / cell_size) - series_head(b);
}

// Steps to the tail at most: over 3 cells, head 2 becomes 3 and answers true, and a further call
// leaves it at 3.
bool next_at_tail(Cell& b) {
  int32_t len = length_total(b);
  if (series_head(b) + 1 <= len) set_series_head(b, series_head(b) + 1);
  return series_head(b) >= len;
}

// A head past the tail is pulled back in b itself, not just for this answer.
const Cell* vs_head(Cell& b) {
  int32_t len = length_total(b);
  if (series_head(b) > len) set_series_head(b, len);
  return cells(b) + series_head(b);
}

Cell* vs_head_to_write(Cell& b) {
  // Called for its correction of the head, which the next line reads.
  vs_head(b);
  return cells_to_write(b) + series_head(b);
}

const Cell* vs_tail(const Cell& b) { return reinterpret_cast<const Cell*>(buffer(b)->tail_ptr()); }
bool vs_tail_q(Cell& b) { return vs_head(b) == vs_tail(b); }
const Cell* vs_abs_at(const Cell& b, int32_t index) { return cells(b) + index; }

void truncate_at_head(const Cell& b) { truncate_at(b, series_head(b)); }
void truncate_at(const Cell& b, int32_t index) {
  SeriesBuffer* buf = buffer(b);
  uint32_t at = static_cast<uint32_t>(index) * cell_size;
  // An index at or past the tail changes nothing, so truncating cannot lengthen a block.
  if (at >= buf->tail) return;
  buf->tail = at;
  drop_code_note(buf);  // last: a tail call, so the usual case saves no registers
}

Cell* alloc_tail(Cell b) {
  NodeId node = series_node(b);
  SeriesBuffer* buf = buffer_of(node);
  if (buf->code_note != 0 || buf->tail + cell_size > buf->size) [[unlikely]] buf = room_at_tail(node);
  Cell* c = reinterpret_cast<Cell*>(buf->tail_ptr());
  *c = make_unset();
  // Counted only once it holds unset, so the block does not take in a cell with stale content.
  buf->tail += cell_size;
  return c;
}

// The value is a copy because it may come from the very buffer that growing moves.
void append_copy(Cell b, Cell value) { *alloc_tail(b) = value; }

void remove_last(Cell& b) {
  SeriesBuffer* buf = buffer(b);
  if (buf->tail == buf->head) return;
  drop_code_note(buf);
  buf->tail -= cell_size;
  int32_t len = length_total(b);
  if (series_head(b) > len) set_series_head(b, len);
}

void append_from(Cell b, Cell source) {
  int32_t n = vs_length(source);
  if (n <= 0) return;
  // Reserving precedes the read of the source's cells, which move too if both share a node. The
  // count is already fixed, so 3 cells appended to themselves give 6.
  SeriesBuffer* buf = reserve(series_node(b), static_cast<uint32_t>(n));
  std::memcpy(buf->tail_ptr(), cells(source) + series_head(source), n * cell_size);
  buf->tail += n * cell_size;
}

const Cell* find_compare(Cell& b, Cell value) {
  const Cell* end = vs_tail(b);
  for (const Cell* c = vs_head(b); c < end; ++c) {
    // The first match ends the search: the answer is the cell after it, or null when it is the
    // last cell.
    if (compare_value(c, &value, cmp::find) == 0) return c + 1 < end ? c + 1 : nullptr;
  }
  return nullptr;
}

bool find_compare_from(Cell& b, Cell value, bool from_start) {
  const Cell* first = from_start ? cells(b) : vs_head(b);
  const Cell* end = vs_tail(b);
  for (const Cell* c = first; c < end; ++c) {
    if (compare_value(c, &value, cmp::find) != 0) continue;
    int32_t index = static_cast<int32_t>(c - cells(b));
    Cell* at = cells_to_write(b) + index;
    std::memmove(at, at + 1, (end - c - 1) * cell_size);
    buffer(b)->tail -= cell_size;
    // Tells the caller whether its head position was affected: with head 2, removing index 1
    // answers true and index 3 false. No match also answers false.
    return index <= series_head(b);
  }
  return false;
}

const Cell* select_word(Cell& b, const Cell& word, bool exact) {
  uint32_t wanted = exact ? word::symbol(word) : symbol::resolve(word::symbol(word));
  const Cell* end = vs_tail(b);
  for (const Cell* c = vs_head(b); c < end; ++c) {
    // Relies on the word types lying together in the enum from word to get_word.
    if (c->type() < Type::word || c->type() > Type::get_word) continue;
    uint32_t id = exact ? word::symbol(*c) : symbol::resolve(word::symbol(*c));
    // Every cell is tried as a key, not every second one: in [a b c], selecting b answers c.
    if (id == wanted) return c + 1 < end ? c + 1 : nullptr;
  }
  return nullptr;
}

Cell* clone(Cell source, bool deep, bool any_block) {
  int32_t n = vs_length(source);
  if (n < 0) n = 0;
  // The slot is pushed before the allocation, and the copy holds only the cells from the source's
  // head on.
  Cell* result = stack::push(make_unset());
  NodeId node = alloc::new_cells(n ? n : 1);
  *result = make_series(source.type(), node);
  SeriesBuffer* buf = buffer_of(node);
  if (n) std::memcpy(buf->data(), cells(source) + series_head(source), n * cell_size);
  buf->tail = n * cell_size;
  if (!deep) return result;
  for (int32_t i = 0; i < n; ++i) {
    Cell item = cells(*result)[i];
    // A hash! inside stays shared even with any_block.
    bool nested = item.is(Type::block) || (any_block && is_any_block(item.type()) && !item.is(Type::hash));
    if (!nested) continue;
    stack::Mark mark;
    Cell* copy = clone(item, true, any_block);
    // The low eight bits come from the copy, the rest from the original item, so its other header
    // bits survive.
    copy->header = (copy->header & 0xFF) | (item.header & ~0xFFu);
    cells_to_write(*result)[i] = *copy;
  }
  return result;
}

// Replaces matching cells by their copies in place; first and end count from the buffer's start,
// and a first of 1 with step 2 visits 1, 3, 5.
void find_typed(NodeId node, int32_t first, int32_t end, int32_t step, bool deep, Cell types) {
  for (int32_t i = first; i < end; i += step) {
    Cell item = reinterpret_cast<const Cell*>(buffer_of(node)->data())[i];
    if (!copyable(item.type()) || !type_in(item.type(), types)) continue;
    auto copy = registry::entry<Action::copy>(item.type());
    if (!copy) continue;
    stack::Mark mark;
    Cell* value = stack::push(item);
    Cell* result = stack::push_unset();
    Cell* types_cell = stack::push(types);
    Cell* answer = copy(value, result, nullptr, deep, deep ? types_cell : nullptr);
    drop_code_note(node);
    // The data pointer is fetched again here, since the copy action may have allocated.
    reinterpret_cast<Cell*>(buffer_of(node)->data())[i] = *answer;
  }
}

Cell insert_cell(Cell b, Cell value, bool advance, bool at_start) {
  NodeId node = series_node(b);
  // A head past the tail inserts at the tail, which leaves no gap of uncounted cells.
  int32_t at = at_start ? 0 : vs_length(b) < 0 ? length_total(b) : series_head(b);
  SeriesBuffer* buf = reserve(node, 1);
  Cell* pos = reinterpret_cast<Cell*>(buf->data()) + at;
  std::memmove(pos + 1, pos, buf->tail - at * cell_size);
  *pos = value;
  buf->tail += cell_size;
  // Only the local b advances, so the caller must keep the returned cell.
  if (advance) set_series_head(b, at + 1);
  return b;
}

Cell insert_all(Cell b, Cell source) {
  int32_t n = vs_length(source);
  // Advancing each time keeps the source's order: two cells inserted at head 1 land at 1 and 2,
  // and the head ends at 3.
  for (int32_t i = 0; i < n; ++i) b = insert_cell(b, cells(source)[series_head(source) + i], true, false);
  return b;
}

void insert_frame_value() {
  Cell* value = stack::arguments();
  // The block sits in the slot just below the first argument, and its head is left after the
  // inserted value.
  value[-1] = insert_cell(value[-1], *value, true, false);
}

Cell* append_second_arg() {
  Cell* args = stack::arguments();
  append_copy(args[0], args[1]);
  return args;
}

void append_frame_value() {
  Cell* value = stack::arguments();
  append_copy(value[-1], *value);
}

Cell* make_at(Cell* cell, int32_t capacity) {
  *cell = make_unset();
  NodeId node = alloc::new_cells(capacity < 1 ? 1 : static_cast<uint32_t>(capacity));
  *cell = make_series(Type::block, node);
  return cell;
}

Cell* init_at(Cell* cell, int32_t capacity, bool fixed) {
  *cell = make_unset();
  uint32_t n = capacity < 1 ? 1 : static_cast<uint32_t>(capacity);
  NodeId node = fixed ? alloc::new_series_malloc(n, sizeof(Cell), 0) : alloc::new_cells_unset(n);
  *cell = make_series(Type::block, node);
  return cell;
}

// The parent is read before anything allocates: it may live in a buffer that moves.
Cell* make_in_root(Cell* parent, int32_t capacity) {
  Cell owner = parent ? *parent : make_none();
  Cell made;
  init_at(&made, capacity, true);  // a fixed buffer: no collection can lose it
  // Without a parent the block goes to the one scratch cell that make_in uses too, so the next
  // such call overwrites it.
  if (!parent) return &(runtime_cells().scratch = made);
  Cell* slot = alloc_tail(owner);
  *slot = made;
  return slot;
}

Cell* make_in(Cell* parent, int32_t capacity) {
  Cell owner = parent ? *parent : make_none();
  stack::Mark mark;
  // The new block stays on the stack while alloc_tail may grow the parent.
  Cell* made = make_at(stack::push_unset(), capacity);
  if (!parent) return &(runtime_cells().scratch = *made);
  Cell* slot = alloc_tail(owner);
  *slot = *made;
  return slot;
}

Cell* push(const Cell& b) { return stack::push(b); }

Cell* push_only(int32_t capacity) {
  Cell* c = stack::push_unset();
  return make_at(c, capacity == 0 ? 1 : capacity);
}

}  // namespace vyn::block
