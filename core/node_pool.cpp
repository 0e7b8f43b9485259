// core/node_pool.cpp: the pool of emptied node frames' slot pages.
#include "core/node_pool.hpp"

#include "core/gc.hpp"
#include "core/node.hpp"
#include "core/os_frame.hpp"

namespace vyn::alloc {
namespace {

struct Pooled {
  uint32_t index;
  uintptr_t* slots;
};

Pooled pool[node_pool_most];  // ascending by index
uint32_t count = 0;
// The frame count each of the last collections found, in a ring.
uint32_t history[node_pool_memory] = {};
uint32_t history_at = 0;

// Debug builds and stress mode count on a stale node id faulting at its first use.
bool protecting() {
#ifdef NDEBUG
  return gc::stress();
#else
  return true;
#endif
}

void give_back(const Pooled& p) { decommit_space(p.slots, node_frame_slot_bytes); }

Pooled remove_at(uint32_t i) {
  Pooled p = pool[i];
  for (--count; i < count; ++i) pool[i] = pool[i + 1];
  return p;
}

void insert(Pooled p) {
  uint32_t i = count++;
  for (; i > 0 && pool[i - 1].index > p.index; --i) pool[i] = pool[i - 1];
  pool[i] = p;
}

}  // namespace

// The index asked for is the lowest free one, and every pooled index is free: when the lowest
// pooled is not it, none is, and the highest moves there (the lower ones are asked for sooner).
bool take_pooled_frame(uint32_t index, uintptr_t* slots) {
  if (!count) return false;
  if (pool[0].index == index) {
    remove_at(0);
  } else {
    Pooled p = remove_at(count - 1);
    if (!move_space(p.slots, slots, node_frame_slot_bytes)) {
      give_back(p);
      return false;
    }
  }
  if (protecting()) protect_space(slots, node_frame_slot_bytes, true);
  return true;
}

void pool_frame(uint32_t index, uintptr_t* slots) {
  Pooled p{index, slots};
  if (count == node_pool_most) {
    if (index > pool[count - 1].index) return give_back(p);
    give_back(remove_at(count - 1));
  }
  if (protecting()) protect_space(slots, node_frame_slot_bytes, false);
  insert(p);
}

void size_node_pool(uint32_t live_frames, uint32_t frames_before) {
  history[history_at] = frames_before;
  history_at = (history_at + 1) % node_pool_memory;
  uint32_t peak = 0;
  for (uint32_t n : history) peak = n > peak ? n : peak;
  uint32_t keep = peak > live_frames ? peak - live_frames : 0;
  while (count > keep) give_back(remove_at(count - 1));
}

void release_node_pool() {
  while (count) give_back(remove_at(count - 1));
  for (uint32_t& n : history) n = 0;
  history_at = 0;
}

uint32_t pooled_node_frames() { return count; }

}  // namespace vyn::alloc
