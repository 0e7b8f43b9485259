// core/gc_compact.cpp: sliding live series buffers together within and across series frames, and
// stress mode's evacuation of every live buffer to fresh frames.
#include <cstring>
#include <vector>

#include "core/gc.hpp"
#include "core/gc_internal.hpp"

namespace vyn::gc::detail {
namespace {

using alloc::SeriesFrame;

// A frame takes runs from the frame above it only while this much of it stays free, so that
// compaction does not fill a frame that allocation would then pass over.
constexpr size_t move_floor = alloc::frame_floor + 1;

constexpr uint32_t live_bits = SeriesBuffer::in_use | SeriesBuffer::mark;
bool live(const SeriesBuffer* b) { return (b->flags & live_bits) == live_bits; }
size_t room(const SeriesFrame* f) { return static_cast<size_t>(f->end - f->bump); }
size_t used(SeriesFrame* f) { return static_cast<size_t>(f->bump - f->heap()); }

// Walks a frame's buffers in address order. A dead buffer's node goes back to its frame (an
// abandoned buffer has none) and its code note is dropped; each run of consecutive live buffers
// loses its marks and is handed to place(start, length), which may move it anywhere below the walk.
template <class Place>
void walk(SeriesFrame* f, Place&& place) {
  uint8_t* at = f->heap();
  uint8_t* const end = f->bump;
  while (at < end) {
    auto* b = reinterpret_cast<SeriesBuffer*>(at);
    if (!live(b)) {
      if ((b->flags & SeriesBuffer::in_use) && b->node) release_node(b->node);
      drop_code_note(b);
      at += footprint(b);
      continue;
    }
    uint8_t* start = at;
    for (; at < end && live(b = reinterpret_cast<SeriesBuffer*>(at)); at += footprint(b))
      b->flags &= ~SeriesBuffer::mark;
    place(start, static_cast<size_t>(at - start));
  }
}

// Copies a buffer to a lower address, which may overlap it: a forward copy of 8-byte words is
// safe then, and for the short buffers that most are it costs no library call. A footprint is a
// multiple of 8.
void move_down(uint8_t* to, const uint8_t* from, size_t n) {
  if (n > 256) {
    std::memmove(to, from, n);
    return;
  }
  for (size_t i = 0; i < n; i += 8) {
    uint64_t w;
    std::memcpy(&w, from + i, 8);
    std::memcpy(to + i, &w, 8);
  }
}

// One pass over a frame's buffers in address order: a dead buffer's node goes back to its frame
// (an abandoned buffer has none) and its code note is dropped; a live one (its note kept) loses
// its mark and goes to the end of the frame below while it fits there and that frame keeps
// move_floor free, else slides down over the dead space before it, its node following it at once.
// A frame moves into the one below only when all it holds fits there, so that the move can empty
// it: moving part of each frame into the one below shifted a large live set down a frame at
// every collection after a hole opened under it, writing megabytes of pages that had been given
// back while the old ones were still held (sorting copies of 200,000 lines read: 1.5 MB at the
// peak). A collection meets every buffer here, so the pass reads each header once and moves short
// buffers without a library call.
void compact_frame(SeriesFrame* f) {
  SeriesFrame* below = f->prev;
  bool into_below = below && room(below) >= used(f) + move_floor;
  uint8_t* to = f->heap();
  uint8_t* at = f->heap();
  uint8_t* const old_bump = f->bump;
  while (at < old_bump) {
    auto* b = reinterpret_cast<SeriesBuffer*>(at);
    size_t n = footprint(b);
    if (!live(b)) {
      if ((b->flags & SeriesBuffer::in_use) && b->node) release_node(b->node);
      drop_code_note(b);
      at += n;
      continue;
    }
    b->flags &= ~SeriesBuffer::mark;
    uint8_t* dest;
    if (into_below && n <= room(below)) {
      dest = below->bump;
      below->bump += n;
      into_below = room(below) >= move_floor;
    } else {
      into_below = false;
      dest = to;
      to += n;
    }
    if (dest != at) {
      move_down(dest, at, n);
      alloc::set_node_buffer(reinterpret_cast<SeriesBuffer*>(dest)->node, reinterpret_cast<SeriesBuffer*>(dest));
    }
    at += n;
  }
  f->bump = to;
  if (old_bump > f->touched) f->touched = old_bump;
  // what moved into the frame below is resident there, so its pages are given back when it frees
  if (below && below->bump > below->touched) below->touched = below->bump;
  if (poisoning()) std::memset(to, poison_byte, static_cast<size_t>(old_bump - to));
}

// After compaction, the free pages that held buffers stay resident for the first `made` bytes of
// room in allocation order when the program makes short-lived buffers (a quarter or more of what
// was made since the last collection died): it fills that room again before the next collection.
// Every other such page goes back to the system, so memory given up by values that died or moved,
// or by a phase that made many values once, stops counting while the program works elsewhere
// (sorting copies of a block of 200,000 lines read: 2.2 MB less at the peak).
void give_back_pages(size_t used_before) {
  size_t used_after = 0;
  for (SeriesFrame* f = alloc::memory().series_head; f; f = f->next) used_after += used(f);
  size_t last = alloc::memory().used_at_collection;
  size_t made = used_before > last ? used_before - last : 0;
  size_t died = used_before > used_after ? used_before - used_after : 0;
  size_t keep = made >= alloc::frame_floor && died * 4 >= made ? made : 0;
  for (SeriesFrame* f = alloc::memory().series_head; f; f = f->next) {
    size_t kept = keep < room(f) ? keep : room(f);
    alloc::release_free_pages(f, kept);
    keep -= kept;
  }
}

SeriesFrame* fresh_frame_for(size_t need) {
  SeriesFrame* f = alloc::new_series_frame();
  while (room(f) < need) f = alloc::new_series_frame();  // the first frame made is the smaller
  return f;
}

}  // namespace

void relink(uint8_t* from, uint8_t* to) {
  while (from < to) {
    auto* b = reinterpret_cast<SeriesBuffer*>(from);
    alloc::set_node_buffer(b->node, b);
    from += footprint(b);
  }
}

namespace {

// A frame left empty is returned when another follows it, unless the frames would then keep less
// free space than the least room a collection leaves: the allocator would map that much afresh at
// once (words-parse: 34,000 page faults with the frames returned, 15,000 with them kept). The free
// space of partly used frames counts too, as the allocator counts it, so that a frame returned
// here is not mapped again straight after. The highest addresses go first, as frames are filled
// in address order.
void release_empty_frames() {
  size_t free = 0;
  SeriesFrame* last = nullptr;
  for (SeriesFrame* f = alloc::memory().series_head; f; f = f->next) {
    free += room(f);
    last = f;
  }
  for (SeriesFrame* f = last; f;) {
    SeriesFrame* prev = f->prev;
    if (f->bump == f->heap() && f->next && free - room(f) >= alloc::room_floor) {
      free -= room(f);
      alloc::free_series_frame(f);
    }
    f = prev;
  }
}

}  // namespace

void compact_series_frames() {
  size_t before = 0;
  for (SeriesFrame* f = alloc::memory().series_head; f; f = f->next) {
    before += used(f);
    compact_frame(f);
  }
  release_empty_frames();
  give_back_pages(before);
}

// Every live buffer is copied to new frames and every old frame is unmapped, so an address kept
// across an allocation faults at its next use instead of reading a moved buffer's old bytes.
void evacuate_series_frames() {
  std::vector<SeriesFrame*> old;
  for (SeriesFrame* f = alloc::memory().series_head; f; f = f->next) old.push_back(f);
  SeriesFrame* target = nullptr;
  for (SeriesFrame* f : old) {
    walk(f, [&](uint8_t* start, size_t n) {
      for (uint8_t* at = start; at < start + n;) {
        size_t len = footprint(reinterpret_cast<SeriesBuffer*>(at));
        if (!target || room(target) < len) target = fresh_frame_for(len);
        std::memcpy(target->bump, at, len);
        relink(target->bump, target->bump + len);
        target->bump += len;
        at += len;
      }
    });
  }
  for (SeriesFrame* f : old) alloc::free_series_frame(f);
  alloc::memory().series_current = target;
}

}  // namespace vyn::gc::detail
