// core/gc_mark.cpp: marking: nodes, buffers and cells by their datatype's layout.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/gc.hpp"
#include "core/gc_internal.hpp"
#include "core/gc_layout.hpp"
#include "core/fault.hpp"
#include "core/handles.hpp"
#include "core/hashtable/table.hpp"
#include "core/node.hpp"

namespace vyn::gc {
namespace {

using detail::state;

// A node that names no live buffer means some cell outlived its series: the heap can no longer
// be trusted, so the process ends here through the runtime error reporter (which runs nothing
// registered for exit) rather than free or move the wrong memory.
[[noreturn]] void corrupt(NodeId node) {
  char message[80];
  std::snprintf(message, sizeof message, "the collector met node %u, which holds no series", node);
  fault::report(101, message, __builtin_return_address(0));
}

SeriesBuffer* buffer_checked(NodeId node) {
  alloc::NodeFrame* f = alloc::find_node_frame(node);
  if (!f) corrupt(node);
  auto* b = reinterpret_cast<SeriesBuffer*>(*alloc::node_slot(node));
  if (!b || b->node != node) corrupt(node);
  return b;
}

// mark_series, in line for the cell walk: a relocation map exists only in a collection that
// moves nodes, so the common case tests one pointer.
inline bool mark_node(NodeId& node) {
  if (!node) return false;
  if (state().relocation) [[unlikely]] relocate(node);
  SeriesBuffer* b = buffer_checked(node);
  uint32_t flags = b->flags;
  if (flags & SeriesBuffer::mark) return false;
  b->flags = flags | SeriesBuffer::mark;
  if (flags & SeriesBuffer::malloced) [[unlikely]] state().fixed.push_back(b);
  return true;
}

inline bool mark_node_block(NodeId& node) {
  if (!mark_node(node)) return false;
  if (buffer_of(node)->unit() == sizeof(Cell)) state().work.push_back(node);
  return true;
}

[[gnu::always_inline]] inline void mark_word(Holds role, uint32_t& w) {
  switch (role) {
    case Holds::nothing: return;
    case Holds::series: mark_node(w); return;
    case Holds::cells: mark_node_block(w); return;
    case Holds::table: mark_table(w); return;
    case Holds::handle:
      if (static_cast<int32_t>(w) >= 0) handles::mark(static_cast<int32_t>(w));
      return;
  }
}

// Whether a layout's three words hold nothing and none is guarded, read as one word: most cells
// of a large block are integers, decimals or other scalars, which the walk then passes in a few
// instructions instead of testing each word in turn.
inline bool holds_nothing(const Layout& l) {
  static_assert(offsetof(Layout, word) == 0 && offsetof(Layout, guarded) == 3 && sizeof(Holds) == 1);
  uint32_t head;
  std::memcpy(&head, &l, sizeof head);
  return head == 0xFF000000u;  // little-endian: three Holds::nothing, then a guard index of -1
}

// One cell by its layout. Most layouts have no guard: their words are tested in turn, without
// the loop over word indexes and the guard's test at each (the collector's walk over a large
// block of texts spent most of its time here).
inline void mark_one(Cell& c) {
  const Layout& l = layout(c.type());
  if (holds_nothing(l) && !l.hook) return;  // integers, decimals, characters...
  if (l.guarded < 0) [[likely]] {
    if (l.word[0] != Holds::nothing) mark_word(l.word[0], payload_word(c, 0));
    if (l.word[1] != Holds::nothing) mark_word(l.word[1], payload_word(c, 1));
    if (l.word[2] != Holds::nothing) mark_word(l.word[2], payload_word(c, 2));
  } else {
    for (int i = 0; i < 3; ++i) {
      if (l.word[i] == Holds::nothing || (i == l.guarded && !l.guard(c))) continue;
      mark_word(l.word[i], payload_word(c, i));
    }
  }
  if (l.hook) [[unlikely]] l.hook(c);
}

class TableMarker final : public hashtable::Marker {
 public:
  void series(NodeId& node) override { mark_series(node); }
  void block(NodeId& node) override { mark_block(node); }
  void cells(Cell* first, Cell* last) override { mark_cells(first, last); }
  bool marked(NodeId& node) override { return gc::marked(node); }
};
TableMarker table_marker;

}  // namespace

void relocate(NodeId& node) {
  intmap::IntMap* map = state().relocation;
  if (!map || !node) return;
  if (uint32_t* to = intmap::get(map, node)) node = *to;
}

bool mark_series(NodeId& node) { return mark_node(node); }

bool mark_block(NodeId& node) { return mark_node_block(node); }

// A table reached a second time was marked, and its arrays' nodes rewritten, the first time.
void mark_table(NodeId& table) {
  if (mark_series(table)) hashtable::mark(table, table_marker);
}

bool marked(NodeId& node) {
  if (!node) return false;
  relocate(node);
  return buffer_checked(node)->flags & SeriesBuffer::mark;
}

void mark_cell(Cell& c) { mark_one(c); }

void mark_cells(Cell* first, Cell* last) {
  for (Cell* c = first; c < last; ++c) mark_one(*c);
}

hashtable::Marker& marker() { return table_marker; }

namespace detail {

// Marking moves nothing, so a buffer's address holds while its cells are marked.
void drain() {
  std::vector<NodeId>& work = state().work;
  while (!work.empty()) {
    NodeId node = work.back();
    work.pop_back();
    SeriesBuffer* b = buffer_of(node);
    mark_cells(reinterpret_cast<Cell*>(b->head_ptr()), reinterpret_cast<Cell*>(b->tail_ptr()));
  }
}

}  // namespace detail
}  // namespace vyn::gc
