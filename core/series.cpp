// core/series.cpp: the memory manager's series frames, buffers and big series, and dropping a
// buffer's code note (with the hook that frees what it noted).
#include "core/series.hpp"

#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

#include "core/error.hpp"
#include "core/gc.hpp"
#include "core/gc_stress.hpp"
#include "core/heap.hpp"
#include "core/os_frame.hpp"

namespace vyn::alloc {
namespace {

Memory mem;
constexpr uintptr_t give_back_least = 16 * page_size;

void insert_sorted(SeriesFrame* f) {
  if (!mem.series_head) {
    f->prev = f->next = nullptr;
    mem.series_head = mem.series_last = f;
    return;
  }
  if (f < mem.series_head) {
    f->prev = nullptr;
    f->next = mem.series_head;
    mem.series_head->prev = f;
    mem.series_head = f;
    return;
  }
  if (f > mem.series_last) {
    f->next = nullptr;
    f->prev = mem.series_last;
    mem.series_last->next = f;
    mem.series_last = f;
    return;
  }
  SeriesFrame* at = mem.series_head;
  while (at < f) at = at->next;
  f->next = at;
  f->prev = at->prev;
  at->prev->next = f;
  at->prev = f;
}

SeriesBuffer* new_big(size_t need) {
  // A big series asks for huge pages: one fault for each 2 MB as it is filled (a file read, a
  // codec's output, a block or a hash table's array growing) rather than one for each 4 KB page,
  // and fewer TLB misses when it is read. The peaks of the benchmark tasks did not grow with it.
  auto* frame = static_cast<BigFrame*>(virtual_alloc(need + sizeof(BigFrame), true, true));
  frame->next = mem.big_head;
  frame->prev = nullptr;
  frame->need = need;
  mem.big_head = frame;
  return frame->buffer();
}

size_t used_in_frames() {
  size_t used = 0;
  for (SeriesFrame* f = mem.series_head; f; f = f->next) used += static_cast<size_t>(f->bump - f->heap());
  return used;
}

// After a collection: frames enough that the free space is at least as much as the frames hold,
// so that the next collection comes only after that much more is made, and a large live set is
// marked once per so many megabytes made, not at every frame filled. When a quarter or more of
// what was made since the last such collection died already (short-lived values dominate, as in a
// loop that makes a temporary text each pass), half that room: it would be filled mostly with
// garbage, and the peak memory of a program with a large live set would be twice that set.
// Never less than room_floor.
void keep_headroom(size_t used_before) {
  size_t used = 0, free = 0;
  for (SeriesFrame* f = mem.series_head; f; f = f->next) {
    used += static_cast<size_t>(f->bump - f->heap());
    free += static_cast<size_t>(f->end - f->bump);
  }
  size_t made = used_before > mem.used_after_collection ? used_before - mem.used_after_collection : 0;
  size_t died = used_before > used ? used_before - used : 0;
  mem.used_after_collection = used;
  size_t wanted = died * 4 >= made ? used / 2 : used;
  if (wanted < room_floor) wanted = room_floor;
  while (free < wanted) {
    SeriesFrame* added = new_series_frame();
    free += static_cast<size_t>(added->end - added->bump);
  }
}

uint8_t* carve(size_t need) {
  SeriesFrame* f = mem.series_current;
  if (f && f->bump + need < f->end) {
    uint8_t* p = f->bump;
    f->bump += need;
    return p;
  }
  // A frame counts as having room when it keeps at least the floor: a frame left with a few free
  // bytes must not stand in for room forever, or frames would be added and never collected.
  size_t wanted = need > frame_floor ? need : frame_floor;
  f = find_series_frame(wanted);
  if (!f && gc::enabled()) {
    size_t used_before = used_in_frames();
    gc::collect();
    keep_headroom(used_before);
    f = find_series_frame(wanted);
  }
  if (!f) {
    if (need >= mem.next_frame_size) mem.next_frame_size = big_threshold;
    f = new_series_frame();
  }
  mem.series_current = f;
  uint8_t* p = f->bump;
  f->bump += need;
  return p;
}

}  // namespace

Memory& memory() { return mem; }

void init() { mem = Memory{}; }

SeriesFrame* new_series_frame() {
  uint32_t size = mem.next_frame_size;
  if (size < big_threshold) mem.next_frame_size = size * 2;
  // A frame of 2 MB is filled from its start as it is carved: on a 2 MB page it costs one fault
  // rather than 512, or than mapping its pages at once, and nothing past its header page is
  // resident until carving reaches it (a frame added for room may wait through a collection or
  // two). Start-up's first frame, of 1 MB, fits no such page: start-up writes a small part of it,
  // and a short script no more.
  bool whole = size >= big_threshold;
  size_t bytes = size + sizeof(SeriesFrame);
  auto* f = static_cast<SeriesFrame*>(whole ? virtual_alloc_huge_aligned(bytes) : virtual_alloc(bytes));
  f->end = f->heap() + size;
  f->bump = f->heap();
  f->touched = f->bump;
  insert_sorted(f);
  if (!mem.series_current) mem.series_current = f;
  return f;
}

SeriesFrame* adopt_series_frame(void* memory, size_t heap_bytes, size_t used) {
  auto* f = static_cast<SeriesFrame*>(memory);
  f->bump = f->touched = f->heap() + used;
  f->end = f->heap() + heap_bytes;
  insert_sorted(f);
  if (!mem.series_current) mem.series_current = f;
  return f;
}

void free_series_frame(SeriesFrame* f) {
  if (f->prev) f->prev->next = f->next; else mem.series_head = f->next;
  if (f->next) f->next->prev = f->prev; else mem.series_last = f->prev;
  if (mem.series_current == f) mem.series_current = mem.series_last;
  virtual_free(f);
}

SeriesFrame* find_series_frame(size_t need) {
  for (SeriesFrame* f = mem.series_head; f; f = f->next)
    if (f->bump + need < f->end) return f;
  return nullptr;
}

namespace {

constexpr uintptr_t huge_page = uintptr_t{2} << 20;

// Where a frame's resident pages may end. A frame of 2 MB asks for a huge page for its heap past
// the first small page: once anything was written there, all of it may be resident, however little
// carving or compaction reached.
uint8_t* resident_end(SeriesFrame* frame) {
  if (static_cast<size_t>(frame->end - frame->heap()) != big_threshold) return frame->touched;
  uint8_t* reached = frame->touched > frame->bump ? frame->touched : frame->bump;
  uintptr_t huge = round_to(reinterpret_cast<uintptr_t>(frame->heap()), huge_page);
  return reinterpret_cast<uintptr_t>(reached) > huge ? frame->end : frame->touched;
}

}  // namespace

void release_free_pages(SeriesFrame* frame, size_t keep) {
  uint8_t* touched = resident_end(frame);
  if (touched <= frame->bump || static_cast<size_t>(touched - frame->bump) <= keep) return;
  uint8_t* kept = frame->bump + keep;
  uintptr_t from = round_to(reinterpret_cast<uintptr_t>(kept), page_size);
  uintptr_t to = round_to(reinterpret_cast<uintptr_t>(touched), page_size);
  // a few pages are not worth a system call and the faults that bring them back
  if (to < from + give_back_least) return;
  madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
  frame->touched = kept;
}

namespace {

// What the frames can still give to small buffers: a frame is chosen again only while it keeps the
// floor, so the floor is not counted.
size_t room() {
  size_t total = 0;
  for (SeriesFrame* f = mem.series_head; f; f = f->next) {
    size_t free = static_cast<size_t>(f->end - f->bump);
    if (free > frame_floor) total += free - frame_floor;
  }
  return total;
}

}  // namespace

void note_collection() { mem.used_at_collection = used_in_frames(); }

void make_room(size_t bytes) {
  SeriesFrame* f = mem.series_current;
  if (f && static_cast<size_t>(f->end - f->bump) > bytes) return;
  if (room() >= bytes) return;
  // A collection gives back at most what was carved since the last one: when that is less than
  // half the room asked for (a collection for a new big series just ran, say), frames are added
  // without one.
  size_t used = used_in_frames();
  size_t carved = used > mem.used_at_collection ? used - mem.used_at_collection : 0;
  if (gc::enabled() && carved >= bytes / 2) {
    gc::collect();
    keep_headroom(used);
  }
  // the least room a collection leaves, beyond the buffers: the allocations that follow them would
  // otherwise find the frames full at once and mark everything just made
  for (size_t have = room(); have < bytes + room_floor;) {
    SeriesFrame* added = new_series_frame();
    have += static_cast<size_t>(added->end - added->bump) - frame_floor;
  }
}

namespace {

// Text and bytes round their room to 8 bytes: a short text (a word, a map key) of up to eight
// characters then takes 32 bytes with its header rather than 40. Cells and wider units keep 16,
// so that half a buffer (a head made in the middle) still falls on a unit.
constexpr uint64_t granule(uint32_t unit) { return unit <= 4 ? 8 : 16; }

SeriesBuffer* fill_header(uint8_t* at, uint32_t size, uint32_t unit, int32_t offset, uint32_t big_bit) {
  auto* b = reinterpret_cast<SeriesBuffer*>(at);
  ++mem.buffers_made;
  b->size = size;
  b->flags = unit | SeriesBuffer::in_use | big_bit | SeriesBuffer::made;
  if (offset == offset_middle) {
    b->flags |= SeriesBuffer::middle;
    offset = static_cast<int32_t>(size / 2);
  }
  b->node = 0;
  b->head = b->tail = static_cast<uint32_t>(offset);
  b->code_note = 0;
  return b;
}

// Everything but a small buffer that fits the current frame, out of line so that the common case
// saves no registers.
[[gnu::noinline]] SeriesBuffer* new_buffer_slow(uint64_t bytes, uint32_t unit, int32_t offset) {
  size_t need = bytes + sizeof(SeriesBuffer);
  if (need < big_threshold) {
    if (gc::stress() && gc::enabled() && gc::stress_policy::due()) gc::collect();
    return fill_header(carve(need), static_cast<uint32_t>(bytes), unit, offset, 0);
  }
  if (bytes > 0x7FFFFFF0u) fire(Err::internal_no_memory);
  gc::collect_if_enabled();
  auto* b = new_big(need);
  return fill_header(reinterpret_cast<uint8_t*>(b), static_cast<uint32_t>(bytes), unit, offset, SeriesBuffer::big);
}

}  // namespace

SeriesBuffer* new_series_buffer(uint32_t count, uint32_t unit, int32_t offset) {
  uint64_t bytes = round_to(static_cast<uint64_t>(count) * unit, granule(unit));
  size_t need = bytes + sizeof(SeriesBuffer);
  SeriesFrame* f = mem.series_current;
  if (need < big_threshold && !gc::stress() && f && f->bump + need < f->end) [[likely]] {
    uint8_t* at = f->bump;
    f->bump += need;
    return fill_header(at, static_cast<uint32_t>(bytes), unit, offset, 0);
  }
  return new_buffer_slow(bytes, unit, offset);
}

NodeId new_series(uint32_t count, uint32_t unit, int32_t offset) {
  SeriesBuffer* b = new_series_buffer(count, unit, offset);
  NodeId node = new_node();
  set_node_buffer(node, b);
  b->node = node;
  return node;
}

NodeId new_cells(uint32_t n) { return new_series(n, sizeof(Cell), 0); }

NodeId new_cells_unset(uint32_t n) {
  NodeId node = new_cells(n);
  SeriesBuffer* b = buffer_of(node);
  Cell* c = reinterpret_cast<Cell*>(b->data());
  for (uint32_t i = 0; i < b->size / sizeof(Cell); ++i) c[i] = make_unset();
  return node;
}

NodeId new_bytes(uint32_t n) { return new_series(n ? n : 16, 1, 0); }

NodeId new_codepoints(uint32_t n, uint32_t unit) {
  if (n == 0) n = 16 / unit;
  return new_series(n, unit, 0);
}

NodeId new_bytes_filled(uint32_t n, uint8_t byte) {
  NodeId node = new_bytes(n);
  SeriesBuffer* b = buffer_of(node);
  std::memset(b->data(), byte, b->size);
  return node;
}

NodeId new_series_malloc(uint32_t count, uint32_t unit, int32_t offset) {
  uint32_t size = static_cast<uint32_t>(round_to(static_cast<size_t>(count) * unit, 16));
  auto* b = static_cast<SeriesBuffer*>(heap::alloc(sizeof(SeriesBuffer) + size));
  b->flags = unit | SeriesBuffer::in_use | SeriesBuffer::made | SeriesBuffer::malloced;
  b->size = size;
  b->head = b->tail = static_cast<uint32_t>(offset);
  b->code_note = 0;
  NodeId node = new_node();
  set_node_buffer(node, b);
  b->node = node;
  return node;
}

void set_series_flag(NodeId node, uint32_t bits) { buffer_of(node)->flags |= bits; }

namespace {

// Moves the node's series into a new buffer and answers both; the old one stays intact (and
// unreachable) until the next allocation.
SeriesBuffer* move_series(NodeId node, uint32_t size, SeriesBuffer** old_out) {
  SeriesBuffer* old = buffer_of(node);
  drop_code_note(old);  // growing is writing: the new buffer starts without a note
  if (size == 0) size = old->size * 2;
  if (size < 1) fire(Err::internal_no_memory);
  uint32_t unit = old->unit() ? old->unit() : 1;
  SeriesBuffer* fresh = new_series_buffer(size / unit, unit, 0);
  old = buffer_of(node);  // the allocation may have moved it
  set_node_buffer(node, fresh);
  uint32_t big_bit = fresh->flags & SeriesBuffer::big;
  fresh->flags = (old->flags & ~SeriesBuffer::big) | big_bit;
  fresh->node = node;
  fresh->tail = fresh->head + old->used();
  old->node = 0;
  old->flags &= ~SeriesBuffer::in_use;
  *old_out = old;
  return fresh;
}

// The bytes that travel with a move: from the old head to the end of the old data (the whole data
// when the head is at its start), so bytes past the tail travel too; bit arrays rely on it.
void move_data(SeriesBuffer* from, SeriesBuffer* to) {
  uint32_t n = from->size - from->head;
  if (n > to->size - to->head) n = to->size - to->head;
  std::memcpy(to->head_ptr(), from->data() + from->head, n);
}

// A big buffer that grows stays in its OS frame, which the system remaps to the new size: its
// data is neither copied nor touched again, and only the added pages are ever faulted in. The head
// moves to the start of the data, as it does in a move. Answers nullptr when the frame cannot be
// remapped, and the caller moves the series instead.
SeriesBuffer* grow_big(NodeId node, uint32_t size) {
  SeriesBuffer* b = buffer_of(node);
  if (!(b->flags & SeriesBuffer::big) || (b->flags & SeriesBuffer::malloced)) return nullptr;
  if (size == 0) size = b->size * 2;
  size = static_cast<uint32_t>(round_to(size, 16));
  if (size <= b->size || size > 0x7FFFFFF0u) return nullptr;
  drop_code_note(b);
  if (gc::stress() && gc::enabled() && gc::stress_policy::due()) gc::collect();
  b = buffer_of(node);
  BigFrame* frame = reinterpret_cast<BigFrame*>(b) - 1;
  size_t need = size_t{size} + sizeof(SeriesBuffer);
  auto* moved = static_cast<BigFrame*>(virtual_resize(frame, need + sizeof(BigFrame)));
  if (!moved) return nullptr;
  if (moved != frame) {
    if (mem.big_head == frame) {
      mem.big_head = moved;
    } else {
      BigFrame* before = mem.big_head;
      while (before->next != frame) before = before->next;
      before->next = moved;
    }
  }
  moved->need = need;
  ++mem.buffers_made;
  b = moved->buffer();
  set_node_buffer(node, b);
  if (b->head) {
    std::memmove(b->data(), b->data() + b->head, b->size - b->head);
    b->tail -= b->head;
    b->head = 0;
  }
  b->size = size;
  return b;
}

}  // namespace

SeriesBuffer* expand_series(NodeId node, uint32_t size) {
  SeriesBuffer* old;
  return move_series(node, size, &old);
}

SeriesBuffer* expand_series_copy(NodeId node, uint32_t size) {
  if (SeriesBuffer* grown = grow_big(node, size)) return grown;
  SeriesBuffer* old;
  SeriesBuffer* fresh = move_series(node, size, &old);
  move_data(old, fresh);
  return fresh;
}

SeriesBuffer* grow_series_copy(NodeId node, uint32_t need) {
  SeriesBuffer* b = buffer_of(node);
  if (need <= b->size) return b;
  uint64_t twice = 2ull * b->size;
  return expand_series_copy(node, need < twice && twice <= 0x7FFFFFF0u ? static_cast<uint32_t>(twice) : need);
}

SeriesBuffer* expand_series_fill(NodeId node, uint32_t size, uint8_t byte) {
  uint32_t old_size = buffer_of(node)->size;
  SeriesBuffer* fresh = expand_series_copy(node, size);
  uint32_t from = fresh->head + old_size;
  if (from < fresh->size) std::memset(fresh->data() + from, byte, fresh->size - from);
  return fresh;
}

NodeId copy_series(NodeId node) {
  uint32_t size = buffer_of(node)->size;
  NodeId copy = new_bytes(size);
  SeriesBuffer* from = buffer_of(node);
  SeriesBuffer* to = buffer_of(copy);
  uint32_t big_bit = to->flags & SeriesBuffer::big;
  to->flags = (from->flags & ~(SeriesBuffer::big | SeriesBuffer::malloced | SeriesBuffer::mark)) | big_bit;
  to->tail = to->head + from->used();
  if (from->size) move_data(from, to);
  return copy;
}

BigFrame* big_series() { return mem.big_head; }

void free_big_series(BigFrame* frame, BigFrame* before) {
  if (before) before->next = frame->next; else mem.big_head = frame->next;
  virtual_free(frame, true);  // kept as the spare for the next big series
}

void release_big_series(NodeId node) {
  SeriesBuffer* b = buffer_of(node);
  if (!(b->flags & SeriesBuffer::big) || (b->flags & SeriesBuffer::malloced)) return;
  BigFrame* frame = reinterpret_cast<BigFrame*>(b) - 1;
  BigFrame* before = nullptr;
  for (BigFrame* f = mem.big_head; f != frame; f = f->next) {
    if (!f) return;  // not one of ours
    before = f;
  }
  if (before) before->next = frame->next; else mem.big_head = frame->next;
  drop_code_note(b);
  virtual_free(frame);
  free_node(node);
}

void free_all_frames() {
  while (mem.series_head) free_series_frame(mem.series_head);
  while (mem.big_head) free_big_series(mem.big_head, nullptr);
  release_spare();
  free_all_node_frames();
  heap::free_all();
  mem = Memory{};
}

}  // namespace vyn::alloc

namespace vyn {
namespace {

CodeDropHook drop_hook = nullptr;

}  // namespace

CodeDropHook set_code_drop_hook(CodeDropHook hook) {
  CodeDropHook before = drop_hook;
  drop_hook = hook;
  return before;
}

// The note is cleared before the hook runs, so a hook that looks the buffer up again finds none.
void drop_code_note_slow(SeriesBuffer* b) {
  uint32_t note = b->code_note;
  b->code_note = 0;
  if (drop_hook) drop_hook(note);
}

}  // namespace vyn
