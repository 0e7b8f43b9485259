// core/series.hpp: series buffers, the series frames they are carved from, and big series.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/cell.hpp"
#include "core/node.hpp"

namespace vyn {

// A series buffer: six 32-bit header words, then the data. A buffer in a series frame occupies
// size + 24 bytes. head and tail are byte offsets from the start of the data, so moving a buffer
// changes nothing but its node's slot.
struct SeriesBuffer {
  uint32_t flags;
  NodeId node;     // 0 once abandoned by a move
  uint32_t size;   // data bytes, a multiple of 8 (of 16 for units above 4)
  uint32_t head;   // offset of the first used unit
  uint32_t tail;   // offset just past the last used unit
  uint32_t code_note;  // the evaluator's note of the compiled form it keeps for this buffer, else 0

  static constexpr uint32_t unit_mask = 0x1F;
  static constexpr uint32_t owned = 0x00080000;   // has an owner to notify of changes
  static constexpr uint32_t malloced = 0x00100000; // platform heap, never moves
  static constexpr uint32_t big = 0x01000000;      // in an OS frame of its own
  static constexpr uint32_t mark = 0x08000000;     // collector mark
  static constexpr uint32_t middle = 0x10000000;   // head placed in the middle at creation
  static constexpr uint32_t made = 0x20000000;     // always set on creation
  static constexpr uint32_t in_use = 0x80000000;   // cleared when abandoned by a move

  uint8_t* data() { return reinterpret_cast<uint8_t*>(this + 1); }
  uint8_t* head_ptr() { return data() + head; }
  uint8_t* tail_ptr() { return data() + tail; }
  uint8_t* end_ptr() { return data() + size; }
  uint32_t unit() const { return flags & unit_mask; }
  // log2 of the unit: the index of its highest set bit, a unit of 0 counting as 1 byte
  int shift() const {
    uint32_t u = unit();
    return u ? 31 - __builtin_clz(u) : 0;
  }
  uint32_t used() const { return tail - head; }
};
static_assert(sizeof(SeriesBuffer) == 24);

namespace alloc {

inline constexpr uint32_t initial_series_frame = 0x100000;  // 1 MB
inline constexpr uint32_t big_threshold = 0x200000;          // 2 MB; also the largest series frame
inline constexpr uint32_t frame_floor = 0xCCCC;              // 52,428 bytes
inline constexpr int32_t offset_middle = -1;
// The least room a collection leaves, however small the live set: every collection marks the base
// library again, and with half of a few megabytes as the room a loop making a temporary text each
// pass (the bench task words-parse) collected 49 times over its 20 MB input; with this floor 15.
// The room is filled before each collection, so it is most of a small program's peak: with 8 MB
// strfun peaked at twice python3's; with 6 MB words-parse's loop collects 15 times where it
// collected 12, for 0.2% more instructions.
inline constexpr size_t room_floor = size_t{6} << 20;

struct SeriesFrame {
  SeriesFrame* next;
  SeriesFrame* prev;
  uint8_t* touched;  // where its resident pages may end: its end when made, then the highest bump
                     // since its free pages were last given back
  uint8_t* bump;     // next free byte
  uint8_t* end;      // one past the heap
  uint8_t* heap() { return reinterpret_cast<uint8_t*>(this + 1); }
};

struct BigFrame {
  BigFrame* next;
  BigFrame* prev;  // stays null: the list is walked forwards only
  size_t need;
  SeriesBuffer* buffer() { return reinterpret_cast<SeriesBuffer*>(this + 1); }
};

// The memory manager's one state record.
struct Memory {
  SeriesFrame* series_head = nullptr;
  SeriesFrame* series_current = nullptr;
  SeriesFrame* series_last = nullptr;
  size_t used_after_collection = 0;  // bytes of the series frames in use after the last collection
                                     // that found them full
  uint32_t next_frame_size = initial_series_frame;
  BigFrame* big_head = nullptr;
  uint64_t buffers_made = 0;  // every buffer ever carved or mapped: what an operation allocated
  size_t used_at_collection = 0;  // the same after the last collection of any kind (make_room)
};
Memory& memory();

void init();
void free_all_frames();

SeriesFrame* new_series_frame();
void free_series_frame(SeriesFrame* frame);
// Makes a series frame of memory from virtual_alloc or map_program_frame (after its size word),
// whose heap holds heap_bytes, the first used of them holding buffers already.
SeriesFrame* adopt_series_frame(void* memory, size_t heap_bytes, size_t used);
SeriesFrame* find_series_frame(size_t need);
// Gives the system back the whole pages of a frame's free space that held buffers once (up to
// `touched`), but for its first `keep` bytes, keeping the mapping: they stop counting as resident
// until allocation reaches them again.
void release_free_pages(SeriesFrame* frame, size_t keep);
// Room for about `bytes` of small buffers about to be made together (the pieces of a split), so
// that making them meets at most the one collection made here: without it, a live set growing by
// that much is marked again each time the frames fill. May collect.
void make_room(size_t bytes);
// Told by the collector at the end of every collection.
void note_collection();

// A new buffer for count units; offset is the byte offset of the head in the data, or
// offset_middle. The buffer has no node yet. May collect.
SeriesBuffer* new_series_buffer(uint32_t count, uint32_t unit, int32_t offset);
// A new node bound both ways to a new buffer. May collect.
NodeId new_series(uint32_t count, uint32_t unit, int32_t offset);
NodeId new_cells(uint32_t n);
NodeId new_cells_unset(uint32_t n);
NodeId new_bytes(uint32_t n);
NodeId new_codepoints(uint32_t n, uint32_t unit);
NodeId new_bytes_filled(uint32_t n, uint8_t byte);
// A buffer on the platform heap that never moves, bound to a new node.
NodeId new_series_malloc(uint32_t count, uint32_t unit, int32_t offset);
void set_series_flag(NodeId node, uint32_t bits);

// Moves the series of the node into a new buffer of size bytes (0: twice the current size); the
// old buffer is abandoned. expand_copy also moves the data; expand_fill then fills the new part.
// Each answers the new buffer. May collect.
SeriesBuffer* expand_series(NodeId node, uint32_t size);
SeriesBuffer* expand_series_copy(NodeId node, uint32_t size);
SeriesBuffer* expand_series_fill(NodeId node, uint32_t size, uint8_t byte);
// Room for need bytes, the data kept: the buffer as it is when it holds them, else moved as
// expand_series_copy moves it into twice its size while that is enough (so that growing a little
// at a time copies the series a few times, not at every step), else into need. May collect.
SeriesBuffer* grow_series_copy(NodeId node, uint32_t need);
// A copy of the series with the same unit, flags and used range, on a new node. May collect.
NodeId copy_series(NodeId node);

BigFrame* big_series();
void free_big_series(BigFrame* frame, BigFrame* before);
// Unmaps at once a big series that nothing refers to any more (bytes a native made and used up)
// and frees its node, instead of leaving its pages resident until a collection finds it dead; a
// series of any other kind waits for the collection. Never allocates.
void release_big_series(NodeId node);

}  // namespace alloc

// The buffer of a series node. Never allocates; the address is good until the next allocation.
inline SeriesBuffer* buffer_of(NodeId node) { return alloc::node_buffer(node); }

// The code note: the evaluator compiles a block of code once and notes its compiled form in the
// buffer's code_note word; the series layer owns the rule that keeps the two in step. Whatever
// writes a buffer of cells (its cells, its tail, or which buffer its node has) drops the note,
// before any code can run the block again (a writer that calls back into the language drops it
// after the call too), so the evaluator never compares cells to know its form is current. Moving
// a buffer (compaction) keeps it; a new buffer starts without one. The hook frees what a note
// referred to: it is called with the note, already cleared, from writers and from the
// collector's sweep, so it must not allocate series nor raise.
using CodeDropHook = void (*)(uint32_t note);
// Answers the hook it replaces.
CodeDropHook set_code_drop_hook(CodeDropHook hook);
void drop_code_note_slow(SeriesBuffer* b);
// One load and compare when the buffer has no note, the common case. Never allocates.
inline void drop_code_note(SeriesBuffer* b) {
  if (b->code_note != 0) [[unlikely]] drop_code_note_slow(b);
}
inline void drop_code_note(NodeId node) { drop_code_note(buffer_of(node)); }

}  // namespace vyn
