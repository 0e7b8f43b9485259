// core/node_pool.hpp: the slot pages of emptied node frames, kept committed for the next frames.
//
// A program that makes short-lived values fills node frames between collections and empties them
// at each: returning their pages and committing them again costs two system calls and a fault
// for each page, every time. The pool keeps them instead, outside the directory (no node id names
// a pooled frame, and the statistics do not list one). It holds the lowest free directory indexes,
// so that a frame made from it has the index, and so the node ids, a fresh frame would have.
#pragma once

#include <cstdint>

namespace vyn::alloc {

// At most this many frames (10,000 nodes and 80 KB of slots each) are pooled.
inline constexpr uint32_t node_pool_most = 128;
// The pool keeps what the frame count rose to before any of the last so many collections, beyond
// the frames left live: a heap that stays smaller for that long gives the rest back.
inline constexpr uint32_t node_pool_memory = 8;

// Readies the slot pages of directory index `index`, at `slots`, from the pool, moving a pooled
// frame's pages there when the pool holds no frame of that index; answers false when the pool
// is empty and the pages must be committed.
bool take_pooled_frame(uint32_t index, uintptr_t* slots);
// The pages of a frame just taken out of the directory: pooled, or returned when the pool is full
// and holds lower indexes. In debug builds and stress mode a pooled frame's pages are protected,
// so that a stale node id still faults.
void pool_frame(uint32_t index, uintptr_t* slots);
// After a collection that found frames_before frames and left live_frames: gives back the pooled
// frames that recent demand does not account for, the highest indexes first.
void size_node_pool(uint32_t live_frames, uint32_t frames_before);
// Gives back every pooled frame (recycle, the allocation cap, shutting down); forgets the history.
void release_node_pool();
uint32_t pooled_node_frames();

}  // namespace vyn::alloc
